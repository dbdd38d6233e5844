// Exec and port-forward: SPDY/3.1 upgrades of pod subresources.
#include "api_reply.h"
#include "api_server.h"
#include "exec_session.h"
#include "port_forward_session.h"

#include <QDir>

namespace {

// The token must be given in lower case, because only the header's side is lowered. Parts are
// compared whole after trimming, so "keep-alive, Upgrade" contains "upgrade" while "upgrades" does
// not.
bool containsToken(const QByteArray &value, const QByteArray &token) {
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().toLower() == token)
            return true;
    }
    return false;
}

// Every value of a header that may come on several lines, each possibly a list.
QList<QByteArray> headerValues(const HttpRequest &request, const QByteArray &name) {
    QList<QByteArray> out;
    for (const auto &[key, value] : request.headers) {
        // Names are compared byte for byte, so the caller must pass the spelling that
        // request.headers holds.
        if (key != name)
            continue;
        for (const QByteArray &part : value.split(','))
            out.append(part.trimmed());
    }
    return out;
}

// Every value of `key` in a form-encoded query ('+' is a space), in order.
QStringList queryValues(const QByteArray &query, const QByteArray &key) {
    QStringList out;
    for (const QByteArray &item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        // Plus signs become spaces before the percent-decoding; the other way round, an encoded
        // plus would turn into a space too. "command=echo&command=a%2Bb+c" gives "echo" and "a+b
        // c". The copy is there because replace() changes the array it is called on.
        if (QByteArray::fromPercentEncoding(QByteArray(name).replace('+', ' ')) != key)
            continue;
        // A key without "=" still counts as given, with an empty value, so callers have to test
        // for emptiness as well as absence.
        QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        out.append(QString::fromUtf8(QByteArray::fromPercentEncoding(value.replace('+', ' '))));
    }
    return out;
}

} // namespace

// Shared gate of podExec and podPortForward: nullopt means the upgrade may go ahead, and only then
// is `protocol` set. The checks run from the WebSocket answer through the pod's state to the SPDY
// headers and the subprotocol, and the first that fails decides the reply.
std::optional<HttpResponse> ApiServer::refuseStreaming(const PodRecord &pod,
                                                       const HttpRequest &request,
                                                       const QByteArray &wanted,
                                                       QByteArray &protocol) const {
    // kubectl 1.30 and later ask for a WebSocket first. An API server without WebSocket
    // streaming answers the handshake 403 with an empty body (a failed subprotocol
    // handshake), which kubectl reads as an upgrade failure and retries over SPDY.
    if (containsToken(request.header("upgrade"), "websocket")) {
        HttpResponse refused;
        refused.status = 403;
        refused.contentType = "text/plain; charset=utf-8";
        return refused;
    }
    if (pod.nodeName.isEmpty())
        return reply::status(400,
                             QStringLiteral("pod %1 does not have a host assigned").arg(pod.name));
    // `wanted` also tells the two callers apart here, to choose the wording of the message.
    if (pod.phase == QLatin1String("Succeeded") || pod.phase == QLatin1String("Failed"))
        return reply::status(400, QStringLiteral("cannot %1 a container in a completed pod; "
                                                 "current phase is %2")
                                      .arg(wanted == "portforward.k8s.io"
                                               ? QStringLiteral("port-forward to")
                                               : QStringLiteral("exec into"),
                                           pod.phase));
    if (!containsToken(request.header("connection"), "upgrade") ||
        !containsToken(request.header("upgrade"), "spdy/3.1"))
        return reply::status(400, QStringLiteral("Upgrade request required"),
                             QStringLiteral("BadRequest"));
    // The client may offer several protocols, but just the one wanted is accepted, matched
    // exactly. An offer of "v4.channel.k8s.io, v3.channel.k8s.io" settles on v4 for exec; an offer
    // of v3 alone ends in the 403 below.
    for (const QByteArray &offered : headerValues(request, "x-stream-protocol-version")) {
        if (offered == wanted) {
            protocol = wanted;
            return std::nullopt;
        }
    }
    return reply::status(403, QStringLiteral("unable to upgrade connection: protocol "
                                             "negotiation failed: the server speaks %1")
                                  .arg(QString::fromLatin1(wanted)));
}

// Checks the pod, the command and the container before refuseStreaming(), so a bad container name
// is answered 400 even to a WebSocket handshake. The session is created last, when no refusal can
// follow, so no early return has one to clean up.
HttpResponse ApiServer::podExec(const QString &ns, const QString &name, const HttpRequest &request,
                                const Query &query) {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    const QStringList command = queryValues(request.query, "command");
    // The first value is the program to run and may not be empty; later empty values are kept as
    // arguments.
    if (command.isEmpty() || command.first().isEmpty())
        return reply::status(400, QStringLiteral("you must specify at least 1 command"));
    // value(0) yields an empty string when the parameter is absent, so a missing and an empty
    // container name are treated alike: the sole container is used, and a pod with several, or
    // with none, gets the 400.
    QString container = queryValues(request.query, "container").value(0);
    if (container.isEmpty()) {
        if (pod->containers.size() != 1) {
            QStringList names;
            for (const ContainerRecord &c : pod->containers)
                names.append(c.name);
            return reply::status(400, QStringLiteral("a container name must be specified for pod "
                                                     "%1, choose one of: [%2]")
                                          .arg(name, names.join(QLatin1Char(' '))));
        }
        container = pod->containers.first().name;
    }
    const ContainerRecord *found = nullptr;
    for (const ContainerRecord &c : pod->containers) {
        if (c.name == container)
            found = &c;
    }
    if (!found)
        return reply::status(
            400, QStringLiteral("container %1 is not valid for pod %2").arg(container, name));
    QByteArray protocol;
    if (auto refused = refuseStreaming(*pod, request, "v4.channel.k8s.io", protocol))
        return *refused;
    // The container exists in the pod but is still waiting or has already terminated, so there is
    // nothing to run the command in.
    if (!found->waitingReason.isEmpty() || found->terminated)
        return reply::status(400, QStringLiteral("unable to upgrade connection: container not "
                                                 "found (\"%1\")")
                                      .arg(container));
    if (m_scratchRoot.isEmpty())
        return reply::status(503, QStringLiteral("exec is not available"));
    // Namespace and pod names are DNS labels (checked when they were made): safe as paths.
    const QString dir = QDir(m_scratchRoot).filePath(ns + QLatin1Char('/') + name);
    // mkpath() also succeeds when the directory is already there, so later execs in the same pod
    // share one directory and see the files left by earlier ones.
    if (!QDir().mkpath(dir))
        return reply::status(500, QStringLiteral("cannot make the pod's directory"));

    // The default applies only when the parameter is absent. A value other than "true" or "1"
    // turns the flag off, so "stdout=yes" disables stdout although it defaults to on.
    auto flag = [&query](const char *key, bool byDefault) {
        const auto value = query.value(key);
        return value ? (*value == QLatin1String("true") || *value == QLatin1String("1"))
                     : byDefault;
    };
    ExecSession::Options options;
    options.command = command;
    options.container = container;
    options.workingDirectory = dir;
    options.stdinWanted = flag("stdin", false);
    options.stdoutWanted = flag("stdout", true);
    options.stderrWanted = flag("stderr", true);
    options.tty = flag("tty", false);
    options.hasShell = found->hasShell;
    options.environment = {
        QStringLiteral("PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"),
        QStringLiteral("HOME=") + dir, QStringLiteral("HOSTNAME=") + name,
        QStringLiteral("POD_NAME=") + name, QStringLiteral("LOG_LEVEL=info")};
    if (options.tty)
        options.environment.append(QStringLiteral("TERM=xterm"));

    HttpResponse upgraded;
    upgraded.status = 101;
    // The 101 reply names the subprotocol that refuseStreaming() settled on, so the client knows
    // which one the streams follow.
    upgraded.headers = {{"Connection", "Upgrade"},
                        {"Upgrade", "SPDY/3.1"},
                        {"X-Stream-Protocol-Version", protocol}};
    upgraded.stream = new ExecSession(std::move(options));
    return upgraded;
}

// Unlike podExec, this goes ahead when no container is running: the upgrade succeeds and the
// session gets an empty port list.
HttpResponse ApiServer::podPortForward(const QString &ns, const QString &name,
                                       const HttpRequest &request) {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    QByteArray protocol;
    if (auto refused = refuseStreaming(*pod, request, "portforward.k8s.io", protocol))
        return *refused;
    // Every container declares its "http" port 8080 (resource_json.cpp); none is served while
    // no container runs.
    QList<int> ports;
    for (const ContainerRecord &c : pod->containers) {
        // The contains() test keeps the port single: two running containers still give one 8080
        // entry.
        if (c.waitingReason.isEmpty() && !c.terminated && !ports.contains(8080))
            ports.append(8080);
    }
    HttpResponse upgraded;
    upgraded.status = 101;
    upgraded.headers = {{"Connection", "Upgrade"},
                        {"Upgrade", "SPDY/3.1"},
                        {"X-Stream-Protocol-Version", protocol}};
    upgraded.stream = new PortForwardSession(pod->name, pod->uid, ports);
    return upgraded;
}
