#include "http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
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
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    enum class State { Headers, Body, ChunkSize, ChunkData, ChunkTrailer, Closing };

    void onReadyRead() {
        m_buffer.append(m_socket->readAll());
        if (m_state == State::Closing) {
            m_buffer.clear(); // draining what the client still sends after a fatal error
            return;
        }
        if (m_stream && m_buffer.size() > maxHeaderBytes + maxBodyBytes) {
            // Requests pipelined behind a stream wait for its end, within the usual bounds.
            m_socket->abort();
            m_socket->deleteLater();
            return;
        }
        parseBuffered();
    }

    void parseBuffered() {
        while (m_state != State::Closing && !m_stream && step()) {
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
        HttpResponse response = m_server->m_handler(m_request);
        if (response.stream && m_request.method != "HEAD") {
            startStream(response);
            return;
        }
        delete response.stream;
        send(response, !m_keepAlive);
        if (!m_keepAlive)
            closeGracefully();
    }

    void send(const HttpResponse &response, bool closing) {
        QByteArray head;
        head.reserve(160);
        head.append("HTTP/1.1 ").append(QByteArray::number(response.status)).append(' ');
        head.append(reasonPhrase(response.status)).append("\r\nContent-Type: ");
        head.append(response.contentType).append("\r\nContent-Length: ");
        head.append(QByteArray::number(response.body.size())).append("\r\n");
        if (closing)
            head.append("Connection: close\r\n");
        head.append("\r\n");
        m_socket->write(head);
        // A reply to HEAD announces its length but carries no body; anything else would be
        // read as the start of the next response.
        if (m_request.method != "HEAD")
            m_socket->write(response.body);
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
        m_stream->start();
    }

    void writeStreamed(const QByteArray &bytes) {
        if (bytes.isEmpty() || !m_stream)
            return;
        if (m_chunked)
            m_socket->write(QByteArray::number(bytes.size(), 16).append("\r\n"));
        m_socket->write(bytes);
        if (m_chunked)
            m_socket->write("\r\n");
        if (m_socket->bytesToWrite() > maxUnsentStreamBytes) {
            // The client stopped reading: drop it (this connection and the stream go with it).
            m_socket->abort();
            m_socket->deleteLater();
        }
    }

    void endStream() {
        if (!m_stream)
            return;
        m_stream->deleteLater();
        m_stream = nullptr;
        if (m_chunked)
            m_socket->write("0\r\n\r\n");
        if (!m_keepAlive) {
            closeGracefully();
            return;
        }
        parseBuffered(); // requests that arrived while the stream ran
    }

    // The request cannot be framed: answer it, then stop reading requests from this client.
    void fail(int status, const QString &message) {
        send(m_server->m_errorResponder(status, message), true);
        closeGracefully();
    }

    // Half-close after the reply is out and keep draining input for a moment: closing a socket
    // with unread input makes the kernel send a reset, which can destroy the reply in flight.
    void closeGracefully() {
        m_state = State::Closing;
        m_buffer.clear();
        auto shutdownWrite = [this] {
            if (m_socket->bytesToWrite() == 0 &&
                m_socket->state() == QAbstractSocket::ConnectedState)
                ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        };
        connect(m_socket, &QTcpSocket::bytesWritten, this, shutdownWrite);
        m_socket->flush();
        shutdownWrite();
        QTimer::singleShot(5000, m_socket, [socket = m_socket] {
            socket->abort();
            socket->deleteLater();
        });
    }

    QTcpSocket *m_socket;
    HttpServer *m_server;
    QByteArray m_buffer;
    State m_state = State::Headers;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    bool m_keepAlive = true;
    bool m_http10 = false;
    HttpStream *m_stream = nullptr; // a child of this connection while it runs
    bool m_chunked = false;
};

HttpServer::HttpServer(Handler handler, ErrorResponder errorResponder, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_errorResponder(std::move(errorResponder)),
      m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() = default;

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

void HttpServer::onNewConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        serve(socket);
}
