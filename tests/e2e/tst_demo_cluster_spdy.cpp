// The demo cluster's exec streams under a client of our own that speaks SPDY by hand: the v4
// channel protocol frame by frame, and what a hostile client gets: broken framing ends the
// connection with GOAWAY and the command with it, and stdin that the command does not read holds
// the client back instead of filling the server.
#include "demo_cluster_client.h"
#include "demo_cluster_process.h"
#include "spdy_frame.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTest>

#include <sys/socket.h>

namespace {

const QByteArray webPod = "/api/v1/namespaces/default/pods/web-frontend-7d9f8b6c4-x2k9p";

// One upgraded connection: frames out with our writer, frames in with our reader.
class SpdyClient {
public:
    // Upgrades an exec of `query` ("command=...&stdout=true..."); false when not answered 101.
    bool upgrade(const DemoClusterProcess &cluster, const QByteArray &query) {
        if (!connectTo(cluster, m_socket))
            return false;
        m_socket.write(cluster.authorized("POST " + webPod + "/exec?" + query +
                                          " HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\n"
                                          "Upgrade: SPDY/3.1\r\nX-Stream-Protocol-Version: "
                                          "v4.channel.k8s.io\r\n\r\n"));
        QDeadlineTimer deadline(15000);
        while (!m_in.contains("\r\n\r\n") && !deadline.hasExpired()) {
            m_socket.waitForReadyRead(100);
            m_in += m_socket.readAll();
        }
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0 || !m_in.startsWith("HTTP/1.1 101 "))
            return false;
        m_reader.feed(m_in.mid(end + 4));
        m_in.clear();
        return true;
    }
    void open(quint32 id, const QByteArray &type) { m_socket.write(synStream(id, type)); }
    // A SYN_STREAM in this connection's header compression.
    QByteArray synStream(quint32 id, const QByteArray &type) {
        return spdy::synStream(m_deflater, id, {{"streamtype", type}}, 0);
    }
    void send(const QByteArray &bytes) { m_socket.write(bytes); }
    // The next frame; nullopt when the connection closed or nothing came in time.
    std::optional<spdy::Frame> next(int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            spdy::Frame frame;
            QString error;
            const auto result = m_reader.next(frame, &error);
            if (result == spdy::FrameReader::Result::Frame)
                return frame;
            if (result == spdy::FrameReader::Result::Error || deadline.hasExpired())
                return std::nullopt;
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(100) &&
                m_socket.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            m_reader.feed(m_socket.readAll());
        }
    }
    // Frames until GOAWAY (included) or the end of the connection.
    QList<spdy::Frame> untilGoAway() {
        QList<spdy::Frame> frames;
        while (const auto frame = next()) {
            frames.append(*frame);
            if (frame->type == spdy::Type::GoAway && !frame->unknownControl)
                break;
        }
        return frames;
    }
    QSslSocket &socket() { return m_socket; }

private:
    QSslSocket m_socket;
    QByteArray m_in;
    spdy::FrameReader m_reader;
    spdy::HeaderDeflater m_deflater;
};

QByteArray dataOn(const QList<spdy::Frame> &frames, quint32 stream, bool *fin = nullptr) {
    QByteArray out;
    for (const spdy::Frame &f : frames) {
        if (f.type == spdy::Type::Data && !f.unknownControl && f.streamId == stream) {
            out += f.data;
            if (fin && f.fin())
                *fin = true;
        }
    }
    return out;
}

bool processExists(qint64 pid) {
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Opens error, stdout (and stdin when `withStdin`) for a shell that prints its pid and then
// waits; returns that pid, 0 on failure.
qint64 startWaitingShell(SpdyClient &client, const DemoClusterProcess &cluster, bool withStdin) {
    const QByteArray stdinParam = withStdin ? "&stdin=true" : "";
    if (!client.upgrade(cluster, "command=sh&command=-c&command=echo+%24%24%3B+exec+sleep+600"
                                 "&stdout=true&stderr=false" +
                                     stdinParam))
        return 0;
    client.open(1, "error");
    if (withStdin)
        client.open(3, "stdin");
    client.open(5, "stdout");
    QByteArray out;
    while (!out.contains('\n')) {
        const auto frame = client.next();
        if (!frame)
            return 0;
        if (frame->type == spdy::Type::Data && frame->streamId == 5)
            out += frame->data;
    }
    return out.trimmed().toLongLong();
}

} // namespace

class TestDemoClusterSpdy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_cluster.isRunning(), qPrintable(m_cluster.errorString())); }

    // Each stream is answered, output comes on its own stream and ends with FIN, and the error
    // stream carries the exit code as the v4 Status before GOAWAY.
    void execStreamsFrameByFrame() {
        SpdyClient client;
        QVERIFY(client.upgrade(m_cluster, "command=sh&command=-c&command=echo+hi%3B+echo+oops+"
                                          "%3E%262%3B+exit+4&stdout=true&stderr=true"));
        client.open(1, "error");
        client.open(3, "stdout");
        client.open(5, "stderr");
        const QList<spdy::Frame> frames = client.untilGoAway();
        QList<quint32> replies;
        for (const spdy::Frame &f : frames) {
            if (f.type == spdy::Type::SynReply)
                replies.append(f.streamId);
        }
        QCOMPARE(replies, (QList<quint32>{1, 3, 5}));
        bool outEnded = false, errEnded = false, statusEnded = false;
        QCOMPARE(dataOn(frames, 3, &outEnded), QByteArray("hi\n"));
        QCOMPARE(dataOn(frames, 5, &errEnded), QByteArray("oops\n"));
        const QJsonObject status =
            QJsonDocument::fromJson(dataOn(frames, 1, &statusEnded)).object();
        QVERIFY(outEnded && errEnded && statusEnded);
        QCOMPARE(status["status"].toString(), QStringLiteral("Failure"));
        QCOMPARE(status["reason"].toString(), QStringLiteral("NonZeroExitCode"));
        const QJsonObject cause = status["details"]["causes"].toArray().at(0).toObject();
        QCOMPARE(cause["reason"].toString(), QStringLiteral("ExitCode"));
        QCOMPARE(cause["message"].toString(), QStringLiteral("4"));
        QVERIFY(!frames.isEmpty() && frames.last().type == spdy::Type::GoAway);
    }

    // Framing a server cannot go on from ends the connection (GOAWAY, protocol error) and the
    // command running for it.
    void brokenFramingEndsTheSession_data() {
        QTest::addColumn<QString>("broken");
        QTest::newRow("frame too large") << "too large";
        QTest::newRow("another version") << "version";
        QTest::newRow("even stream id") << "even";
        QTest::newRow("stream id going back") << "back";
        QTest::newRow("header block not zlib") << "not zlib";
    }
    void brokenFramingEndsTheSession() {
        QFETCH(QString, broken);
        SpdyClient client;
        const qint64 pid = startWaitingShell(client, m_cluster, false);
        QVERIFY(pid > 0);
        QVERIFY(processExists(pid));
        QByteArray frame;
        if (broken == QLatin1String("too large")) {
            frame = spdy::dataFrame(5, {}, false);
            frame[5] = char(0x7f); // a length of 8 MB, more than any frame may hold
        } else if (broken == QLatin1String("version")) {
            frame = spdy::ping(1);
            frame[1] = 2; // SPDY/2
        } else if (broken == QLatin1String("even")) {
            frame = client.synStream(8, "resize");
        } else if (broken == QLatin1String("back")) {
            frame = client.synStream(3, "stderr"); // after 5
        } else {
            frame = client.synStream(9, "stdin");
            frame.replace(18, frame.size() - 18, QByteArray(frame.size() - 18, '\x55'));
        }
        client.send(frame);
        const QList<spdy::Frame> frames = client.untilGoAway();
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.last().type, spdy::Type::GoAway);
        QCOMPARE(frames.last().value, spdy::goAwayProtocolError);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 15000);
    }

    // stdin for a command that does not read it: the server takes a bounded amount and then
    // stops reading, so most of it stays with the client; the server still serves others.
    void unreadStdinHoldsTheClientBack() {
        SpdyClient client;
        // `exec sleep`: nothing reads the terminal-less stdin pipe.
        const qint64 pid = startWaitingShell(client, m_cluster, true);
        QVERIFY(pid > 0);
        const QByteArray chunk(32 * 1024, 'x');
        constexpr int chunks = 1024; // 32 MB
        for (int i = 0; i < chunks; ++i)
            client.send(spdy::dataFrame(3, chunk, false));
        QSslSocket &socket = client.socket();
        auto pending = [&socket] { return socket.bytesToWrite() + socket.encryptedBytesToWrite(); };
        QDeadlineTimer settle(3000);
        while (!settle.hasExpired())
            socket.waitForBytesWritten(100);
        // The server holds at most about a megabyte, the kernel's buffers a few more.
        QVERIFY2(pending() > 16 * 1024 * 1024, QByteArray::number(pending()).constData());
        QCOMPARE(exchange(m_cluster, get("/version")).status, 200);
        // The client goes away: a reset, as its end behind megabytes it could not send (a FIN
        // would wait behind them) reaches the server. Though the server reads nothing from it
        // now, the command ends.
        const linger reset{1, 0};
        QCOMPARE(::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                              sizeof reset),
                 0);
        socket.abort();
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 15000);
    }

private:
    DemoClusterProcess m_cluster;
};

QTEST_GUILESS_MAIN(TestDemoClusterSpdy)
#include "tst_demo_cluster_spdy.moc"
