#include "http_server.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

bool isToken(const QByteArray &text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == '(' || c == ')' || c == '<' || c == '>' || c == '@' ||
            c == ',' || c == ';' || c == ':' || c == '\\' || c == '"' || c == '/' || c == '[' ||
            c == ']' || c == '?' || c == '=' || c == '{' || c == '}')
            return false;
    }
    return true;
}

// Non-negative decimal without sign or spaces; nullopt when malformed or absurdly large.
std::optional<qint64> parseLength(const QByteArray &text, int base = 10) {
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// Accepts connections as TLS sockets (their handshake starts at once) when it has a
// configuration, as plain TCP sockets otherwise.
class TlsListener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

    std::optional<QSslConfiguration> tls;

protected:
    void incomingConnection(qintptr descriptor) override {
        if (!tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            delete socket;
            return;
        }
        socket->setSslConfiguration(*tls);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }
};

} // namespace

QByteArray HttpRequest::header(const QByteArray &lowerName) const {
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

// One client connection. Owned by its socket (a child of it), so it goes when the socket goes.
class HttpServer::Connection : public QObject {
public:
    Connection(QTcpSocket *socket, HttpServer *server)
        : QObject(socket), m_socket(socket), m_server(server) {
        // Input the parser has not taken stays in the kernel, so a client that sends faster
        // than it reads is held back instead of buffered.
        socket->setReadBufferSize(readChunkBytes);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::onTimeout);
        connect(&m_peerCheck, &QTimer::timeout, this, &Connection::checkPeer);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::pull);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::onBytesWritten);
        if (m_tls)
            connect(m_tls, &QSslSocket::encryptedBytesWritten, this, &Connection::onBytesWritten);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readChannelFinished, this, &Connection::onPeerClosed);
        server->m_connections.append(this);
        // The first request, TLS handshake included, must arrive within the header timeout.
        setWait(Wait::Header);
    }

    ~Connection() override {
        if (m_server)
            m_server->m_connections.removeOne(this);
    }

    void detach() { m_server = nullptr; }

    // At the cap: this connection's first request is answered 429 (come back) and it closes.
    void refuseRequests() { m_refusing = true; }
    [[nodiscard]] bool isRefusing() const { return m_refusing; }

    // Dropping it loses no request being answered: it is closing, idle between requests, or
    // still receiving a request's header.
    [[nodiscard]] bool isEvictable() const {
        return !m_dropped && !m_refusing &&
               (m_state == State::Closing ||
                (m_state == State::Headers && !m_stream && m_out.isEmpty() && unsent() == 0));
    }
    [[nodiscard]] bool isDropped() const { return m_dropped; }

    void drop() {
        if (m_dropped)
            return;
        m_dropped = true;
        m_timer.stop();
        m_peerCheck.stop();
        m_socket->abort();
        m_socket->deleteLater();
    }

private:
    enum class State { Headers, Body, ChunkSize, ChunkData, ChunkTrailer, Closing };
    // What the connection's one timer is waiting for.
    enum class Wait { None, Idle, Header, Progress, Drain };

    // The most input held at once: one request's header and body, plus a chunk line.
    static constexpr qsizetype maxBufferedBytes = maxHeaderBytes + maxBodyBytes + maxChunkLineBytes;
    static constexpr qsizetype readChunkBytes = 256 * 1024;
    static constexpr qsizetype writeSliceBytes = 64 * 1024;

    // Takes input while the parser can use it, and parses. Input stays unread while a reply is
    // being sent or a stream runs and a request's worth is already waiting.
    void pull() {
        if (m_dropped)
            return;
        if (m_upgraded) {
            pullUpgraded();
            return;
        }
        if (m_state == State::Closing) {
            m_socket->readAll(); // draining what the client still sends after a fatal error
            return;
        }
        for (;;) {
            const qint64 wanted =
                std::min<qint64>(maxBufferedBytes - m_buffer.size(), m_socket->bytesAvailable());
            const QByteArray got = wanted > 0 ? m_socket->read(wanted) : QByteArray();
            if (!got.isEmpty()) {
                m_buffer.append(got);
                if (m_state != State::Headers)
                    progress(); // a body that moves is not idle
            }
            parseBuffered();
            if (got.isEmpty() || busy() || m_state == State::Closing || m_dropped)
                break;
        }
        updateWait();
    }

    // An upgraded connection's input goes to its stream as it arrives, while the stream wants
    // it; what the stream does not take yet stays in the kernel.
    void pullUpgraded() {
        while (m_stream && !m_dropped && m_stream->wantsInput()) {
            const qint64 wanted = std::min<qint64>(readChunkBytes, m_socket->bytesAvailable());
            if (wanted <= 0)
                break;
            m_stream->receive(m_socket->read(wanted));
        }
        // Not reading, the client's leaving would go unseen: its end is looked for meanwhile.
        if (m_stream && !m_dropped && !m_stream->wantsInput())
            m_peerCheck.start(peerCheckMs);
        else
            m_peerCheck.stop();
    }

    // The TCP connection is no longer established (the client closed or reset it).
    void checkPeer() {
        tcp_info info{};
        socklen_t size = sizeof info;
        const int fd = int(m_socket->socketDescriptor());
        if (fd >= 0 && ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
            info.tcpi_state == TCP_ESTABLISHED)
            return;
        drop();
    }

    void onPeerClosed() {
        if (m_upgraded && m_stream && !m_dropped)
            m_stream->inputEnded();
    }

    // Reply bytes the client has not taken yet: under TLS, those still to be encrypted and those
    // encrypted but not sent.
    [[nodiscard]] qint64 unsent() const {
        return m_socket->bytesToWrite() + (m_tls ? m_tls->encryptedBytesToWrite() : 0);
    }

    // Pipelined requests wait while a reply is being sent or a stream runs.
    [[nodiscard]] bool busy() const { return m_stream || sending(); }
    [[nodiscard]] bool sending() const { return !m_out.isEmpty() || unsent() > sendWindowBytes; }

    void parseBuffered() {
        while (m_state != State::Closing && !m_dropped && !busy() && step()) {
        }
    }

    // Advances the parser by one unit; false when more input is needed.
    bool step() {
        switch (m_state) {
        case State::Headers:
            return readHeaders();
        case State::Body:
            return readBody();
        case State::ChunkSize:
            return readChunkSize();
        case State::ChunkData:
            return readChunkData();
        case State::ChunkTrailer:
            return readChunkTrailer();
        case State::Closing:
            return false;
        }
        return false;
    }

    bool readHeaders() {
        // Tolerate stray line breaks between pipelined requests.
        while (m_buffer.startsWith("\r\n"))
            m_buffer.remove(0, 2);
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > maxHeaderBytes)
                fail(431, QStringLiteral("request header is too large"));
            return false;
        }
        if (end > maxHeaderBytes) {
            fail(431, QStringLiteral("request header is too large"));
            return false;
        }
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        m_request = HttpRequest{};
        m_keepAlive = true;
        m_http10 = false;

        const QList<QByteArray> lines = head.split('\n');
        const QByteArray requestLine = lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0);
        const QList<QByteArray> parts = requestLine.split(' ');
        if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') ||
            !parts[2].startsWith("HTTP/")) {
            fail(400, QStringLiteral("malformed request line"));
            return false;
        }
        if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
            fail(505, QStringLiteral("only HTTP/1.0 and HTTP/1.1 are supported"));
            return false;
        }
        m_request.method = parts[0];
        m_request.target = parts[1];
        const qsizetype question = parts[1].indexOf('?');
        m_request.path = question < 0 ? parts[1] : parts[1].left(question);
        m_request.query = question < 0 ? QByteArray() : parts[1].mid(question + 1);
        const bool http10 = parts[2] == "HTTP/1.0";
        m_http10 = http10;

        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !isToken(line.left(colon))) {
                fail(400, QStringLiteral("malformed header line"));
                return false;
            }
            m_request.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
        }

        const QByteArray connection = m_request.header("connection").toLower();
        m_keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");

        const QByteArray transferEncoding = m_request.header("transfer-encoding").toLower();
        const QByteArray contentLength = m_request.header("content-length");
        if (!transferEncoding.isEmpty()) {
            if (transferEncoding != "chunked") {
                fail(501, QStringLiteral("transfer encoding is not supported"));
                return false;
            }
            sendContinueIfAsked();
            m_state = State::ChunkSize;
            return true;
        }
        if (!contentLength.isEmpty()) {
            const auto length = parseLength(contentLength);
            if (!length) {
                fail(400, QStringLiteral("invalid Content-Length"));
                return false;
            }
            if (*length > maxBodyBytes) {
                fail(413, QStringLiteral("request body is too large"));
                return false;
            }
            m_remaining = *length;
            sendContinueIfAsked();
            m_state = State::Body;
            return true;
        }
        dispatch();
        return true;
    }

    bool readBody() {
        if (m_buffer.size() < m_remaining)
            return false;
        m_request.body = m_buffer.left(m_remaining);
        m_buffer.remove(0, m_remaining);
        dispatch();
        return true;
    }

    // Whether the line at the front of the buffer (ending at `end`, or not complete yet when
    // negative) is longer than `limit`. The answer must not depend on how the bytes arrived:
    // an incomplete line counts its known length (a trailing CR may still start the CRLF).
    [[nodiscard]] bool lineTooLong(qsizetype end, qsizetype limit) const {
        if (end >= 0)
            return end > limit;
        const qsizetype known = m_buffer.size() - (m_buffer.endsWith('\r') ? 1 : 0);
        return known > limit;
    }

    bool readChunkSize() {
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (lineTooLong(end, maxChunkLineBytes)) {
            fail(400, QStringLiteral("malformed chunk size"));
            return false;
        }
        if (end < 0)
            return false;
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        const qsizetype semicolon = line.indexOf(';'); // chunk extensions are ignored
        if (semicolon >= 0)
            line.truncate(semicolon);
        const auto size = parseLength(line.trimmed(), 16);
        if (!size) {
            fail(400, QStringLiteral("malformed chunk size"));
            return false;
        }
        if (m_request.body.size() + *size > maxBodyBytes) {
            fail(413, QStringLiteral("request body is too large"));
            return false;
        }
        m_remaining = *size;
        m_state = *size == 0 ? State::ChunkTrailer : State::ChunkData;
        return true;
    }

    bool readChunkData() {
        if (m_buffer.size() < m_remaining + 2)
            return false;
        if (m_buffer.mid(m_remaining, 2) != "\r\n") {
            fail(400, QStringLiteral("malformed chunk"));
            return false;
        }
        m_request.body.append(m_buffer.left(m_remaining));
        m_buffer.remove(0, m_remaining + 2);
        m_state = State::ChunkSize;
        return true;
    }

    bool readChunkTrailer() {
        // Trailer fields are read and dropped; an empty line ends the message.
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (lineTooLong(end, maxHeaderBytes)) {
            fail(431, QStringLiteral("chunk trailer is too large"));
            return false;
        }
        if (end < 0)
            return false;
        m_buffer.remove(0, end + 2);
        if (end == 0)
            dispatch();
        return true;
    }

    void sendContinueIfAsked() {
        if (m_request.header("expect").toLower() == "100-continue")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }

    void dispatch() {
        m_state = State::Headers;
        m_wait = Wait::None; // the next request gets a header deadline of its own
        m_timer.stop();
        if (m_refusing) {
            HttpResponse busy = m_server->m_errorResponder(
                429, QStringLiteral("Too many requests, please try again later."));
            busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
            send(busy, true);
            return;
        }
        HttpResponse response = m_server->m_handler(m_request);
        if (response.status == 101 && response.stream) {
            startUpgrade(response);
            return;
        }
        if (response.stream && m_request.method != "HEAD") {
            startStream(response);
            return;
        }
        delete response.stream;
        send(response, !m_keepAlive);
    }

    static void appendHeaderFields(QByteArray &head, const HttpResponse &response) {
        for (const auto &[name, value] : response.headers)
            head.append(name).append(": ").append(value).append("\r\n");
    }

    // Queues the reply; pump() hands it to the socket as the client reads. `closing`: the
    // connection closes once it is out.
    void send(const HttpResponse &response, bool closing) {
        qint64 length = response.body.size();
        for (const QByteArray &piece : response.pieces)
            length += piece.size();
        QByteArray head;
        head.reserve(160);
        head.append("HTTP/1.1 ").append(QByteArray::number(response.status)).append(' ');
        head.append(reasonPhrase(response.status)).append("\r\nContent-Type: ");
        head.append(response.contentType).append("\r\nContent-Length: ");
        head.append(QByteArray::number(length)).append("\r\n");
        appendHeaderFields(head, response);
        if (closing)
            head.append("Connection: close\r\n");
        head.append("\r\n");
        m_out.append(head);
        // A reply to HEAD announces its length but carries no body; anything else would be
        // read as the start of the next response.
        if (m_request.method != "HEAD") {
            if (!response.body.isEmpty())
                m_out.append(response.body);
            for (const QByteArray &piece : response.pieces) {
                if (!piece.isEmpty())
                    m_out.append(piece);
            }
        }
        m_closeAfterReply = closing;
        pump();
    }

    // Hands queued reply bytes to the socket while less than the send window waits there.
    void pump() {
        while (m_outIndex < m_out.size() && unsent() < sendWindowBytes) {
            const QByteArray &piece = m_out.at(m_outIndex);
            const qsizetype n = std::min(piece.size() - m_outOffset, writeSliceBytes);
            m_socket->write(piece.constData() + m_outOffset, n);
            m_outOffset += n;
            if (m_outOffset == piece.size()) {
                ++m_outIndex;
                m_outOffset = 0;
            }
        }
        if (m_out.isEmpty() || m_outIndex < m_out.size())
            return;
        m_out.clear();
        m_outIndex = 0;
        if (m_closeAfterReply) {
            m_closeAfterReply = false;
            closeGracefully();
        }
    }

    void onBytesWritten() {
        if (m_dropped)
            return;
        progress();
        if (m_state == State::Closing) {
            pump();
            shutdownWriteWhenSent();
            return;
        }
        if (!m_out.isEmpty()) {
            pump();
            if (m_state == State::Closing)
                return;
        }
        if (m_stream) {
            if (unsent() < sendWindowBytes)
                m_stream->resume();
        } else if (!busy()) {
            pull(); // requests that waited behind the reply
            return;
        }
        updateWait();
    }

    // The head and the body known so far go out now; the rest as the stream writes it. Chunked
    // framing needs HTTP/1.1; an HTTP/1.0 client reads until the connection closes.
    void startStream(const HttpResponse &response) {
        m_stream = response.stream;
        m_stream->setParent(this);
        m_chunked = !m_http10;
        if (!m_chunked)
            m_keepAlive = false;
        QByteArray head;
        head.append("HTTP/1.1 ").append(QByteArray::number(response.status)).append(' ');
        head.append(reasonPhrase(response.status)).append("\r\nContent-Type: ");
        head.append(response.contentType).append("\r\n");
        appendHeaderFields(head, response);
        if (m_chunked)
            head.append("Transfer-Encoding: chunked\r\n");
        if (!m_keepAlive)
            head.append("Connection: close\r\n");
        head.append("\r\n");
        m_socket->write(head);
        writeStreamed(response.body);
        connect(m_stream, &HttpStream::written, this, &Connection::writeStreamed);
        connect(m_stream, &HttpStream::finished, this, &Connection::endStream,
                Qt::QueuedConnection);
        updateWait();
        m_stream->start();
    }

    // 101: the head goes out and the connection's bytes are the stream's from here on, both
    // ways. Input the parser had already taken (sent right behind the request) goes first.
    void startUpgrade(const HttpResponse &response) {
        m_stream = response.stream;
        m_stream->setParent(this);
        m_upgraded = true;
        m_chunked = false;
        m_keepAlive = false;
        QByteArray head("HTTP/1.1 101 Switching Protocols\r\n");
        appendHeaderFields(head, response);
        head.append("\r\n");
        m_socket->write(head);
        connect(m_stream, &HttpStream::written, this, &Connection::writeStreamed);
        connect(m_stream, &HttpStream::finished, this, &Connection::endStream,
                Qt::QueuedConnection);
        connect(m_stream, &HttpStream::inputWanted, this, &Connection::pull, Qt::QueuedConnection);
        setWait(Wait::None); // a shell may be quiet for long
        m_stream->start();
        if (!m_buffer.isEmpty() && m_stream) {
            const QByteArray early = std::exchange(m_buffer, QByteArray());
            m_stream->receive(early);
        }
        pull();
    }

    void writeStreamed(const QByteArray &bytes) {
        if (bytes.isEmpty() || !m_stream || m_dropped)
            return;
        if (m_chunked)
            m_socket->write(QByteArray::number(bytes.size(), 16).append("\r\n"));
        m_socket->write(bytes);
        if (m_chunked)
            m_socket->write("\r\n");
        if (unsent() > maxUnsentStreamBytes) {
            // The client stopped reading: drop it (this connection and the stream go with it).
            drop();
            return;
        }
        updateWait();
    }

    void endStream() {
        if (!m_stream || m_dropped)
            return;
        m_stream->deleteLater();
        m_stream = nullptr;
        if (m_chunked)
            m_socket->write("0\r\n\r\n");
        if (m_upgraded) {
            m_upgraded = false; // what the client still sends is drained, not parsed
            m_peerCheck.stop(); // the end of the reply must not be cut short
            closeGracefully();
            return;
        }
        if (!m_keepAlive) {
            closeGracefully();
            return;
        }
        pull(); // requests that arrived while the stream ran
    }

    // The request cannot be framed: answer it, then stop reading requests from this client.
    void fail(int status, const QString &message) {
        send(m_server->m_errorResponder(status, message), true);
        if (m_state != State::Closing) {
            // The reply waits behind others; nothing more is read meanwhile.
            m_state = State::Closing;
            m_buffer.clear();
            setWait(Wait::Drain);
        }
    }

    // Half-close after the reply is out and keep draining input for a moment: closing a socket
    // with unread input makes the kernel send a reset, which can destroy the reply in flight.
    void closeGracefully() {
        m_state = State::Closing;
        m_buffer.clear();
        setWait(Wait::Drain);
        m_socket->flush();
        shutdownWriteWhenSent();
    }

    void shutdownWriteWhenSent() {
        if (m_tls && !m_shutdownQueued) {
            // TLS encrypts from the event loop; the last bytes may not be counted yet.
            m_shutdownQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_shutdownQueued = false;
                    shutdownWriteIfSent();
                },
                Qt::QueuedConnection);
            return;
        }
        if (!m_tls)
            shutdownWriteIfSent();
    }

    void shutdownWriteIfSent() {
        if (m_out.isEmpty() && unsent() == 0 &&
            m_socket->state() == QAbstractSocket::ConnectedState && !m_shutDown) {
            m_shutDown = true;
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        }
    }

    // Chooses what the timer waits for from the connection's state.
    void updateWait() {
        if (m_dropped || m_state == State::Closing)
            return;
        if (unsent() > 0 || !m_out.isEmpty())
            setWait(Wait::Progress); // a reply the client must read
        else if (m_stream)
            setWait(Wait::None); // a stream may be quiet for long (a log, a watch, a shell)
        else if (m_state != State::Headers)
            setWait(Wait::Progress); // a body on its way
        else
            setWait(m_buffer.isEmpty() ? Wait::Idle : Wait::Header);
    }

    void setWait(Wait wait) {
        if (wait == m_wait)
            return;
        m_wait = wait;
        const Limits &limits = m_server->m_limits;
        switch (wait) {
        case Wait::None:
            m_timer.stop();
            break;
        case Wait::Idle:
        case Wait::Progress:
            m_timer.start(limits.idleTimeoutMs);
            break;
        case Wait::Header:
            m_timer.start(limits.headerTimeoutMs);
            break;
        case Wait::Drain:
            m_timer.start(closeDrainMs);
            break;
        }
    }

    // Bytes moved: a stalled-transfer deadline starts again.
    void progress() {
        if (m_wait == Wait::Progress)
            m_timer.start(m_server->m_limits.idleTimeoutMs);
    }

    void onTimeout() {
        switch (m_wait) {
        case Wait::Header:
            if (m_buffer.isEmpty()) {
                closeGracefully(); // nothing was asked, nothing to answer
                return;
            }
            fail(408, QStringLiteral("the request header did not arrive in time"));
            return;
        case Wait::Progress:
            if (m_state != State::Headers && m_out.isEmpty() && unsent() == 0) {
                fail(408, QStringLiteral("the request body did not arrive in time"));
                return;
            }
            drop(); // the client stopped reading its reply
            return;
        case Wait::Idle:
            closeGracefully(); // a keep-alive connection nobody uses
            return;
        case Wait::Drain:
            drop();
            return;
        case Wait::None:
            return;
        }
    }

    QTcpSocket *m_socket;
    QSslSocket *m_tls = qobject_cast<QSslSocket *>(m_socket); // null: plain TCP
    HttpServer *m_server;
    QByteArray m_buffer;
    State m_state = State::Headers;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    bool m_keepAlive = true;
    bool m_http10 = false;
    HttpStream *m_stream = nullptr; // a child of this connection while it runs
    bool m_chunked = false;
    bool m_upgraded = false; // after a 101: the stream owns the bytes both ways
    QList<QByteArray> m_out; // the reply being sent: head, body, pieces
    qsizetype m_outIndex = 0;
    qsizetype m_outOffset = 0;
    bool m_closeAfterReply = false;
    bool m_shutDown = false;
    bool m_shutdownQueued = false;
    bool m_dropped = false;
    bool m_refusing = false;
    QTimer m_timer;
    Wait m_wait = Wait::None;
    QTimer m_peerCheck; // while an upgraded connection's input is not read
    static constexpr int peerCheckMs = 1000;
};

HttpServer::HttpServer(Handler handler, ErrorResponder errorResponder, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_errorResponder(std::move(errorResponder)),
      m_server(new TlsListener(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() {
    // Connections die with their sockets, some of them after this object's members are gone.
    for (Connection *connection : std::as_const(m_connections))
        connection->detach();
    m_connections.clear();
}

void HttpServer::setTlsConfiguration(const QSslConfiguration &configuration) {
    static_cast<TlsListener *>(m_server)->tls = configuration;
}

bool HttpServer::listen(const QHostAddress &address, quint16 port) {
    return m_server->listen(address, port);
}

quint16 HttpServer::port() const {
    return m_server->serverPort();
}

QString HttpServer::errorString() const {
    return m_server->errorString();
}

void HttpServer::serve(QTcpSocket *socket) {
    new Connection(socket, this);
}

bool HttpServer::evictOne() {
    for (Connection *connection : std::as_const(m_connections)) {
        if (connection->isEvictable()) {
            connection->drop();
            return true;
        }
    }
    return false;
}

void HttpServer::onNewConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        qsizetype open = 0, refusing = 0;
        for (const Connection *connection : std::as_const(m_connections)) {
            if (!connection->isDropped())
                ++(connection->isRefusing() ? refusing : open);
        }
        if (open < m_limits.maxConnections || evictOne()) {
            serve(socket);
        } else if (refusing < maxRefusingConnections) {
            // Every connection is being answered: this one is told to come back (kubectl retries).
            serve(socket);
            m_connections.constLast()->refuseRequests();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
}
