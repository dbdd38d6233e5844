// The demo cluster's HTTP/1.1 framing on any byte stream. The first byte sets the size of the
// pieces the rest arrives in; the requests handed on, and every byte written back, must be the
// same as when the stream arrives in one piece. Each request handed on is well formed.

#include "fuzz_check.h"

#include "http_server.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

namespace {

// A socket whose input is fed by hand and whose output is collected; it is never connected.
class FeedSocket : public QTcpSocket {
public:
    FeedSocket() { setOpenMode(QIODevice::ReadWrite); }

    void feed(QByteArrayView bytes) {
        m_input.append(bytes);
        emit readyRead();
    }
    [[nodiscard]] const QByteArray &written() const { return m_written; }
    [[nodiscard]] qint64 bytesAvailable() const override {
        return m_input.size() + QTcpSocket::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, m_input.size());
        std::memcpy(data, m_input.constData(), size_t(n));
        m_input.remove(0, qsizetype(n));
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override {
        m_written.append(data, qsizetype(size));
        return size;
    }

private:
    QByteArray m_input;
    QByteArray m_written;
};

struct Transcript {
    QByteArray requests; // each request handed on, serialised
    QByteArray written;
};

void checkRequest(const HttpRequest &request) {
    FUZZ_CHECK(!request.method.isEmpty());
    FUZZ_CHECK(request.path.startsWith('/'));
    FUZZ_CHECK(request.target.startsWith(request.path));
    if (request.target.size() > request.path.size())
        FUZZ_CHECK(request.target == request.path + '?' + request.query);
    else
        FUZZ_CHECK(request.query.isEmpty());
    FUZZ_CHECK(request.body.size() <= HttpServer::maxBodyBytes);
    for (const auto &[name, value] : request.headers) {
        FUZZ_CHECK(!name.isEmpty());
        FUZZ_CHECK(name == name.toLower());
        FUZZ_CHECK(value == value.trimmed());
    }
}

Transcript serve(QByteArrayView stream, qsizetype pieceSize) {
    Transcript transcript;
    HttpServer server(
        [&](const HttpRequest &request) {
            checkRequest(request);
            QByteArray &out = transcript.requests;
            out += request.method + ' ' + request.target + '\n';
            for (const auto &[name, value] : request.headers)
                out += name + ": " + value + '\n';
            out += QByteArray::number(request.body.size()) + '\n' + request.body + '\n';
            // Part of the reply as pieces, which the connection sends as the client reads.
            HttpResponse response{200, "text/plain", request.path};
            response.pieces = {request.query, request.body, request.target};
            return response;
        },
        [](int status, const QString &message) {
            FUZZ_CHECK(status >= 400 && status < 600);
            return HttpResponse{status, "text/plain", message.toUtf8()};
        });
    auto *socket = new FeedSocket;
    server.serve(socket);
    for (qsizetype at = 0; at < stream.size(); at += pieceSize)
        socket->feed(stream.sliced(at, std::min(pieceSize, stream.size() - at)));
    transcript.written = socket->written();
    delete socket; // the connection and its timer go with it
    return transcript;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static int argc = 1;
    static char name[] = "fuzz_http_request";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // the connection's timer needs one; lives on
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype pieceSize = qsizetype(data[0]) + 1;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const Transcript whole = serve(stream, std::max<qsizetype>(stream.size(), 1));
    const Transcript pieces = serve(stream, pieceSize);
    FUZZ_CHECK(whole.requests == pieces.requests);
    FUZZ_CHECK(whole.written == pieces.written);
    return 0;
}
