// `kubectl port-forward` against the demo cluster, once per kubectl of the matrix (1.31 and
// later try a WebSocket tunnel first and must fall back to SPDY): kubectl reports the local
// port it chose, an HTTP request through it gets the pod's page (again on a new connection),
// and a port nothing listens on in the pod fails with the runtime's words.
#include "demo_cluster_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

namespace {

// kubectl port-forward running until the end of the scope.
class Forward {
public:
    Forward(const DemoClusterProcess &cluster, const QString &ns, const QString &pod,
            const QString &remotePort) {
        m_process.start(QStringLiteral("kubectl"),
                        {"--kubeconfig", cluster.kubeconfigPath(), "port-forward", "pod/" + pod,
                         "-n", ns, "0:" + remotePort, "--address", "127.0.0.1"});
    }
    ~Forward() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // The local port from "Forwarding from 127.0.0.1:PORT -> REMOTE"; 0 when none came.
    quint16 localPort() {
        static const QRegularExpression line(
            QStringLiteral("Forwarding from 127\\.0\\.0\\.1:(\\d+) -> \\d+"));
        for (int i = 0; i < 600; ++i) {
            m_out += m_process.readAllStandardOutput();
            const auto match = line.match(QString::fromUtf8(m_out));
            if (match.hasMatch())
                return quint16(match.captured(1).toUInt());
            if (m_process.state() == QProcess::NotRunning)
                return 0;
            m_process.waitForReadyRead(100);
        }
        return 0;
    }
    QByteArray errorOutput() {
        m_err += m_process.readAllStandardError();
        return m_err;
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// One HTTP GET on a new connection; everything the server sent until it closed.
QByteArray httpGet(quint16 port, const QByteArray &path) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("GET " + path + " HTTP/1.1\r\nHost: localhost\r\nUser-Agent: test\r\n\r\n");
    QByteArray answer;
    for (int i = 0; i < 300 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

} // namespace

class TestDemoClusterPortForward : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY2(m_cluster.isRunning(), qPrintable(m_cluster.errorString()));
    }

    // The declared port of a running pod serves its page, on every connection kubectl accepts.
    void forwardReachesThePodsPage_data() {
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("pod");
        QTest::newRow("one container") << "default"
                                       << "web-frontend-7d9f8b6c4-x2k9p";
        QTest::newRow("several containers") << "monitoring"
                                            << "prometheus-server-0";
    }
    void forwardReachesThePodsPage() {
        QFETCH(QString, ns);
        QFETCH(QString, pod);
        Forward forward(m_cluster, ns, pod, QStringLiteral("8080"));
        const quint16 port = forward.localPort();
        QVERIFY2(port != 0, forward.errorOutput().constData());
        for (const QByteArray path : {"/", "/healthz"}) {
            const QByteArray answer = httpGet(port, path);
            QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.constData());
            QVERIFY2(answer.endsWith("\r\n\r\nHello from " + pod.toUtf8() + "\n"),
                     answer.constData());
        }
    }

    // Nothing listens on that port in the pod: the connection gets no answer and kubectl says
    // what the runtime said.
    void anUnservedPortIsRefused() {
        Forward forward(m_cluster, QStringLiteral("default"),
                        QStringLiteral("web-frontend-7d9f8b6c4-x2k9p"), QStringLiteral("9999"));
        const quint16 port = forward.localPort();
        QVERIFY2(port != 0, forward.errorOutput().constData());
        QCOMPARE(httpGet(port, "/"), QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(
            forward.errorOutput().contains("dial tcp4 127.0.0.1:9999: connect: connection refused"),
            30000);
    }

private:
    DemoClusterProcess m_cluster;
};

QTEST_GUILESS_MAIN(TestDemoClusterPortForward)
#include "tst_demo_cluster_port_forward.moc"
