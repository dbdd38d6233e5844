#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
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

// A response body produced over time (a followed log). The server sends the head and the
// response's own body at once, then each write() as it comes: as HTTP/1.1 chunks, or to an
// HTTP/1.0 client as plain bytes ended by closing the connection. The connection owns the
// stream from then on and deletes it when it finishes or when the client goes away, with
// whatever timers the stream owns, so a follower that left leaves nothing behind.
class HttpStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Called once the head is out; the stream writes and finishes from here on.
    virtual void start() = 0;

Q_SIGNALS:
    void written(const QByteArray &bytes);
    void finished();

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
    // Set: the body goes on after `body` (see HttpStream); the server takes ownership.
    HttpStream *stream = nullptr;
};

// A small HTTP/1.1 server: keep-alive, pipelining, Content-Length and chunked bodies, bounded
// header and body sizes, streamed responses (requests pipelined behind one wait for its end). Every
// request it can frame goes to the handler; every request it cannot frame still gets an answer
// (made by the error responder) before the connection is closed, so a client never sees a bare EOF
// where it expects a reply.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Builds the answer to a request that could not be framed (status, short explanation).
    using ErrorResponder = std::function<HttpResponse(int status, const QString &message)>;

    HttpServer(Handler handler, ErrorResponder errorResponder, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;
    // Serves requests read from a connected socket (the listener's own, or one a test feeds).
    void serve(QTcpSocket *socket);

    static constexpr qsizetype maxHeaderBytes = 64 * 1024;
    static constexpr qsizetype maxChunkLineBytes = 1024;
    static constexpr qsizetype maxBodyBytes = 3 * 1024 * 1024;
    // A streaming client that stops reading is dropped once this much waits to be sent.
    static constexpr qint64 maxUnsentStreamBytes = 8 * 1024 * 1024;

private:
    class Connection;
    void onNewConnection();

    Handler m_handler;
    ErrorResponder m_errorResponder;
    QTcpServer *m_server;
};
