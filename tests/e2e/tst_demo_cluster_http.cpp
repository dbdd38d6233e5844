// The demo cluster's HTTP surface without kubectl: malformed and hostile requests must get a
// Status reply (never a crash or a silently dropped connection), keep-alive must work, followed
// logs must stream and end with their client, and the server must stop cleanly on SIGTERM.
#include "demo_cluster_client.h"
#include "demo_cluster_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// The open log followers the server counts (its /metrics gauge); -1 when it does not answer.
int openFollowers(const DemoClusterProcess &cluster) {
    // The label text narrows the count to log streams, leaving other long-running requests out.
    // Since a server that does not answer gives -1, a check for 0 open followers fails when the
    // server is gone instead of passing by accident.
    return openLongRunning(cluster, QStringLiteral("subresource=\"log\""));
}

// The trailing space belongs to the pattern: callers cut a line just after its first space and
// match that piece. A line without a space yields an empty piece, because indexOf gives -1 and
// left(0) takes nothing, so it fails the match. The fraction may be absent or have one to nine
// digits.
const QRegularExpression
    kubeletStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{1,9})?Z $"));

// Encodes a protobuf base-128 varint, the lowest seven bits first. For 300 the first byte is 300 &
// 0x7f = 0x2c with the top bit set, 0xac, and the rest is 300 >> 7 = 2, so the result is ac 02.
// The do-while makes 0 come out as one zero byte rather than as nothing.
QByteArray varint(quint64 value) {
    QByteArray out;
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        // The value is shifted before this test, so the top bit is set just when more bytes
        // follow. Testing the unshifted value would mark the last byte as continued.
        if (value)
            byte |= 0x80;
        out.append(char(byte));
    } while (value);
    return out;
}

// Builds a length-delimited field: the tag is the field number shifted left by three, with wire
// type 2 in the low bits. field(1, "v1") gives 0a 02 76 31. The length is a varint too, so
// contents over 127 bytes get a longer prefix without special handling.
QByteArray field(int number, const QByteArray &bytes) {
    return varint(quint64(number) << 3 | 2) + varint(quint64(bytes.size())) + bytes;
}

// What kubectl 1.32 sends for "create secret docker-registry": runtime.Unknown around a Secret.
QByteArray protobufSecret(const QByteArray &name, const QByteArray &value) {
    // Messages are built from the inside out, because each field starts with the length of its
    // finished contents. The name goes into the metadata and the key and value into one data map
    // entry; both then go into the Secret, and the Secret into the outer envelope beside its type.
    const QByteArray typeMeta = field(1, "v1") + field(2, "Secret");
    const QByteArray meta = field(1, name);
    const QByteArray entry = field(1, ".dockerconfigjson") + field(2, value);
    const QByteArray secret =
        field(1, meta) + field(2, entry) + field(3, "kubernetes.io/dockerconfigjson");
    // The magic is four bytes and ends in a NUL, so its length is given explicitly. Built from the
    // bare literal, the array would stop before the NUL and the body would no longer start with
    // the full prefix.
    return QByteArray("k8s\0", 4) + field(1, typeMeta) + field(2, secret) +
           field(4, "application/vnd.kubernetes.protobuf");
}

// Content-Length is taken from the body as given, so a body that is broken on purpose still
// arrives as a complete HTTP request, and the refusal has to come from decoding it. Binary bodies
// with NUL bytes pass through because everything is joined as QByteArray. No Authorization header
// is put in here.
QByteArray post(const QByteArray &path, const QByteArray &contentType, const QByteArray &body) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// The tests share no server: each starts the processes it needs with its own options, so no state
// carries over from one test or data row to the next. Many waits use a comma expression inside
// QTRY_VERIFY_WITH_TIMEOUT; it is evaluated again on every poll, so it must add to its buffer and
// never replace it.
class TestDemoClusterHttp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is a raw request with the HTTP status and the Status reason it must get. The two
    // are listed separately because they are not one to one: 400, 431 and 505 all carry the reason
    // BadRequest.
    void badRequestsGetStatusReplies_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");

        const QByteArray protobufType = "application/vnd.kubernetes.protobuf";
        // Cutting nine bytes hits only the last field, the content type. Its prefix announces 35
        // bytes and 26 are left, while the magic, the type and the Secret before it are intact. A
        // decoder that stops once it has the Secret would miss the damage.
        QByteArray truncated = protobufSecret("reg", "{}");
        truncated.chop(9);

        QTest::newRow("unknown method")
            << QByteArray("BREW /api/v1/namespaces HTTP/1.1\r\nHost: x\r\n\r\n") << 405
            << "MethodNotAllowed";
        QTest::newRow("garbage request line")
            << QByteArray("garbage\r\n\r\n") << 400 << "BadRequest";
        QTest::newRow("unsupported HTTP version")
            << QByteArray("GET /api HTTP/2.0\r\n\r\n") << 505 << "BadRequest";
        QTest::newRow("malformed header")
            << QByteArray("GET /api HTTP/1.1\r\nno colon here\r\n\r\n") << 400 << "BadRequest";
        // The single header line is more than 70 * 1024 = 71680 bytes long, and the request is
        // otherwise complete, so only its size can be the reason for the refusal.
        QTest::newRow("header too large")
            << QByteArray("GET /api HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n")
            << 431 << "BadRequest";
        QTest::newRow("unknown path")
            << QByteArray("GET /apis/batch/v1/jobs HTTP/1.1\r\n\r\n") << 404 << "NotFound";
        QTest::newRow("unknown resource")
            << QByteArray("GET /api/v1/configmaps HTTP/1.1\r\n\r\n") << 404 << "NotFound";
        // One byte of the announced body is sent and no more follows. The 413 must therefore be
        // decided from the header alone; a server that waited for the body first would not answer.
        QTest::newRow("huge body")
            << QByteArray(
                   "POST /api/v1/namespaces HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n{")
            << 413 << "RequestEntityTooLarge";
        QTest::newRow("non-numeric length")
            << QByteArray("POST /api/v1/namespaces HTTP/1.1\r\nContent-Length: 1x\r\n\r\n") << 400
            << "BadRequest";
        QTest::newRow("garbage json")
            << post("/api/v1/namespaces", "application/json", "{{{") << 400 << "BadRequest";
        // This is well-formed JSON with a valid name, but its kind does not fit the collection it
        // is posted to. It has to be refused and must not create a namespace named a.
        QTest::newRow("json of another kind")
            << post("/api/v1/namespaces", "application/json",
                    "{\"kind\":\"Pod\",\"apiVersion\":\"v1\",\"metadata\":{\"name\":\"a\"}}")
            << 400 << "BadRequest";
        QTest::newRow("truncated protobuf")
            << post("/api/v1/namespaces/dev/secrets", protobufType, truncated) << 400
            << "BadRequest";
        const QByteArray magic("k8s\0", 4);
        // The byte 0a opens field 1, and a length of twelve varint bytes follows, eleven of them
        // with the continuation bit set. A 64-bit value needs ten bytes at most, so the decoder
        // must give up rather than shift past the width of its integer.
        QTest::newRow("protobuf overlong varint")
            << post("/api/v1/namespaces", protobufType,
                    magic + "\x0a" + QByteArray(11, '\xff') + "\x01")
            << 400 << "BadRequest";
        // The tag 12 is field 2 with wire type 2, and 7f announces 127 bytes where only the five
        // of "short" follow. The length must be checked against what is left before anything is
        // read or reserved.
        QTest::newRow("protobuf length past the end")
            << post("/api/v1/namespaces", protobufType, magic + "\x12\x7f" + "short") << 400
            << "BadRequest";
        // The byte 13 is 2 << 3 | 3, the start of a group in field 2, and 14 is 2 << 3 | 4, its
        // end. The pair is balanced, so the refusal is about the group wire types themselves.
        QTest::newRow("protobuf group wire type")
            << post("/api/v1/namespaces", protobufType, magic + "\x13\x14") << 400 << "BadRequest";
        // The tag 02 is 0 << 3 | 2: a length-delimited field with number 0, while protobuf numbers
        // fields from 1.
        QTest::newRow("protobuf field number zero")
            << post("/api/v1/namespaces", protobufType, magic + "\x02\x00") << 400 << "BadRequest";
        // Here the envelope is sound and the damage is one level down: the object in field 2 opens
        // a field of five bytes and has two. The literal is split because a hex escape takes every
        // hex digit that follows, so "\x05ab" would be read as one escape.
        QTest::newRow("protobuf object not a message") << post("/api/v1/namespaces", protobufType,
                                                               magic + field(2, "\x0a\x05"
                                                                                "ab"))
                                                       << 400 << "BadRequest";
        // As plain protobuf this is a valid field 1 holding "hi". Only the missing four-byte
        // prefix makes it wrong, so the content type alone must not be enough to start decoding.
        QTest::newRow("protobuf without magic")
            << post("/api/v1/namespaces", protobufType, "\x0a\x02hi") << 400 << "BadRequest";
        QTest::newRow("yaml body") << post("/api/v1/namespaces", "application/yaml", "metadata: {}")
                                   << 415 << "UnsupportedMediaType";
        // Namespace names are DNS labels: lower-case letters, digits and hyphens. Both the
        // capitals and the underscore break that, and since the JSON itself is fine the answer is
        // 422 and not 400.
        QTest::newRow("invalid namespace name")
            << post("/api/v1/namespaces", "application/json",
                    "{\"kind\":\"Namespace\",\"metadata\":{\"name\":\"Bad_Name\"}}")
            << 422 << "Invalid";
        // The body comes from the same builder whose Secret is accepted in the dev namespace by
        // another test, so only the namespace in the path can cause this 404.
        QTest::newRow("secret in missing namespace")
            << post("/api/v1/namespaces/nowhere/secrets", protobufType, protobufSecret("reg", "{}"))
            << 404 << "NotFound";
        QTest::newRow("bad tailLines")
            << QByteArray("GET /api/v1/namespaces/default/pods/legacy-db-0/log?tailLines=ten "
                          "HTTP/1.1\r\n\r\n")
            << 400 << "BadRequest";
        QTest::newRow("unknown container")
            << QByteArray("GET /api/v1/namespaces/default/pods/legacy-db-0/log?container=nope "
                          "HTTP/1.1\r\n\r\n")
            << 400 << "BadRequest";
        QTest::newRow("watch of secrets")
            << QByteArray("GET /api/v1/namespaces/default/secrets?watch=true HTTP/1.1\r\n\r\n")
            << 405 << "MethodNotAllowed";
        QTest::newRow("missing pod")
            << QByteArray("GET /api/v1/namespaces/default/pods/ghost HTTP/1.1\r\n\r\n") << 404
            << "NotFound";
    }

    void badRequestsGetStatusReplies() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, reason);

        // Every row gets a fresh server, so a request that damaged or stopped one would fail its
        // own row and not the ones after it.
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));

        const Reply reply = exchange(cluster, request);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.head.contains("Content-Type: application/json"), reply.head.constData());
        // A body that is not JSON parses to an empty object, so the comparisons below also fail on
        // a plain-text or empty reply. The code in the body has to repeat the status of the HTTP
        // line, since a client may look at either.
        const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(object.value("kind").toString(), QStringLiteral("Status"));
        QCOMPARE(object.value("apiVersion").toString(), QStringLiteral("v1"));
        QCOMPARE(object.value("status").toString(), QStringLiteral("Failure"));
        QCOMPARE(object.value("reason").toString(), reason);
        QCOMPARE(object.value("code").toInt(), status);
        QVERIFY(!object.value("message").toString().isEmpty());

        // Still serving, and a clean exit afterwards.
        QCOMPARE(exchange(cluster, "GET /version HTTP/1.1\r\n\r\n").status, 200);
        QCOMPARE(cluster.stop(), 0);
    }

    void protobufSecretIsCreatedWithoutKeepingItsData() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const QByteArray password = "hunter2-do-not-echo";
        // The password sits inside the value of the data entry, deep in the protobuf body. It is a
        // distinctive string, so finding it in a reply can only mean that the submitted data came
        // back.
        const QByteArray request = post(
            "/api/v1/namespaces/dev/secrets", "application/vnd.kubernetes.protobuf",
            protobufSecret("regcred", "{\"auths\":{\"r\":{\"password\":\"" + password + "\"}}}"));

        const Reply created = exchange(cluster, request);
        QCOMPARE(created.status, 201);
        const QJsonObject object = QJsonDocument::fromJson(created.body).object();
        QCOMPARE(object.value("kind").toString(), QStringLiteral("Secret"));
        QCOMPARE(object.value("type").toString(), QStringLiteral("kubernetes.io/dockerconfigjson"));
        QCOMPARE(object.value("metadata").toObject().value("name").toString(),
                 QStringLiteral("regcred"));
        QCOMPARE(object.value("metadata").toObject().value("namespace").toString(),
                 QStringLiteral("dev"));

        const Reply fetched =
            exchange(cluster, "GET /api/v1/namespaces/dev/secrets/regcred HTTP/1.1\r\n\r\n");
        QCOMPARE(fetched.status, 200);
        QVERIFY(!fetched.body.contains(password));
        QVERIFY(!created.body.contains(password));

        // The very same bytes are sent a second time. The 409 shows that the first request really
        // stored the name, and the message must match in full because kubectl prints it as it is.
        const Reply again = exchange(cluster, request);
        QCOMPARE(again.status, 409);
        QCOMPARE(QJsonDocument::fromJson(again.body).object().value("message").toString(),
                 QStringLiteral("secrets \"regcred\" already exists"));
    }

    // Three requests go out in one write, so the server may find the second and third in its
    // buffer while it works on the first. The replies are told apart only by their order. The last
    // body is chunked with hexadecimal sizes, 10 for 16 bytes and f for 15, and the cut falls
    // inside the key "name", so the chunks must be joined before parsing.
    void keepAliveAnswersPipelinedRequestsInOrder() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QSslSocket socket;
        QVERIFY(connectTo(cluster, socket));
        socket.write(cluster.authorized(
            "GET /api/v1/namespaces/dev HTTP/1.1\r\nHost: x\r\n\r\n"
            "GET /nope HTTP/1.1\r\nHost: x\r\n\r\n"
            "POST /api/v1/namespaces HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
            "10\r\n{\"metadata\":{\"na\r\nf\r\nme\":\"chunked\"}}\r\n0\r\n\r\n"));
        // One buffer serves all the reads on this connection: a single read may bring the end of
        // one reply together with the start of the next, and those bytes have to be kept for the
        // next call.
        QByteArray buffer;
        const Reply first = readReply(socket, buffer);
        const Reply second = readReply(socket, buffer);
        const Reply third = readReply(socket, buffer);
        QCOMPARE(first.status, 200);
        QCOMPARE(QJsonDocument::fromJson(first.body).object().value("kind").toString(),
                 QStringLiteral("Namespace"));
        // The error in the middle must neither close the connection nor disturb the framing, or
        // the third request would get no reply.
        QCOMPARE(second.status, 404);
        QCOMPARE(third.status, 201);
        QCOMPARE(QJsonDocument::fromJson(third.body)
                     .object()
                     .value("metadata")
                     .toObject()
                     .value("name")
                     .toString(),
                 QStringLiteral("chunked"));
        // The connection stays open for more.
        socket.write(cluster.authorized("GET /api HTTP/1.1\r\n\r\n"));
        QCOMPARE(readReply(socket, buffer).status, 200);
    }

    void logTailCountsLinesFromTheEnd_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("lines");

        // web-frontend prints 1500 access-log lines.
        QTest::newRow("all") << QByteArray("") << 1500;
        QTest::newRow("tail 1000") << QByteArray("&tailLines=1000") << 1000;
        QTest::newRow("tail 1") << QByteArray("&tailLines=1") << 1;
        QTest::newRow("tail 0") << QByteArray("&tailLines=0") << 0;
        // Asking for more lines than there are is no error; it gives the whole log, the same 1500
        // lines as without the parameter.
        QTest::newRow("tail beyond") << QByteArray("&tailLines=99999") << 1500;
    }

    void logTailCountsLinesFromTheEnd() {
        QFETCH(QByteArray, query);
        QFETCH(int, lines);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        // The path already has a query, which is why the rows start with an ampersand.
        const QByteArray base =
            "GET /api/v1/namespaces/default/pods/web-frontend-7d9f8b6c4-x2k9p/log?container=nginx";
        // The full log is the reference for the other reply. The line count alone would also
        // accept the first lines of the log; the endsWith check below makes sure they are the last
        // ones. With tailLines=0 the reply is empty and passes both checks.
        const Reply whole = exchange(cluster, base + " HTTP/1.1\r\n\r\n");
        const Reply reply = exchange(cluster, base + query + " HTTP/1.1\r\n\r\n");
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.head.contains("Content-Type: text/plain"));
        QCOMPARE(reply.body.count('\n'), lines);
        QVERIFY(whole.body.endsWith(reply.body));
    }

    // kubectl logs -f: the head at once, then lines as the pod writes them, as HTTP chunks; the
    // server keeps answering others meanwhile and lets go of the stream when the client leaves.
    void followStreamsNewLinesUntilTheClientLeaves() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        // The starting count is checked so that the 1 seen later can only come from the stream
        // opened below.
        QCOMPARE(openFollowers(cluster), 0);

        // The socket is on the heap so that the test can destroy it halfway and then watch the
        // server notice.
        auto socket = std::make_unique<QSslSocket>();
        QVERIFY(connectTo(cluster, *socket));
        socket->write(cluster.authorized(get("/api/v1/namespaces/staging/pods/"
                                             "event-ticker-7f6d9b5c48-m4xq2/"
                                             "log?follow=true&tailLines=2&timestamps=true")));
        QByteArray raw, body;
        // Each poll appends whatever has arrived, so the header may come in several pieces. Bytes
        // after the blank line can arrive with it; they already belong to the first chunk and stay
        // in raw.
        QTRY_VERIFY_WITH_TIMEOUT((raw += socket->readAll()).contains("\r\n\r\n"), 15000);
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        const QByteArray head = raw.left(headEnd);
        raw.remove(0, headEnd + 4);
        QVERIFY2(head.startsWith("HTTP/1.1 200"), head.constData());
        QVERIFY2(head.contains("Transfer-Encoding: chunked"), head.constData());
        // The length of an endless stream is not known when the head is sent, and HTTP does not
        // allow Content-Length together with chunked encoding.
        QVERIFY(!head.contains("Content-Length"));

        // The two tail lines, then lines written after the request (a line or two a second).
        QTRY_VERIFY_WITH_TIMEOUT(
            (takeChunks(raw += socket->readAll(), body), body.count('\n') >= 5), 30000);
        // The count is fetched over a connection of its own while the stream is still open, so
        // this line also shows that a follower does not block other requests.
        QCOMPARE(openFollowers(cluster), 1);
        const QList<QByteArray> lines = body.split('\n');
        QByteArray previousStamp;
        // The split may leave an unfinished line at the end. At least five newlines were counted,
        // so the first five pieces are complete: the two of the tail and three written later.
        for (const QByteArray &line : lines.first(5)) {
            const QByteArray stamp = line.left(line.indexOf(' ') + 1);
            QVERIFY2(kubeletStamp.match(QString::fromLatin1(stamp)).hasMatch(), line.constData());
            // The stamps are compared as text, which follows time because the year comes first and
            // the fields are zero-padded. Equal stamps are allowed, and the empty start value
            // sorts before every stamp.
            QVERIFY2(previousStamp <= stamp, line.constData());
            previousStamp = stamp;
        }

        // abort() drops the connection at once, without an orderly end of the stream. The server
        // learns of it a little later, so the count is polled until it is back at 0.
        socket->abort();
        socket.reset();
        QTRY_COMPARE_WITH_TIMEOUT(openFollowers(cluster), 0, 15000);
        QCOMPARE(cluster.stop(), 0);
    }

    // A container that is not running any more has nothing to follow: the reply is its log, and
    // the connection is free for the next request.
    void followOfAnEndedContainerEndsWithItsLog() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const QByteArray path = "/api/v1/namespaces/default/pods/report-28391745-zt6vb/log";
        const Reply whole = exchange(cluster, get(path));
        QSslSocket socket;
        QVERIFY(connectTo(cluster, socket));
        // Both requests are sent together, before any reply is read. The second one is answered
        // only if the follow reply comes to an end by itself; a stream held open would leave
        // /version waiting.
        socket.write(cluster.authorized(get(path + "?follow=true") + get("/version")));
        QByteArray buffer;
        const Reply followed = readReply(socket, buffer);
        QCOMPARE(followed.status, 200);
        QVERIFY(!followed.body.isEmpty());
        QCOMPARE(followed.body, whole.body);
        QCOMPARE(readReply(socket, buffer).status, 200);
    }

    void timestampsPrefixEachLine_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("bracketed") << QByteArray("/api/v1/namespaces/default/pods/legacy-db-0/log");
        // Stack traces: every line of an entry carries the entry's time.
        QTest::newRow("stack traces")
            << QByteArray("/api/v1/namespaces/default/pods/checkout-6f5d4c3b2-lm4np/log");
        // This path brings a query of its own, unlike the two above, so it also covers the joining
        // with an ampersand in the test.
        QTest::newRow("previous instance")
            << QByteArray("/api/v1/namespaces/default/pods/checkout-6f5d4c3b2-lm4np/"
                          "log?previous=true");
    }

    void timestampsPrefixEachLine() {
        QFETCH(QByteArray, path);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const QByteArray join = path.contains('?') ? "&" : "?";
        // The same tail is fetched without and with timestamps. Taking the stamps off the second
        // must give back the first byte for byte, which shows that the option only adds a prefix
        // and neither drops, reorders nor rewrites lines.
        const Reply plain = exchange(cluster, get(path + join + "tailLines=40"));
        const Reply stamped = exchange(cluster, get(path + join + "tailLines=40&timestamps=true"));
        QCOMPARE(plain.status, 200);
        QCOMPARE(stamped.status, 200);
        QCOMPARE(stamped.body.count('\n'), 40);
        QByteArray unstamped, previousStamp;
        for (const QByteArray &line : stamped.body.split('\n')) {
            // The text ends in a newline, so the split yields one empty piece after the last line.
            // An empty log line would not be skipped here, since it still carries its stamp.
            if (line.isEmpty())
                continue;
            const QByteArray stamp = line.left(line.indexOf(' ') + 1);
            QVERIFY2(kubeletStamp.match(QString::fromLatin1(stamp)).hasMatch(), line.constData());
            QVERIFY2(previousStamp <= stamp, line.constData());
            previousStamp = stamp;
            // The stamp includes the separating space, so exactly one space is removed and the
            // indentation of stack trace lines stays. The newline taken by the split is put back.
            unstamped += line.mid(stamp.size()) + '\n';
        }
        QCOMPARE(unstamped, plain.body);
    }

    // The windows are 3600 seconds, one hour, and 259200 seconds, 3 * 86400 or three days. The
    // strict comparisons require that each window really cuts something off, and the endsWith
    // checks that a shorter window keeps just the newest part of a longer one.
    void sinceSecondsKeepsTheRecentLines() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        // legacy-db-0's lines span the ten days before the server started.
        const QByteArray path = "/api/v1/namespaces/default/pods/legacy-db-0/log";
        const Reply whole = exchange(cluster, get(path));
        const Reply lastHour = exchange(cluster, get(path + "?sinceSeconds=3600"));
        const Reply lastDays = exchange(cluster, get(path + "?sinceSeconds=259200"));
        QCOMPARE(lastHour.status, 200);
        QCOMPARE(lastDays.status, 200);
        QVERIFY(lastHour.body.count('\n') < lastDays.body.count('\n'));
        QVERIFY(lastDays.body.count('\n') < whole.body.count('\n'));
        QVERIFY(whole.body.endsWith(lastDays.body));
        QVERIFY(lastDays.body.endsWith(lastHour.body));
        // A window of zero seconds is refused, not treated as an empty one or as no limit.
        QCOMPARE(exchange(cluster, get(path + "?sinceSeconds=0")).status, 400);
    }

    // Pods name the controller that made them, with the labels it sets.
    void podsNameTheirControllers_data() {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        // The names nest: the pod is its ReplicaSet's name plus a random suffix, and the
        // ReplicaSet is the deployment's name plus the template hash. The label has to repeat that
        // hash, 6d8b4f7c95.
        QTest::newRow("deployment") << "staging/storefront-6d8b4f7c95-h9vbn"
                                    << "ReplicaSet"
                                    << "storefront-6d8b4f7c95"
                                    << "pod-template-hash"
                                    << "6d8b4f7c95";
        QTest::newRow("statefulset") << "default/worker-queue-0"
                                     << "StatefulSet"
                                     << "worker-queue"
                                     << "statefulset.kubernetes.io/pod-name"
                                     << "worker-queue-0";
        QTest::newRow("daemonset") << "kube-system/kube-proxy-7h2xq"
                                   << "DaemonSet"
                                   << "kube-proxy"
                                   << "pod-template-generation"
                                   << "1";
        QTest::newRow("job") << "default/report-28391745-zt6vb"
                             << "Job"
                             << "report-28391745"
                             << "job-name"
                             << "report-28391745";
        QTest::newRow("static pod") << "kube-system/etcd-control-plane"
                                    << "Node"
                                    << "control-plane"
                                    << "tier"
                                    << "control-plane";
        // An empty kind marks a pod that nobody owns. Its label is still checked.
        QTest::newRow("bare pod") << "dev/dev-shell"
                                  << ""
                                  << ""
                                  << "app"
                                  << "dev";
    }

    void podsNameTheirControllers() {
        QFETCH(QString, pod);
        QFETCH(QString, kind);
        QFETCH(QString, owner);
        QFETCH(QString, label);
        QFETCH(QString, value);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        // The row's pod is split at the slash: for "dev/dev-shell", section 0 is the namespace dev
        // and the rest from section 1 on is the name dev-shell.
        const Reply reply =
            exchange(cluster, get("/api/v1/namespaces/" + pod.section('/', 0, 0).toUtf8() +
                                  "/pods/" + pod.section('/', 1).toUtf8()));
        QCOMPARE(reply.status, 200);
        const QJsonObject meta =
            QJsonDocument::fromJson(reply.body).object()["metadata"].toObject();
        QCOMPARE(meta["labels"].toObject()[label].toString(), value);
        const QJsonArray owners = meta["ownerReferences"].toArray();
        if (kind.isEmpty()) {
            // The key must be absent altogether. An empty list would read the same through
            // toArray(), so the object is asked for the key itself.
            QVERIFY(!meta.contains("ownerReferences"));
            return;
        }
        QCOMPARE(owners.size(), 1);
        const QJsonObject ref = owners.first().toObject();
        QCOMPARE(ref["kind"].toString(), kind);
        QCOMPARE(ref["name"].toString(), owner);
        // A pod may list several owners, but just one can be its controller. This flag is what
        // tells the managing owner from a mere reference.
        QVERIFY(ref["controller"].toBool());
        QVERIFY(!ref["uid"].toString().isEmpty());
    }

    // The selector app=storefront must find three pods, and their owner uids go into a set. Three
    // equal uids collapse into one entry, so a server that made up a new uid for each pod would
    // leave three here.
    void podsOfOneDeploymentShareTheirOwner() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const Reply reply =
            exchange(cluster, get("/api/v1/namespaces/staging/pods?labelSelector=app%3D"
                                  "storefront"));
        QCOMPARE(reply.status, 200);
        QSet<QString> uids;
        const QJsonArray items = QJsonDocument::fromJson(reply.body).object()["items"].toArray();
        for (const QJsonValue &item : items) {
            const QJsonObject meta = item.toObject()["metadata"].toObject();
            QVERIFY(meta["name"].toString().startsWith("storefront-6d8b4f7c95-"));
            uids.insert(meta["ownerReferences"].toArray().first().toObject()["uid"].toString());
        }
        QCOMPARE(items.size(), 3);
        QCOMPARE(uids.size(), 1);
    }

    // The events a pod's life leaves, as describe and the events panel show them.
    void podsHaveTheEventsOfTheirLives_data() {
        QTest::addColumn<QByteArray>("ns");
        QTest::addColumn<QByteArray>("pod");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("type");
        QTest::newRow("scheduled")
            << QByteArray("staging") << QByteArray("event-ticker-7f6d9b5c48-m4xq2") << "Scheduled"
            << "Normal";
        QTest::newRow("image pulled")
            << QByteArray("staging") << QByteArray("event-ticker-7f6d9b5c48-m4xq2") << "Pulled"
            << "Normal";
        QTest::newRow("unschedulable")
            << QByteArray("staging") << QByteArray("search-indexer-0") << "FailedScheduling"
            << "Warning";
        QTest::newRow("out of memory")
            << QByteArray("default") << QByteArray("worker-queue-0") << "OOMKilling"
            << "Warning";
        QTest::newRow("crash loop")
            << QByteArray("default") << QByteArray("checkout-6f5d4c3b2-lm4np") << "BackOff"
            << "Warning";
    }

    void podsHaveTheEventsOfTheirLives() {
        QFETCH(QByteArray, ns);
        QFETCH(QByteArray, pod);
        QFETCH(QString, reason);
        QFETCH(QString, type);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        // Decoded, the selector is involvedObject.name=pod,reason=reason: the comma means both
        // must hold. The inner equals signs are percent-encoded so that they stay part of the
        // parameter's value.
        const Reply reply = exchange(cluster, get("/api/v1/namespaces/" + ns +
                                                  "/events?fieldSelector=involvedObject.name%3D" +
                                                  pod + ",reason%3D" + reason.toUtf8()));
        QCOMPARE(reply.status, 200);
        const QJsonArray items = QJsonDocument::fromJson(reply.body).object()["items"].toArray();
        // This check comes before first() is taken, and it prints the whole reply, because an
        // empty list is the likely sign of a selector that matched nothing.
        QVERIFY2(!items.isEmpty(), reply.body.constData());
        const QJsonObject event = items.first().toObject();
        QCOMPARE(event["type"].toString(), type);
        QVERIFY(!event["message"].toString().isEmpty());
        QVERIFY(event["count"].toInt() >= 1);
        // Both times are text of the same format, where alphabetical order is order in time. They
        // are equal for an event that happened once.
        QVERIFY(event["firstTimestamp"].toString() <= event["lastTimestamp"].toString());
        const QJsonObject object = event["involvedObject"].toObject();
        QCOMPARE(object["kind"].toString(), QStringLiteral("Pod"));
        QCOMPARE(object["namespace"].toString(), QString::fromUtf8(ns));
    }

    // A request that never finishes its header gets a 408 in time and its connection is closed;
    // more header bytes do not buy more time.
    void unfinishedHeaderTimesOut() {
        DemoClusterProcess cluster({"--header-timeout-ms", "300"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QSslSocket socket;
        QVERIFY(connectTo(cluster, socket));
        socket.write("GET /api HTTP/1.1\r\nHost: x\r\n");
        QByteArray received;
        // Every poll sends one more complete header line but never the blank line that would end
        // the header. If the server restarted its 300 ms with each arrival, the 408 would never
        // come. The wait ends when the blank line and the closing brace of the JSON body are in.
        QTRY_VERIFY_WITH_TIMEOUT((socket.write("X-Slow: 1\r\n"), received += socket.readAll(),
                                  received.contains("\r\n\r\n") && received.endsWith("}")),
                                 15000);
        QVERIFY2(received.startsWith("HTTP/1.1 408 Request Timeout\r\n"), received.constData());
        QVERIFY(received.contains("Connection: close"));
        QVERIFY(received.contains("\"code\":408"));
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(socket), 15000);
        QCOMPARE(exchange(cluster, get("/version")).status, 200);
    }

    // Keep-alive connections that carry no request are closed once idle, and connections that
    // never send one (not even a TLS handshake) once their first header is overdue.
    void idleConnectionsAreClosed() {
        DemoClusterProcess cluster({"--idle-timeout-ms", "300", "--header-timeout-ms", "300"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QSslSocket used, silent;
        for (QSslSocket *socket : {&used, &silent})
            QVERIFY(connectTo(cluster, *socket));
        // Only this socket completes a request, so from then on the idle timeout applies to it,
        // while the silent one stays under the header timeout. Both are set to 300 ms, and each
        // must lead to a close on its own.
        used.write(cluster.authorized(get("/version")));
        QByteArray buffer;
        QCOMPARE(readReply(used, buffer).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(used), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(closedByServer(silent), 15000);
    }

    // At the cap, the oldest connection that is not being answered makes room, so a flood of
    // unfinished requests cannot lock clients out; when every connection is busy (streams),
    // a newcomer is told to retry instead of being left hanging.
    void connectionsAreCapped() {
        DemoClusterProcess cluster({"--max-connections", "8"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        std::vector<std::unique_ptr<QSslSocket>> flood;
        // Forty clients, five times the cap, each leave a header unfinished. Connecting has to
        // keep succeeding throughout, since newcomers push out the oldest waiting ones.
        for (int i = 0; i < 40; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            QVERIFY(connectTo(cluster, *socket));
            socket->write("GET /api HTTP/1.1\r\nHost: x\r\n");
            flood.push_back(std::move(socket));
        }
        QCOMPARE(exchange(cluster, get("/api")).status, 200);
        // The count is taken from the client side: a socket is open as long as the server has not
        // closed it. The sockets stay in the vector because destroying them would close the
        // connections from this end and prove nothing.
        const auto open = [&flood] {
            return std::count_if(flood.begin(), flood.end(),
                                 [](const auto &socket) { return !closedByServer(*socket); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(open() <= 8, 15000);
        flood.clear();

        // Eight followed logs occupy every connection.
        std::vector<std::unique_ptr<QSslSocket>> followers;
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            QVERIFY(connectTo(cluster, *socket));
            socket->write(cluster.authorized(
                get("/api/v1/namespaces/staging/pods/event-ticker-7f6d9b5c48-m4xq2/"
                    "log?follow=true")));
            // The next follower connects only after this one has received its first bytes. From
            // then on the server is answering it, so it counts as busy and cannot be dropped to
            // make room.
            QTRY_VERIFY_WITH_TIMEOUT(socket->bytesAvailable() > 0, 15000);
            followers.push_back(std::move(socket));
        }
        // The ninth connection finds eight busy ones. It is still accepted long enough to get a
        // complete reply, so the client sees a reason and a delay and not a bare disconnect.
        const Reply refused = exchange(cluster, get("/api"));
        QCOMPARE(refused.status, 429);
        QVERIFY(refused.head.contains("Retry-After: 1"));
        QCOMPARE(QJsonDocument::fromJson(refused.body).object().value("reason").toString(),
                 QStringLiteral("TooManyRequests"));
        followers.pop_back(); // one follower leaves: its place is free again
        // Each poll sends a new request on a new connection, since the server may go on refusing
        // until it has noticed that the follower is gone.
        QTRY_COMPARE_WITH_TIMEOUT(exchange(cluster, get("/api")).status, 200, 15000);
    }

    // Requests pipelined by a client that never reads its replies (each ~10 MB): the server
    // stops taking them once a reply waits, keeps its memory, drops the client when nothing
    // moves, and serves others meanwhile.
    void unreadRepliesDoNotPileUp() {
        DemoClusterProcess cluster({"--pods", "2000", "--idle-timeout-ms", "2000"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QSslSocket hog;
        // Without this limit the socket would pull the replies into the test's own memory and keep
        // the connection moving. With it the kernel's buffers fill up and the server's writes come
        // to a halt, which is the state under test. It has to be set before the data starts to
        // flow.
        hog.setReadBufferSize(4096); // what the client does not read stays in the kernel
        QVERIFY(connectTo(cluster, hog));
        QByteArray requests;
        // One request is 38 bytes before the token is added, so 40000 make about 1.5 MB. At some
        // 10 MB for each reply, answering them all in memory is out of the question.
        for (int i = 0; i < 40000; ++i)
            requests += "GET /api/v1/pods HTTP/1.1\r\nHost: x\r\n\r\n";
        hog.write(cluster.authorized(requests)); // 1.5 MB of requests, 400 GB of replies
        const qint64 growth =
            growthUntilDropped(cluster, hog, cluster.authorized(get("/api/v1/pods")));
        QVERIFY2(growth >= 0, "the client that does not read was not dropped");
        // The growth is in KB, so the limit is 200 MB: room for about twenty replies of the 40000
        // asked for. A server that went on queueing replies would pass it quickly. A negative
        // value was ruled out above and would otherwise pass this test.
        QVERIFY2(growth < 200 * 1024, qPrintable(QStringLiteral("%1 KB more").arg(growth)));
        QCOMPARE(exchange(cluster, get("/version")).status, 200);
        QCOMPARE(cluster.stop(), 0);
    }

    // Times far from now neither overflow nor wrap: far in the future keeps no line, far in the
    // past keeps every line, out-of-range values are refused as the API server refuses them.
    void logTimesAtTheEdges_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("lines"); // -1: every line
        QTest::newRow("sinceTime year 9999")
            << QByteArray("sinceTime=9999-12-31T23:59:59Z") << 200 << 0;
        QTest::newRow("sinceTime year 1")
            << QByteArray("sinceTime=0001-01-01T00:00:00Z") << 200 << -1;
        // This is the largest value that fits, so it is valid and must mean the whole log. Turning
        // it into milliseconds or subtracting it from now without a bound would overflow and could
        // put the limit in the future.
        QTest::newRow("sinceSeconds int64 max")
            << QByteArray("sinceSeconds=9223372036854775807") << 200 << -1;
        // This value is far from the int64 limit, but now minus 29,000 years lies well before year
        // 1, outside the range of four-digit years.
        QTest::newRow("sinceSeconds 29,000 years")
            << QByteArray("sinceSeconds=922337203685") << 200 << -1;
        // Twenty digits do not fit an int64, whose maximum has nineteen. It must be refused, not
        // clamped to the maximum, which the row above accepts.
        QTest::newRow("sinceSeconds beyond int64")
            << QByteArray("sinceSeconds=99999999999999999999") << 400 << 0;
        QTest::newRow("sinceSeconds negative") << QByteArray("sinceSeconds=-5") << 400 << 0;
        // This is the one int64 value whose negation overflows, so a sign check has to come before
        // any arithmetic on it.
        QTest::newRow("sinceSeconds int64 min")
            << QByteArray("sinceSeconds=-9223372036854775808") << 400 << 0;
        QTest::newRow("sinceTime year 10000")
            << QByteArray("sinceTime=10000-01-01T00:00:00Z") << 400 << 0;
    }

    void logTimesAtTheEdges() {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QFETCH(int, lines);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const QByteArray path = "/api/v1/namespaces/default/pods/legacy-db-0/log";
        const Reply whole = exchange(cluster, get(path));
        QCOMPARE(whole.status, 200);
        // Timestamps are switched on as well, so the two options are tested together. They
        // lengthen the lines but do not change how many there are, so the count can be compared
        // with the plain log.
        const Reply reply = exchange(cluster, get(path + "?timestamps=true&" + query));
        QCOMPARE(reply.status, status);
        if (status != 200)
            return;
        // The cast gives both branches the same type as count(). The lines column matters only for
        // replies with status 200; the refused rows have returned already.
        QCOMPARE(reply.body.count('\n'), lines < 0 ? whole.body.count('\n') : qsizetype(lines));
    }

    // The kubeconfig carries a fresh random token and only its owner may read it, even when an
    // older, readable file was there; the server listens on 127.0.0.1 alone.
    void kubeconfigPointsAtTheServerWithAPrivateToken() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kubeconfig");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale\n");
        old.close();
        // The mode is set explicitly because the umask decides what a new file gets. The file must
        // really be readable by others at this point, or the 0600 found later would prove nothing
        // about tightening an existing file.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        QProcess server;
        server.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
                     {"--port", "0", "--kubeconfig", path});
        QVERIFY(server.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 60000);
        const QByteArray line = server.readLine().trimmed();
        QVERIFY(line.startsWith("Quillmar demo cluster listening on https://127.0.0.1:"));
        // With port 0 the system picks a free one, and this line is how the test learns it: the
        // digits after the last colon. The line has been trimmed, since a trailing newline or
        // other text would spoil the number.
        const quint16 port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());

        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // st_mode also holds the file type, so the mask leaves just the permission bits. Comparing
        // all nine excludes group and others, and any execute bit too.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("server: \"https://127.0.0.1:" + QByteArray::number(port) + "\""));
        QVERIFY(text.contains("current-context: quillmar-demo"));
        QVERIFY(text.contains("kind: Config"));
        // 64 hexadecimal digits stand for 32 bytes. The newlines and the indentation in the
        // pattern pin the token to a line of its own at the right depth of the YAML.
        static const QRegularExpression token(QStringLiteral("\n    token: \"([0-9a-f]{64})\"\n"));
        const auto match = token.match(QString::fromUtf8(text));
        QVERIFY2(match.hasMatch(), text.constData());

        DemoClusterProcess other;
        QVERIFY2(other.isRunning(), qPrintable(other.errorString()));
        // A second server must come up with another token; a constant one would pass the pattern
        // above.
        QVERIFY(other.token() != match.captured(1).toLatin1());

        // Plain HTTP is not served: it cannot carry the token (kubectl sends none over it).
        QTcpSocket plain;
        plain.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(plain.waitForConnected(5000));
        plain.write("GET /version HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray answer;
        // The wait is for the server to close, whatever it sends before that, if anything. Only
        // then is the answer known to be complete and can be checked for the absence of a 200.
        QTRY_VERIFY_WITH_TIMEOUT((answer += plain.readAll(), closedByServer(plain)), 30000);
        QVERIFY2(!answer.startsWith("HTTP/1.1 200"), answer.constData());

        // The whole of 127/8 reaches the loopback device; only 127.0.0.1 is served.
        QTcpSocket elsewhere;
        elsewhere.connectToHost(QStringLiteral("127.0.0.2"), port);
        QVERIFY(!elsewhere.waitForConnected(5000));
        QCOMPARE(elsewhere.error(), QAbstractSocket::ConnectionRefusedError);
        server.terminate();
        QVERIFY(server.waitForFinished(15000));
    }

    // Without its token nothing is served, whatever the request: the API server's 401 Status,
    // and nothing changes. The scheme's case does not matter, as for the API server.
    void requestsNeedTheToken_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("authorization"); // %T stands for the token
        QTest::addColumn<int>("status");
        const QByteArray create = "POST /api/v1/namespaces HTTP/1.1\r\nContent-Type: "
                                  "application/json\r\nContent-Length: 38\r\n%A\r\n"
                                  "{\"metadata\":{\"name\":\"sneaked-in-here\"}}";
        const QByteArray remove = "DELETE /api/v1/namespaces/default/pods/legacy-db-0 "
                                  "HTTP/1.1\r\n%A\r\n";
        const QByteArray follow =
            "GET /api/v1/namespaces/staging/pods/"
            "event-ticker-7f6d9b5c48-m4xq2/log?follow=true HTTP/1.1\r\n%A\r\n";
        // %A marks where the whole Authorization line goes, its line end included. Replaced by
        // nothing, it leaves a valid request without the header.
        auto getting = [](const QByteArray &path) { return "GET " + path + " HTTP/1.1\r\n%A\r\n"; };
        QTest::newRow("no header") << getting("/version") << QByteArray() << 401;
        QTest::newRow("another token")
            << getting("/api/v1/pods") << QByteArray("Bearer 0123456789abcdef") << 401;
        // The right token is followed by one more letter. Together with the row that is one
        // character short, this requires a comparison over the full length, not just of a common
        // beginning.
        QTest::newRow("token and more")
            << getting("/api/v1/namespaces") << QByteArray("Bearer %Tx") << 401;
        QTest::newRow("token cut short") << getting("/healthz") << QByteArray("Bearer %T-") << 401;
        QTest::newRow("no scheme") << getting("/metrics") << QByteArray("%T") << 401;
        QTest::newRow("basic scheme") << create << QByteArray("Basic %T") << 401;
        QTest::newRow("empty bearer") << remove << QByteArray("Bearer ") << 401;
        // The token itself is right here, but the second space becomes part of the credentials.
        // The request asks to follow a log, so a wrong acceptance would also show up as an open
        // follower.
        QTest::newRow("two spaces") << follow << QByteArray("Bearer  %T") << 401;
        QTest::newRow("lower-case scheme") << getting("/version") << QByteArray("bearer %T") << 200;
        // Nothing runs in a pod for a client without the token.
        const QByteArray exec = "POST /api/v1/namespaces/default/pods/"
                                "web-frontend-7d9f8b6c4-x2k9p/exec?command=sh&stdout=true "
                                "HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: SPDY/3.1\r\n"
                                "X-Stream-Protocol-Version: v4.channel.k8s.io\r\n%A\r\n";
        QTest::newRow("exec, no header") << exec << QByteArray() << 401;
        QTest::newRow("exec, another token") << exec << QByteArray("Bearer 0123abcd") << 401;
    }

    // Exec and port-forward answers short of switching protocols: a WebSocket handshake is
    // refused as by a server without WebSocket streaming (403, no body: kubectl then retries
    // over SPDY), a plain request is asked to upgrade, and a pod that cannot run anything says
    // why as a Status.
    void streamingRequestsShortOfAnUpgrade_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QByteArray web = "/api/v1/namespaces/default/pods/web-frontend-7d9f8b6c4-x2k9p";
        // This block ends with the blank line that closes the header, so a row only puts its
        // request line in front. The WebSocket block below works the same way.
        const QByteArray spdy = "Connection: Upgrade\r\nUpgrade: SPDY/3.1\r\n"
                                "X-Stream-Protocol-Version: v4.channel.k8s.io\r\n\r\n";
        const QByteArray websocket =
            "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Protocol: v5.channel.k8s.io\r\n\r\n";
        QTest::newRow("exec over WebSocket")
            << "GET " + web + "/exec?command=sh&stdout=true HTTP/1.1\r\n" + websocket << 403
            << QString();
        QTest::newRow("port-forward over WebSocket")
            << "GET " + web + "/portforward?ports=8080 HTTP/1.1\r\n" + websocket << 403
            << QString();
        QTest::newRow("exec without an upgrade")
            << "POST " + web + "/exec?command=sh&stdout=true HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
            << 400 << QStringLiteral("Upgrade request required");
        // A copy is made because replace() changes the array in place and the original is needed
        // by the rows below.
        QTest::newRow("exec with another channel protocol")
            << "POST " + web + "/exec?command=sh&stdout=true HTTP/1.1\r\n" +
                   QByteArray(spdy).replace("v4.channel", "v3.channel")
            << 403
            << QStringLiteral("unable to upgrade connection: protocol negotiation failed: "
                              "the server speaks v4.channel.k8s.io");
        QTest::newRow("exec without a command")
            << "POST " + web + "/exec?stdout=true HTTP/1.1\r\n" + spdy << 400
            << QStringLiteral("you must specify at least 1 command");
        QTest::newRow("exec in a finished pod")
            << "POST /api/v1/namespaces/default/pods/report-28391745-zt6vb/exec?command=sh "
               "HTTP/1.1\r\n" +
                   spdy
            << 400
            << QStringLiteral("cannot exec into a container in a completed pod; current phase "
                              "is Succeeded");
        // The protocol is swapped for the one of port-forward, so the request is right in every
        // other respect and the pod's missing host is what the reply has to name.
        QTest::newRow("port-forward to an unscheduled pod")
            << "POST /api/v1/namespaces/default/pods/image-resizer-pending-8kq2d/portforward "
               "HTTP/1.1\r\n" +
                   QByteArray(spdy).replace("v4.channel.k8s.io", "portforward.k8s.io")
            << 400
            << QStringLiteral("pod image-resizer-pending-8kq2d does not have a host assigned");
        QTest::newRow("exec in a crash-looping container")
            << "POST /api/v1/namespaces/default/pods/checkout-6f5d4c3b2-lm4np/exec?command=sh "
               "HTTP/1.1\r\n" +
                   spdy
            << 400
            << QStringLiteral("unable to upgrade connection: container not found (\"checkout\")");
        QTest::newRow("no such pod")
            << "POST /api/v1/namespaces/default/pods/nobody/exec?command=sh HTTP/1.1\r\n" + spdy
            << 404 << QStringLiteral("pods \"nobody\" not found");
    }
    void streamingRequestsShortOfAnUpgrade() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, message);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        const Reply reply = exchangeRaw(cluster, cluster.authorized(request));
        QCOMPARE(reply.status, status);
        // An empty message in a row means that the body must be empty as well: these refusals
        // carry no Status.
        if (message.isEmpty()) {
            QCOMPARE(reply.body, QByteArray());
            return;
        }
        const QJsonObject object = reply.json();
        QCOMPARE(object.value("kind").toString(), QStringLiteral("Status"));
        QCOMPARE(object.value("message").toString(), message);
        QCOMPARE(object.value("code").toInt(), status);
    }

    void requestsNeedTheToken() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QByteArray header =
            authorization.isEmpty() ? QByteArray() : "Authorization: " + authorization;
        // The marker %T- asks for the token without its last character. It must be handled before
        // the general replacement, which would turn it into the full token plus a hyphen. Three
        // characters are dropped from the header and the shortened token is appended.
        if (header.endsWith("%T-"))
            header = header.chopped(3) + cluster.token().chopped(1);
        header.replace("%T", cluster.token());
        request.replace("%A", header.isEmpty() ? QByteArray() : header + "\r\n");

        // The request goes out as it was built. The exchange() calls below reach the server with a
        // valid token, which would defeat the rows that test a missing or wrong one.
        const Reply reply = exchangeRaw(cluster, request);
        QCOMPARE(reply.status, status);
        if (status == 401) {
            const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
            QCOMPARE(object.value("kind").toString(), QStringLiteral("Status"));
            QCOMPARE(object.value("status").toString(), QStringLiteral("Failure"));
            QCOMPARE(object.value("message").toString(), QStringLiteral("Unauthorized"));
            QCOMPARE(object.value("reason").toString(), QStringLiteral("Unauthorized"));
            QCOMPARE(object.value("code").toInt(), 401);
        }
        // Each row checks all three traces that a wrongly accepted request could leave: a created
        // namespace, a deleted pod and an open log stream. Looking at the status alone would miss
        // a server that acts first and refuses afterwards.
        QCOMPARE(exchange(cluster, get("/api/v1/namespaces/sneaked-in-here")).status, 404);
        QCOMPARE(exchange(cluster, get("/api/v1/namespaces/default/pods/legacy-db-0")).status, 200);
        QCOMPARE(openFollowers(cluster), 0);
    }

    void refusesBadCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("port not a number") << QStringList{"--port", "http"} << 2;
        QTest::newRow("port too big") << QStringList{"--port", "70000"} << 2;
        QTest::newRow("negative pods") << QStringList{"--pods", "-3"} << 2;
        QTest::newRow("stray argument") << QStringList{"extra"} << 2;
        QTest::newRow("no header timeout") << QStringList{"--header-timeout-ms", "0"} << 2;
        // The value is above 2147483647, the largest 32-bit int. It must be refused, since cutting
        // it down to an int would give an unrelated timeout.
        QTest::newRow("idle timeout beyond int")
            << QStringList{"--idle-timeout-ms", "99999999999"} << 2;
        QTest::newRow("no connections") << QStringList{"--max-connections", "0"} << 2;
    }

    void refusesBadCommandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QProcess process;
        process.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE), arguments);
        QVERIFY(process.waitForFinished(30000));
        // A crash also yields some exit code, so the way the process ended is checked first. Code
        // 2 stands for a bad command line, as against the 1 for a port in use, and the empty
        // output shows that the ready line was never printed.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    void stopsCleanlyOnSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stopsCleanlyOnSignal() {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QProcess server;
        server.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
                     {"--port", "0", "--kubeconfig", dir.filePath("kc")});
        QVERIFY(server.waitForStarted(30000));
        QDeadlineTimer deadline(60000);
        // The loop ends with a complete line, at the deadline, or as soon as the server exits, so
        // a failed start does not use up the full minute. The checks after it then tell which case
        // it was.
        while (!server.canReadLine() && !deadline.hasExpired() &&
               server.state() == QProcess::Running)
            server.waitForReadyRead(1000);
        QVERIFY(
            server.readLine().startsWith("Quillmar demo cluster listening on https://127.0.0.1:"));
        QVERIFY(QFile::exists(dir.filePath("kc")));

        // kill() is called directly because QProcess::terminate() can only send SIGTERM, and the
        // SIGINT row needs the other signal.
        QCOMPARE(::kill(pid_t(server.processId()), signal), 0);
        QVERIFY(server.waitForFinished(15000));
        // A process that dies from a signal is reported as CrashExit. NormalExit therefore means
        // that the server caught the signal and left by its own shutdown path.
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        QVERIFY(server.readAllStandardError().contains("stopped"));
    }

    void busyPortIsReported() {
        DemoClusterProcess first;
        QVERIFY2(first.isRunning(), qPrintable(first.errorString()));
        QTemporaryDir dir;
        QProcess second;
        // The second server is sent to the port the first one holds at this moment, so the first
        // must stay alive until the second has exited.
        second.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
                     {"--port", QString::number(first.port()), "--kubeconfig", dir.filePath("kc")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("cannot listen"));
        // The kubeconfig may be written only after listening has succeeded. Otherwise a failed
        // start would leave a file behind, or replace a working one, that points at a server it
        // does not belong to.
        QVERIFY(!QFile::exists(dir.filePath("kc")));
    }
};

// The sockets and processes need an event loop but no display, so the test runs with a core
// application only.
QTEST_GUILESS_MAIN(TestDemoClusterHttp)
#include "tst_demo_cluster_http.moc"
