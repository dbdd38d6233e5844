/*
 * Turns one HTTP request into a call of one handler. handle checks the bearer token, splits the
 * path into decoded segments, reads the query into a Query and then chooses by the number of
 * segments, their text and the method. Paths under /apis go to podMetrics or AppsApi, short ones
 * to discovery, and the rest to the handlers for core resources. Unknown paths end in 404, known
 * ones with an unsuitable method in 405. Handlers get the Query by reference, and forName makes a
 * narrowed copy when a single object is to be answered as a list or watch.
 */
#include "api_server.h"

#include "api_reply.h"
#include "apps_api.h"
#include "collection_api.h"

// Tells a missing parameter (nullopt) from an empty one, which "?dryRun=" relies on. The value
// comes back percent-decoded: "metadata.name%3Dweb" reads as "metadata.name=web".
std::optional<QString> ApiServer::Query::value(const char *key) const {
    const QString k = QString::fromLatin1(key);
    if (!items.hasQueryItem(k))
        return std::nullopt;
    return items.queryItemValue(k, QUrl::FullyDecoded);
}

// Works on a copy, so the caller's query stays as it was. Other parameters and the table and
// dryRun flags carry over.
ApiServer::Query ApiServer::Query::forName(const QString &name) const {
    Query one = *this;
    // The old selector has to go first: value() reads the first item of a key, so an appended one
    // would be ignored.
    one.items.removeAllQueryItems(QStringLiteral("fieldSelector"));
    one.items.addQueryItem(QStringLiteral("fieldSelector"),
                           QStringLiteral("metadata.name=") + name);
    return one;
}

// m_apps is built from the member m_clock, as the parameter has been moved from by then. That
// works because m_clock is declared before m_apps in the class, and members are initialized in
// that order.
ApiServer::ApiServer(ClusterState &state, Clock clock, QByteArray token)
    : m_state(state), m_clock(std::move(clock)), m_token(std::move(token)),
      m_apps(std::make_unique<AppsApi>(state, m_clock)) {}

// Defined here, where AppsApi is a complete type: the header just declares it, and the unique_ptr
// needs the full class to delete it.
ApiServer::~ApiServer() = default;

// "Authorization: Bearer <token>", the scheme in any case, as the API server reads it. The
// comparison takes the same time wherever the first difference is.
bool ApiServer::isAuthorized(const HttpRequest &request) const {
    const QList<QByteArray> parts = request.header("authorization").split(' ');
    // An empty m_token refuses everyone. Without that test "Bearer " with nothing after it would
    // split into two parts and match.
    if (parts.size() < 2 || parts[0].toLower() != "bearer" || m_token.isEmpty())
        return false;
    const QByteArray &given = parts[1];
    // A different length counts as a difference from the start. With the token "abc" and "abcd"
    // given, the loop sees three equal bytes and this 1 alone refuses the request.
    unsigned char difference = given.size() == m_token.size() ? 0 : 1;
    for (qsizetype i = 0; i < m_token.size(); ++i)
        difference |= static_cast<unsigned char>(m_token[i] ^ (i < given.size() ? given[i] : 0));
    return difference == 0;
}

HttpResponse ApiServer::handle(const HttpRequest &request) {
    if (!isAuthorized(request))
        return reply::status(401, QStringLiteral("Unauthorized"));

    // The path is split before it is percent-decoded, so an encoded "%2F" stays inside its segment
    // and doesn't make a new one.
    QList<QString> segments;
    for (const QByteArray &part : request.path.split('/')) {
        if (!part.isEmpty())
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
    }
    Query query;
    query.items.setQuery(QString::fromUtf8(request.query));
    query.table = request.header("accept").contains("as=Table");
    // Presence is enough, whatever the value.
    query.dryRun = query.value("dryRun").has_value();

    const QByteArray &method = request.method;
    const bool get = method == "GET";

    // The old form /api/v1/watch/... is the same as ?watch=true.
    bool watch = collection::isTrue(query.value("watch"));
    if (segments.size() > 3 && segments[0] == QLatin1String("api") &&
        segments[1] == QLatin1String("v1") && segments[2] == QLatin1String("watch")) {
        // Must happen before `n` and the references into `segments` are taken below, as those
        // expect the list to stay unchanged.
        segments.removeAt(2);
        watch = true;
    }

    const qsizetype n = segments.size();
    // The metrics group first: every other /apis path is the apps group's (or its 404).
    if (n >= 3 && segments[0] == QLatin1String("apis") &&
        segments[1] == QLatin1String("metrics.k8s.io") && segments[2] == QLatin1String("v1beta1"))
        return podMetrics(segments, get);
    if (n >= 2 && segments[0] == QLatin1String("apis"))
        return m_apps->handle(request, segments, query, watch);
    // The length test comes first so that segments[1] and, further down, segments[2] exist.
    if (n <= 2 || segments[0] != QLatin1String("api") || segments[1] != QLatin1String("v1")) {
        HttpResponse found = discovery(segments);
        // The 404 goes before the 405: a POST to /version is a 405, a POST to an unknown path a
        // 404.
        return get || found.status == 404 ? found : reply::methodNotAllowed();
    }

    // /api/v1/...
    const QString &resource = segments[2];
    // Only pods and namespaces can be watched.
    const bool watchable = resource == QLatin1String("pods") ||
                           (n > 4 && segments[4] == QLatin1String("pods") && n <= 6) ||
                           (resource == QLatin1String("namespaces") && n <= 4);
    // Refused here so that the handlers below needn't look at `watch` for secrets, events, nodes
    // or a pod's log.
    if (watch && get && !watchable)
        return reply::methodNotAllowed();
    if (n == 3 && resource == QLatin1String("pods")) {
        if (!get)
            return reply::methodNotAllowed();
        return watch ? watchPods(std::nullopt, query) : listPods(std::nullopt, query);
    }
    if (n == 3 && resource == QLatin1String("secrets"))
        return get ? listSecrets(std::nullopt, query) : reply::methodNotAllowed();
    if (n == 3 && resource == QLatin1String("events"))
        return get ? listEvents(std::nullopt, query) : reply::methodNotAllowed();
    if (resource == QLatin1String("nodes") && n <= 4) {
        if (!get)
            return reply::methodNotAllowed();
        return n == 3 ? listNodes(query) : getNode(segments[3], query);
    }
    if (resource != QLatin1String("namespaces"))
        return reply::noSuchPath();
    if (n == 3) {
        if (get)
            return watch ? watchNamespaces(query) : listNamespaces(query);
        if (method == "POST")
            return createNamespace(request, query);
        return reply::methodNotAllowed();
    }
    const QString &ns = segments[3];
    if (n == 4) {
        // Watching one namespace is the collection watch with a name selector; no lookup is made
        // first, so an unknown name isn't a 404 here.
        if (get && watch)
            return watchNamespaces(query.forName(ns));
        if (get)
            return getNamespace(ns, query);
        if (method == "DELETE")
            return deleteNamespace(ns, query);
        return reply::methodNotAllowed();
    }
    const QString &kind = segments[4];
    if (kind == QLatin1String("events") && n <= 6) {
        if (!get)
            return reply::methodNotAllowed();
        return n == 5 ? listEvents(ns, query) : getEvent(ns, segments[5], query);
    }
    if (kind == QLatin1String("pods")) {
        if (n == 5) {
            if (!get)
                return reply::methodNotAllowed();
            return watch ? watchPods(ns, query) : listPods(ns, query);
        }
        if (n == 6) {
            if (get && watch)
                return watchPods(ns, query.forName(segments[5]));
            if (get)
                return getPod(ns, segments[5], query);
            if (method == "DELETE")
                return deletePod(ns, segments[5], query);
            return reply::methodNotAllowed();
        }
        if (n == 7 && segments[6] == QLatin1String("log"))
            return get ? podLog(ns, segments[5], query) : reply::methodNotAllowed();
        // Clients open these streams with either GET or POST, so both methods are let through.
        if (n == 7 && segments[6] == QLatin1String("exec"))
            return get || method == "POST" ? podExec(ns, segments[5], request, query)
                                           : reply::methodNotAllowed();
        if (n == 7 && segments[6] == QLatin1String("portforward"))
            return get || method == "POST" ? podPortForward(ns, segments[5], request)
                                           : reply::methodNotAllowed();
    } else if (kind == QLatin1String("secrets")) {
        if (n == 5) {
            if (get)
                return listSecrets(ns, query);
            if (method == "POST")
                return createSecret(ns, request, query);
            return reply::methodNotAllowed();
        }
        if (n == 6) {
            if (get)
                return getSecret(ns, segments[5], query);
            if (method == "DELETE")
                return deleteSecret(ns, segments[5], query);
            return reply::methodNotAllowed();
        }
    }
    // Reached by resources and subresources that no branch above returned for.
    return reply::noSuchPath();
}
