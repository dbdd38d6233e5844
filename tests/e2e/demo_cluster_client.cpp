/*
 * Speaks HTTP/1.1 to the demo cluster over blocking TLS sockets and takes the answers apart by
 * hand. A request goes from connectTo() through a write to readReply(), which frames the body by
 * Content-Length; a watch instead keeps its socket open and passes the bytes through takeChunks()
 * and then a split into lines. Bytes beyond what was asked for stay in a buffer for the next read.
 * Failures come back as a status of 0, an empty object or -1.
 */
#include "demo_cluster_client.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

// A body that is empty, not JSON or not an object gives an empty object.
QJsonObject Reply::json() const {
    return QJsonDocument::fromJson(body).object();
}

bool connectTo(const DemoClusterProcess &cluster, QSslSocket &socket) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(cluster.certificatePem()));
    // The configuration has to be in place before the handshake starts, as the server's
    // certificate is checked during it.
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), cluster.port());
    return socket.waitForEncrypted(15000);
}

Reply readReply(QTcpSocket &socket, QByteArray &buffer) {
    QDeadlineTimer deadline(15000);
    // Bytes that have already arrived are taken first, since waitForReadyRead() waits for new
    // ones. One deadline covers head and body together, so a slow trickle cannot extend it.
    auto fill = [&] {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
        buffer += socket.readAll();
        return true;
    };
    qsizetype end;
    while ((end = buffer.indexOf("\r\n\r\n")) < 0) {
        if (deadline.hasExpired() || !fill())
            return {};
    }
    Reply reply;
    reply.head = buffer.left(end);
    // Removes just this reply's head. What follows the body stays in the caller's buffer, so
    // replies sent back to back can be read by repeated calls with the same buffer.
    buffer.remove(0, end + 4);
    const QList<QByteArray> lines = reply.head.split('\n');
    // "HTTP/1.1 200 OK" gives 200; a first line without a second word gives 0.
    reply.status = lines.first().split(' ').value(1).toInt();
    qsizetype length = 0;
    for (const QByteArray &line : lines) {
        // The name is matched in any case, and trimming drops the "\r" left by the split. Without
        // this header the length stays 0 and the body is empty.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    while (buffer.size() < length) {
        if (deadline.hasExpired() || !fill())
            return {};
    }
    reply.body = buffer.left(length);
    buffer.remove(0, length);
    return reply;
}

Reply exchangeRaw(const DemoClusterProcess &cluster, const QByteArray &request) {
    QSslSocket socket;
    if (!connectTo(cluster, socket))
        return {};
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray buffer;
    return readReply(socket, buffer);
}

Reply exchange(const DemoClusterProcess &cluster, const QByteArray &request) {
    return exchangeRaw(cluster, cluster.authorized(request));
}

QByteArray get(const QByteArray &target) {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

bool takeChunks(QByteArray &raw, QByteArray &body) {
    for (;;) {
        const qsizetype lineEnd = raw.indexOf("\r\n");
        if (lineEnd < 0)
            return false;
        bool ok = false;
        const qsizetype size = raw.left(lineEnd).toLongLong(&ok, 16);
        // The whole chunk must be there, with its size line and both line ends. For
        // "5\r\nhello\r\n" that is 1 + 2 + 5 + 2 = 10 bytes; with fewer, `raw` is left as it is
        // for a later call.
        if (!ok || raw.size() < lineEnd + 2 + size + 2)
            return false;
        body.append(raw.mid(lineEnd + 2, size));
        raw.remove(0, lineEnd + 2 + size + 2);
        if (size == 0)
            return true;
    }
}

bool closedByServer(QTcpSocket &socket) {
    socket.readAll();
    return socket.state() == QAbstractSocket::UnconnectedState;
}

qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   12345 kB" gives 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 growthUntilDropped(const DemoClusterProcess &cluster, QSslSocket &socket,
                          const QByteArray &more, int timeoutMs) {
    const qint64 before = residentKb(cluster.processId());
    qint64 peak = before;
    // qWait() runs the event loop, which sends the written bytes and lets the socket notice that
    // it was dropped.
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QTest::qWait(50)) {
        peak = std::max(peak, residentKb(cluster.processId()));
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return peak - before;
        socket.write(more);
    }
    return -1;
}

int openLongRunning(const DemoClusterProcess &cluster, const QString &labels) {
    const Reply reply = exchange(cluster, get("/metrics"));
    if (reply.status != 200)
        return -1;
    static const QRegularExpression gauge(
        QStringLiteral("^apiserver_longrunning_requests\\{([^}]*)\\} (\\d+)$"),
        QRegularExpression::MultilineOption);
    for (auto it = gauge.globalMatch(QString::fromUtf8(reply.body)); it.hasNext();) {
        const auto match = it.next();
        // The first gauge whose labels contain the text is taken, so `labels` must be specific
        // enough. No match gives -1, as a failed request does.
        if (match.captured(1).contains(labels))
            return match.captured(2).toInt();
    }
    return -1;
}

WatchReader::WatchReader(const DemoClusterProcess &cluster, const QByteArray &target) {
    if (!connectTo(cluster, m_socket))
        return;
    m_socket.write(cluster.authorized(get(target)));
    QByteArray buffer;
    QDeadlineTimer deadline(15000);
    qsizetype end;
    while ((end = buffer.indexOf("\r\n\r\n")) < 0 && !deadline.hasExpired()) {
        if (m_socket.bytesAvailable() == 0 &&
            !m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return;
        buffer += m_socket.readAll();
    }
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    m_status = head.split(' ').value(1).toInt();
    // The first events may arrive together with the head, so the rest of the buffer is kept as the
    // start of the chunked stream.
    m_raw = buffer.mid(end + 4);
    if (!head.contains("Transfer-Encoding: chunked"))
        m_ended = true; // a plain reply: a Status, no events
}

QJsonObject WatchReader::next(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (!m_events.isEmpty())
            return m_events.takeFirst();
        if (m_ended)
            return {};
        // Tried before any wait, because complete chunks may already be in m_raw. Events are then
        // split at newlines and not by chunk, so one event may span several chunks.
        m_ended = takeChunks(m_raw, m_body);
        for (qsizetype newline; (newline = m_body.indexOf('\n')) >= 0;) {
            m_events.append(QJsonDocument::fromJson(m_body.left(newline)).object());
            m_body.remove(0, newline + 1);
        }
        // Back to the top, where queued events are handed out before the end of the stream is
        // reported.
        if (!m_events.isEmpty() || m_ended)
            continue;
        if (deadline.hasExpired())
            return {};
        if (m_socket.bytesAvailable() == 0 &&
            !m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return {};
        m_raw += m_socket.readAll();
    }
}
