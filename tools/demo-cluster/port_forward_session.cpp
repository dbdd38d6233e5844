#include "port_forward_session.h"

PortForwardSession::PortForwardSession(QString podName, QString podUid, QList<int> declaredPorts,
                                       QObject *parent)
    : SpdySession(parent), m_podName(std::move(podName)), m_podUid(std::move(podUid)),
      m_ports(std::move(declaredPorts)) {}

bool PortForwardSession::streamOpened(quint32 id, const spdy::Frame &synStream) {
    const QByteArray type = synStream.header("streamtype");
    bool ok = false;
    const int port = synStream.header("port").toInt(&ok);
    if (!ok || port < 1 || port > 65535 || (type != "error" && type != "data"))
        return false;
    // Before requestID existed a port had one pair at a time; it is the key then.
    QByteArray key = synStream.header("requestid");
    if (key.isEmpty())
        key = "port:" + QByteArray::number(port);
    if (key.size() > 64)
        return false;
    auto it = m_forwards.find(key);
    if (it == m_forwards.end()) {
        if (m_forwards.size() >= maxForwards)
            return false;
        it = m_forwards.insert(key, Forward{});
        it->port = port;
    }
    if (it->port != port)
        return false;
    quint32 &slot = type == "error" ? it->error : it->data;
    if (slot != 0)
        return false;
    slot = id;
    // Started from the event loop: the SYN_REPLY for this stream goes out first.
    QMetaObject::invokeMethod(
        this, [this, key] { startIfPaired(key); }, Qt::QueuedConnection);
    return true;
}

QByteArray PortForwardSession::keyOf(quint32 stream) const {
    for (auto it = m_forwards.cbegin(); it != m_forwards.cend(); ++it) {
        if (it->error == stream || it->data == stream)
            return it.key();
    }
    return {};
}

void PortForwardSession::startIfPaired(const QByteArray &key) {
    auto it = m_forwards.find(key);
    if (it == m_forwards.end() || !it->error || !it->data || isClosed())
        return;
    if (m_ports.contains(it->port)) {
        // The responder answers once the request has come (it may have already).
        if (it->request.contains("\r\n\r\n") || it->request.size() > maxRequestHead)
            answer(key);
        return;
    }
    // Nothing listens on that port in the pod.
    const QString message =
        QStringLiteral("error forwarding port %1 to pod %2, uid : failed to execute portforward in "
                       "network namespace: failed to connect to localhost:%1 inside namespace, "
                       "IPv4: dial tcp4 127.0.0.1:%1: connect: connection refused IPv6 dial tcp6 "
                       "[::1]:%1: connect: connection refused ")
            .arg(it->port)
            .arg(m_podUid.isEmpty() ? m_podName : m_podUid);
    sendData(it->error, message.toUtf8(), true);
    sendData(it->data, {}, true);
    forgetStream(it->error);
    forgetStream(it->data);
    m_forwards.erase(it);
}

void PortForwardSession::streamData(quint32 id, const QByteArray &data) {
    const QByteArray key = keyOf(id);
    auto it = m_forwards.find(key);
    if (it == m_forwards.end() || id != it->data || it->answered)
        return;
    // Buffered until the pair is complete too: the request may come before the error stream.
    it->request.append(data.left(maxRequestHead + 4 - it->request.size()));
    if (it->request.contains("\r\n\r\n") || it->request.size() > maxRequestHead)
        answer(key);
}

void PortForwardSession::answer(const QByteArray &key) {
    const auto it = m_forwards.find(key);
    if (it == m_forwards.end() || it->answered || !it->error || !it->data)
        return;
    Forward &forward = *it;
    forward.answered = true;
    const QByteArray body = "Hello from " + m_podName.toUtf8() + "\n";
    const bool head = forward.request.startsWith("HEAD ");
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                       "Content-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (!head)
        reply += body;
    if (forward.request.isEmpty())
        reply.clear(); // the client sent nothing: nothing to answer
    else if (!forward.request.contains("\r\n\r\n"))
        reply = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // The page, then the end of both streams (kubectl waits for the error stream's end); the
    // forward is over whatever the client still sends.
    sendData(forward.data, reply, true);
    sendData(forward.error, {}, true);
    forgetStream(forward.data);
    forgetStream(forward.error);
    m_forwards.erase(it);
}

void PortForwardSession::streamClosed(quint32 id, bool reset) {
    const QByteArray key = keyOf(id);
    auto it = m_forwards.find(key);
    if (it == m_forwards.end())
        return;
    if (reset) {
        // The client gave up on this forward: its other stream goes too.
        const quint32 other = id == it->error ? it->data : it->error;
        if (other)
            resetStream(other, spdy::rstCancel);
        m_forwards.erase(it);
        return;
    }
    // The local connection closed its sending side: answer what came, and the pair ends.
    if (id == it->data && it->error && m_ports.contains(it->port))
        answer(key);
}
