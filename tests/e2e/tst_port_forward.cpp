// The application's port forward over the real kubectl and the demo cluster, once per kubectl
// of the matrix: the port a pod declares, forwarded to any free local port, serves the pod's page
// at the address kubectl reported; a local port already in use fails with kubectl's words; Stop
// ends kubectl; a cluster change ends the provider's forwards.
#include "demo_cluster_process.h"
#include "portforward/port_forward.h"
#include "portforward/port_forward_list.h"
#include "services/kubectl_service.h"
#include "task_runner.h"

#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using State = PortForward::State;

namespace {

constexpr int kTimeoutMs = 60000;
const QString kNamespace = QStringLiteral("default");
const QString kPod = QStringLiteral("web-frontend-7d9f8b6c4-x2k9p");

// One HTTP GET on a new connection; everything the server sent until it closed (nothing when
// the connection was refused).
QByteArray httpGet(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("GET / HTTP/1.1\r\nHost: localhost\r\nUser-Agent: test\r\n\r\n");
    QByteArray answer;
    for (int i = 0; i < 300 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

bool refusesConnections(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return !socket.waitForConnected(5000);
}

} // namespace

class TestPortForwardE2e : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY2(m_cluster.isRunning(), qPrintable(m_cluster.errorString()));
        m_service.setKubeconfigPath(m_cluster.kubeconfigPath());
        m_service.setNamespaceName(kNamespace);
    }

    // The port comes from the pod's own record, as the dialog offers it.
    void declaredPortServesThePodsPage() {
        const QList<Pod> pods = quillmar::test::runTask(m_service.getPodsList(kNamespace));
        const auto pod =
            std::find_if(pods.cbegin(), pods.cend(), [](const Pod &p) { return p.name == kPod; });
        QVERIFY(pod != pods.cend());
        QVERIFY(!pod->ports.isEmpty());
        const ContainerPort declared = pod->ports.first();
        QCOMPARE(declared.containerPort, 8080);
        QCOMPARE(declared.protocol, QStringLiteral("TCP"));

        PortForward forward(m_service, pod->name, pod->namespaceName, std::nullopt,
                            declared.containerPort);
        forward.start();
        QTRY_VERIFY_WITH_TIMEOUT(forward.state() != State::Starting, kTimeoutMs);
        QVERIFY2(forward.state() == State::Active, qPrintable(forward.errorText()));
        const quint16 port = quint16(forward.localPort());
        QCOMPARE(forward.address(), QStringLiteral("127.0.0.1:%1").arg(port));
        // Each connection is forwarded on its own.
        for (int i = 0; i < 2; ++i) {
            const QByteArray answer = httpGet(port);
            QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.constData());
            QVERIFY2(answer.endsWith("\r\n\r\nHello from " + kPod.toUtf8() + "\n"),
                     answer.constData());
        }
        QCOMPARE(forward.state(), State::Active);

        // Stop: kubectl ends (the state says so only once it has), and with it the listener.
        forward.stop();
        QTRY_COMPARE_WITH_TIMEOUT(forward.state(), State::Stopped, kTimeoutMs);
        QVERIFY(refusesConnections(port));
    }

    void busyLocalPortFailsWithKubectlsWords() {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        PortForward forward(m_service, kPod, kNamespace, int(taken.serverPort()), 8080);
        forward.start();
        QTRY_VERIFY_WITH_TIMEOUT(forward.hasEnded(), kTimeoutMs);
        QCOMPARE(forward.state(), State::Failed);
        QVERIFY(forward.address().isEmpty());
        // kubectl's own words, which name the port it could not listen on.
        QVERIFY2(forward.errorText().contains(QString::number(taken.serverPort())),
                 qPrintable(forward.errorText()));
        QVERIFY(!forward.errorText().startsWith(QStringLiteral("Not run")));
    }

    void podThatIsGoneFails() {
        PortForward forward(m_service, QStringLiteral("no-such-pod"), kNamespace, std::nullopt,
                            8080);
        forward.start();
        QTRY_VERIFY_WITH_TIMEOUT(forward.hasEnded(), kTimeoutMs);
        QCOMPARE(forward.state(), State::Failed);
        QVERIFY2(forward.errorText().contains(QStringLiteral("no-such-pod")),
                 qPrintable(forward.errorText()));
    }

    // The list's forwards end with their cluster: kubectl goes, the port is free again.
    void clusterChangeEndsTheListsForwards() {
        PortForwardList list(m_service);
        PortForward *forward = list.forward(kPod, kNamespace, std::nullopt, 8080);
        QVERIFY(forward);
        QTRY_VERIFY_WITH_TIMEOUT(forward->state() != State::Starting, kTimeoutMs);
        QVERIFY2(forward->state() == State::Active, qPrintable(forward->errorText()));
        const quint16 port = quint16(forward->localPort());
        QVERIFY(httpGet(port).endsWith("Hello from " + kPod.toUtf8() + "\n"));
        m_service.stopListings();
        list.stopAll();
        QCOMPARE(list.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(refusesConnections(port), kTimeoutMs);
    }

private:
    DemoClusterProcess m_cluster;
    KubectlService m_service;
};

QTEST_GUILESS_MAIN(TestPortForwardE2e)
#include "tst_port_forward.moc"
