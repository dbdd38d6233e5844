#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

struct HttpRequest {
    QByteArray method;
    QByteArray target;                            // as sent: path plus optional "?query"
    QByteArray path;                              // percent-decoding is left to the handler
    QByteArray query;                             // without the "?"
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &lowerName) const;
};

// A response body produced over time (a followed log, a watch). The server sends the head and
// the response's own body at once, then each write() as it comes: as HTTP/1.1 chunks, or to an
// HTTP/1.0 client as plain bytes ended by closing the connection. The connection owns the
// stream from then on and deletes it when it finishes or when the client goes away, with
// whatever timers the stream owns, so a client that left leaves nothing behind.
//
// A stream that writes as things happen is dropped with its client once too much of it waits
// to be sent (HttpServer::maxUnsentStreamBytes). A stream with much to say at once writes a part
// and then waits for resume(), which comes each time the client has read most of what was sent.
class HttpStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Called once the head is out; the stream writes and finishes from here on.
    virtual void start() = 0;
    // The client has read what was sent: time for the next part, if the stream holds one back.
    virtual void resume() {}
    // After a 101 answer the connection is the stream's both ways: what the client sends comes
    // here, as raw bytes, while wantsInput() is true. A stream that stops wanting input leaves
    // the rest in the kernel (the client is held back) until it emits inputWanted().
    virtual void receive(const QByteArray &bytes) { Q_UNUSED(bytes) }
    [[nodiscard]] virtual bool wantsInput() const { return false; }
    // The client closed its side of an upgraded connection.
    virtual void inputEnded() {}

Q_SIGNALS:
    void written(const QByteArray &bytes);
    void finished();
    void inputWanted();

protected:
    void write(const QByteArray &bytes) {
        if (!bytes.isEmpty())
            Q_EMIT written(bytes);
    }
    void finish() { Q_EMIT finished(); }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    // More body after `body`, handed to the client piece by piece as it reads. A listing made of
    // its objects' stored JSON (implicitly shared) costs little more than this list of them.
    QList<QByteArray> pieces{};
    QList<QPair<QByteArray, QByteArray>> headers{}; // extra header fields
    // Set: the body goes on after `body` (see HttpStream); the server takes ownership. With
    // status 101 the connection switches protocols: the head goes out with `headers` alone and
    // the stream then owns the connection's bytes both ways until it finishes (then it closes).
    HttpStream *stream = nullptr;
};

// A small HTTP/1.1 server: keep-alive, pipelining, Content-Length and chunked bodies, bounded
// header and body sizes, streamed responses (requests pipelined behind one wait for its end). Every
// request it can frame goes to the handler; every request it cannot frame still gets an answer
// (made by the error responder) before the connection is closed, so a client never sees a bare EOF
// where it expects a reply.
//
// Any local user can reach it, so nobody may hold it up: a request must deliver its header in
// time, a connection that does nothing is closed, the connections are capped (the oldest one that
// is not being answered makes room for a new one), and a client that does not read its replies
// stops being read from (pipelined requests wait) and is dropped when nothing moves for a while.
// What a connection holds is bounded whatever the client does.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Builds the answer to a request that could not be framed (status, short explanation).
    using ErrorResponder = std::function<HttpResponse(int status, const QString &message)>;

    struct Limits {
        int headerTimeoutMs = 10000; // from a request's first byte to the end of its header
        // A keep-alive connection without a request, or a body or a reply that does not move.
        int idleTimeoutMs = 60000;
        int maxConnections = 1000;
    };

    HttpServer(Handler handler, ErrorResponder errorResponder, QObject *parent = nullptr);
    ~HttpServer() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    // Serve HTTPS with this certificate and key (call before listen()); plain HTTP otherwise.
    void setTlsConfiguration(const QSslConfiguration &configuration);
    [[nodiscard]] const Limits &limits() const { return m_limits; }
    bool listen(const QHostAddress &address, quint16 port);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;
    // Serves requests read from a connected socket (the listener's own, or one a test feeds).
    void serve(QTcpSocket *socket);

    static constexpr qsizetype maxHeaderBytes = 64 * 1024;
    static constexpr qsizetype maxChunkLineBytes = 1024;
    static constexpr qsizetype maxBodyBytes = 3 * 1024 * 1024;
    // Reply bytes handed to a socket ahead of what the client has read; the rest of a reply
    // waits, and so do the requests pipelined behind it.
    static constexpr qint64 sendWindowBytes = 1024 * 1024;
    // A streaming client that stops reading is dropped once this much waits to be sent.
    static constexpr qint64 maxUnsentStreamBytes = 8 * 1024 * 1024;
    // How long a closing connection keeps draining input before it is dropped.
    static constexpr int closeDrainMs = 5000;
    // Connections beyond the cap that are told to come back (429) before they close; more are
    // closed at once.
    static constexpr qsizetype maxRefusingConnections = 64;

private:
    class Connection;
    void onNewConnection();
    // Drops the oldest connection that is not being answered; false when there is none.
    bool evictOne();

    Handler m_handler;
    ErrorResponder m_errorResponder;
    Limits m_limits;
    QTcpServer *m_server;
    QList<Connection *> m_connections; // oldest first
};
