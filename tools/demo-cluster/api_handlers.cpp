// Discovery, namespaces, secrets, nodes and events (pods are in pod_handlers.cpp).
#include "api_reply.h"
#include "api_server.h"
#include "apps_api.h"
#include "collection_api.h"
#include "request_body.h"
#include "selectors.h"
#include "table_output.h"

#include <array>

namespace {

// A missing parameter and an empty one both come back as an empty string. Query::forName rewrites
// this same parameter, so a single object asked for as a Table passes through here too.
QString fieldSelector(const ApiServer::Query &query) {
    return query.value("fieldSelector").value_or(QString());
}

// Pairs the field paths a selector may name with the getter that yields the text to compare.
// "metadata.name" has to stay in each of these three tables: the Table form of a single get is a
// list filtered by that path. The array size is written out, so a new row needs the count raised
// with it; too small a count doesn't compile, too large a one leaves an empty entry at the end.
constexpr std::array<SelectableField<SecretRecord>, 3> secretFields{{
    {"metadata.name", [](const SecretRecord &r) { return r.name; }},
    {"metadata.namespace", [](const SecretRecord &r) { return r.namespaceName; }},
    {"type", [](const SecretRecord &r) { return r.type; }},
}};

// The getters return text, so the boolean spec.unschedulable is the string "false". It ignores the
// record: as far as a selector can tell, every node here accepts pods.
constexpr std::array<SelectableField<NodeRecord>, 2> nodeFields{{
    {"metadata.name", [](const NodeRecord &r) { return r.name; }},
    {"spec.unschedulable", [](const NodeRecord &) { return QStringLiteral("false"); }},
}};

// Several paths share one source. The namespace of the event and that of its object are both
// namespaceName, so an event counts as living beside the object it is about, and "source" and
// "reportingComponent" both read sourceComponent. kubectl describe finds the events of an object
// through the involvedObject paths.
constexpr std::array<SelectableField<EventRecord>, 12> eventFields{{
    {"metadata.name", [](const EventRecord &r) { return r.name; }},
    {"metadata.namespace", [](const EventRecord &r) { return r.namespaceName; }},
    {"involvedObject.namespace", [](const EventRecord &r) { return r.namespaceName; }},
    {"involvedObject.kind", [](const EventRecord &r) { return r.objectKind; }},
    {"involvedObject.name", [](const EventRecord &r) { return r.objectName; }},
    {"involvedObject.uid", [](const EventRecord &r) { return r.objectUid; }},
    {"involvedObject.apiVersion", [](const EventRecord &) { return QStringLiteral("v1"); }},
    {"involvedObject.fieldPath", [](const EventRecord &r) { return r.fieldPath; }},
    {"reason", [](const EventRecord &r) { return r.reason; }},
    {"type", [](const EventRecord &r) { return r.type; }},
    {"source", [](const EventRecord &r) { return r.sourceComponent; }},
    {"reportingComponent", [](const EventRecord &r) { return r.sourceComponent; }},
}};

} // namespace

// Answers the fixed paths by comparing the whole joined path. ApiServer::handle has dropped empty
// segments by then, so "/api/" and "/api" both arrive as "api". The request method isn't known
// here: handle calls this first and turns a found path into a 405 if the request was no GET, so
// the 404 for an unknown path must keep its status code.
HttpResponse ApiServer::discovery(const QList<QString> &segments) const {
    const QString path = segments.join(QLatin1Char('/'));
    if (path == QLatin1String("version")) {
        return reply::json(
            "{\"major\":\"1\",\"minor\":\"32\",\"gitVersion\":\"v1.32.0\","
            "\"gitCommit\":\"0000000000000000000000000000000000000000\",\"gitTreeState\":\"clean\","
            "\"buildDate\":\"2026-01-01T00:00:00Z\",\"goVersion\":\"go1.23.4\",\"compiler\":\"gc\","
            "\"platform\":\"linux/amd64\"}");
    }
    // The core group has no name, so it is announced as a bare list of versions here, apart from
    // the named groups under /apis.
    if (path == QLatin1String("api")) {
        return reply::json("{\"kind\":\"APIVersions\",\"apiVersion\":\"v1\",\"versions\":[\"v1\"],"
                           "\"serverAddressByClientCIDRs\":[{\"clientCIDR\":\"0.0.0.0/0\","
                           "\"serverAddress\":\"127.0.0.1\"}]}");
    }
    // appsGroup() is a complete JSON object with its own braces, so it can stand in the array as
    // it is. AppsApi::handle reuses the same text for /apis/apps.
    if (path == QLatin1String("apis"))
        return reply::json("{\"kind\":\"APIGroupList\",\"apiVersion\":\"v1\",\"groups\":[" +
                           workload_json::appsGroup() + "]}");
    // Clients learn from this list that "po" means pods and whether a resource lives in a
    // namespace. The verbs follow the routes in ApiServer::handle: nodes and events offer get and
    // list, as any other method on them is answered with 405. A change to those routes belongs
    // here as well.
    if (path == QLatin1String("api/v1")) {
        return reply::json(
            "{\"kind\":\"APIResourceList\",\"apiVersion\":\"v1\",\"groupVersion\":\"v1\","
            "\"resources\":["
            "{\"name\":\"namespaces\",\"singularName\":\"namespace\",\"namespaced\":false,\"kind\":"
            "\"Namespace\","
            "\"verbs\":[\"create\",\"delete\",\"get\",\"list\",\"watch\"],\"shortNames\":[\"ns\"]},"
            "{\"name\":\"nodes\",\"singularName\":\"node\",\"namespaced\":false,\"kind\":"
            "\"Node\",\"verbs\":[\"get\",\"list\"],\"shortNames\":[\"no\"]},"
            "{\"name\":\"events\",\"singularName\":\"event\",\"namespaced\":true,\"kind\":"
            "\"Event\",\"verbs\":[\"get\",\"list\"],\"shortNames\":[\"ev\"]},"
            "{\"name\":\"pods\",\"singularName\":\"pod\",\"namespaced\":true,\"kind\":\"Pod\","
            "\"verbs\":[\"delete\",\"get\",\"list\",\"watch\"],\"shortNames\":[\"po\"],"
            "\"categories\":["
            "\"all\"]},"
            "{\"name\":\"pods/"
            "log\",\"singularName\":\"\",\"namespaced\":true,\"kind\":\"Pod\",\"verbs\":[\"get\"]},"
            "{\"name\":\"secrets\",\"singularName\":\"secret\",\"namespaced\":true,\"kind\":"
            "\"Secret\","
            "\"verbs\":[\"create\",\"delete\",\"get\",\"list\"]}]}");
    }
    if (path == QLatin1String("metrics"))
        return metrics();
    // The three probes share one constant answer and look at no state. They are reached after the
    // token check in handle, so a probe without the token gets 401 instead of "ok".
    if (path == QLatin1String("healthz") || path == QLatin1String("livez") ||
        path == QLatin1String("readyz"))
        return HttpResponse{200, "text/plain; charset=utf-8", "ok"};
    return reply::noSuchPath();
}

// The one gauge tests and curious users read: how many log followers are connected.
HttpResponse ApiServer::metrics() const {
    // Prometheus text format: HELP and TYPE appear once for the metric, and the samples follow,
    // one to a line. The literal ends in a space after the closing brace because the value is
    // appended straight to it.
    QByteArray out =
        "# HELP apiserver_longrunning_requests Gauge of all active long-running apiserver "
        "requests broken out by verb, group, version, resource, scope and component.\n"
        "# TYPE apiserver_longrunning_requests gauge\n"
        "apiserver_longrunning_requests{component=\"apiserver\",group=\"\",resource=\"pods\","
        "scope=\"namespace\",subresource=\"log\",verb=\"GET\",version=\"v1\"} ";
    // With two followers connected the line ends in `version="v1"} 2`. The newline is part of the
    // format: without it the next sample would run into this value.
    out.append(QByteArray::number(m_openFollowers)).append('\n');
    // The pairs hold copies of the counters as they stand now. All entries of the braced list must
    // have the same type, here a string literal's pointer and an int, so a further counter added
    // to the list has to be an int too.
    for (const auto &[resource, count] :
         {std::pair{"pods", m_openPodWatches}, std::pair{"namespaces", m_openNamespaceWatches}}) {
        out.append("apiserver_longrunning_requests{component=\"apiserver\",group=\"\",resource=\"");
        out.append(resource).append(
            "\",scope=\"\",subresource=\"\",verb=\"WATCH\",version=\"v1\"} ");
        out.append(QByteArray::number(count)).append('\n');
    }
    // The apps group gets a single sample with an empty resource label, because
    // AppsApi::collection passes one shared counter for watches of all its kinds.
    out.append(
        "apiserver_longrunning_requests{component=\"apiserver\",group=\"apps\",resource=\"\","
        "scope=\"\",subresource=\"\",verb=\"WATCH\",version=\"v1\"} ");
    out.append(QByteArray::number(m_apps->openWatches())).append('\n');
    return HttpResponse{200, "text/plain; version=0.0.4; charset=utf-8", out};
}

// Namespaces lie in no namespace themselves, hence the std::nullopt. A list is finished when this
// returns, so it takes one reading of the clock, while a watch is given the clock itself.
HttpResponse ApiServer::listNamespaces(const Query &query) const {
    return collection::list<NamespaceRecord>(m_state, std::nullopt, query, m_clock());
}

// A watch goes on after this call has returned, so it needs the clock to take later readings. The
// last argument is the counter that metrics() reports for namespaces, which is why this method
// can't be const like the list.
HttpResponse ApiServer::watchNamespaces(const Query &query) {
    return collection::watch<NamespaceRecord>(m_state, std::nullopt, query, m_clock,
                                              m_openNamespaceWatches);
}

// The lookup comes first even for a Table, so that an unknown name is a 404 and not a Table
// without rows.
HttpResponse ApiServer::getNamespace(const QString &name, const Query &query) const {
    const NamespaceRecord *ns = m_state.findNamespace(name);
    if (!ns)
        return reply::notFound(QStringLiteral("namespaces"), name);
    if (!query.table)
        return reply::json(ns->json);
    // The Table of one namespace is the list narrowed to its name, so both forms share the same
    // rendering.
    return listNamespaces(query.forName(name));
}

// The checks run from the body to the state: decodable, named, well formed, not taken yet. The dry
// run branches off after the last of them, so it is refused for the same reasons as a real create.
HttpResponse ApiServer::createNamespace(const HttpRequest &request, const Query &query) {
    auto decoded = decodeBody(request, QStringLiteral("Namespace"));
    // decodeBody yields either the object or a finished reply. The reply has to be handled before
    // the std::get below, which throws if the variant holds the other type.
    if (auto *error = std::get_if<HttpResponse>(&decoded))
        return *error;
    const DecodedObject &object = std::get<DecodedObject>(decoded);
    if (object.name.isEmpty())
        return name_rules::missingName(QStringLiteral("Namespace"));
    // A namespace name must be a single label: "my-name" passes, "my.name" doesn't. Secrets are
    // held to the wider subdomain rule, which allows dots.
    if (!name_rules::isDnsLabel(object.name)) {
        return name_rules::invalidName(
            QStringLiteral("Namespace"), object.name,
            QStringLiteral("a lowercase RFC 1123 label must consist of lower case alphanumeric "
                           "characters or '-', and must start and end with an alphanumeric "
                           "character"),
            QStringLiteral(" (e.g. 'my-name',  or '123-abc', regex used for validation is "
                           "'[a-z0-9]([-a-z0-9]*[a-z0-9])?')"));
    }
    // The empty third argument leaves it to reply::status to derive the reason from the code 409.
    if (m_state.findNamespace(object.name)) {
        return reply::status(409,
                             QStringLiteral("namespaces \"%1\" already exists").arg(object.name),
                             {}, object.name, QStringLiteral("namespaces"));
    }
    // The preview is a local record that isn't added to m_state, so the name stays free and a GET
    // for it afterwards is still a 404.
    if (query.dryRun) {
        NamespaceRecord preview{
            object.name, QStringLiteral("00000000-0000-0000-0000-000000000000"), m_clock(), {}};
        return reply::json(resource_json::renderNamespace(preview, m_state.resourceVersion()), 201);
    }
    // The record is read back after it was added, so the reply is the stored JSON, the same text a
    // later get returns. The result is dereferenced unchecked and relies on the line above having
    // stored the name.
    m_state.addNamespace(object.name, m_clock());
    return reply::json(m_state.findNamespace(object.name)->json, 201);
}

// A dry run goes through the same lookup and so reports an unknown name too, but answers with the
// stored JSON and leaves the record in place.
HttpResponse ApiServer::deleteNamespace(const QString &name, const Query &query) {
    const NamespaceRecord *ns = m_state.findNamespace(name);
    if (!ns)
        return reply::notFound(QStringLiteral("namespaces"), name);
    if (query.dryRun)
        return reply::json(ns->json);
    // `ns` points to the record being removed, so it must not be read after this call. The reply
    // takes its JSON from what removeNamespace returns.
    return reply::json(m_state.removeNamespace(name)->json);
}

// Without a namespace the secrets of the whole cluster are considered. The selector is applied
// before the output format is chosen, so the Table and the JSON list show the same records at the
// same resource version.
HttpResponse ApiServer::listSecrets(const std::optional<QString> &ns, const Query &query) const {
    const auto selection =
        selectRecords<SecretRecord>(m_state.secrets(ns), fieldSelector(query), secretFields);
    // A selector that can't be applied is the client's mistake and ends in a 400, before the
    // records are looked at.
    if (!selection.error.isEmpty())
        return reply::status(400, selection.error);
    if (query.table)
        return reply::json(table::secrets(selection.records, m_clock(), m_state.resourceVersion()));
    return reply::list("SecretList", selection.records, m_state.resourceVersion());
}

// For a secret "db" asked for as a Table, forName sets the selector to "metadata.name=db" and
// listSecrets, limited to `ns`, returns the one row. A fieldSelector the client sent itself is
// replaced on the way.
HttpResponse ApiServer::getSecret(const QString &ns, const QString &name,
                                  const Query &query) const {
    const SecretRecord *secret = m_state.findSecret(ns, name);
    if (!secret)
        return reply::notFound(QStringLiteral("secrets"), name);
    if (!query.table)
        return reply::json(secret->json);
    return listSecrets(ns, query.forName(name));
}

// Checks the body first, then the state, and splits off the dry run once nothing is left that
// could refuse the request.
HttpResponse ApiServer::createSecret(const QString &ns, const HttpRequest &request,
                                     const Query &query) {
    auto decoded = decodeBody(request, QStringLiteral("Secret"));
    if (auto *error = std::get_if<HttpResponse>(&decoded))
        return *error;
    const DecodedObject &object = std::get<DecodedObject>(decoded);
    // The path decides the namespace and the body may leave it out. A body posted to "shop" that
    // names "shop" or nothing goes on; one that names "test" is refused, so a secret can't land
    // elsewhere than its text says.
    if (!object.namespaceName.isEmpty() && object.namespaceName != ns) {
        return reply::status(
            400, QStringLiteral("the namespace of the provided object does not match the namespace "
                                "sent on the request"));
    }
    if (object.name.isEmpty())
        return name_rules::missingName(QStringLiteral("Secret"));
    if (!name_rules::isDnsSubdomain(object.name)) {
        return name_rules::invalidName(
            QStringLiteral("Secret"), object.name,
            QStringLiteral("a lowercase RFC 1123 subdomain must consist of lower case alphanumeric "
                           "characters, '-' or '.', and must start and end with an alphanumeric "
                           "character"));
    }
    // addSecret must not be reached for an unknown namespace, or the secret would belong to a
    // namespace that no list shows.
    if (!m_state.findNamespace(ns))
        return reply::notFound(QStringLiteral("namespaces"), ns);
    if (m_state.findSecret(ns, object.name)) {
        return reply::status(409, QStringLiteral("secrets \"%1\" already exists").arg(object.name),
                             {}, object.name, QStringLiteral("secrets"));
    }
    SecretRecord secret;
    secret.name = object.name;
    secret.namespaceName = ns;
    // "Opaque" is the type Kubernetes gives a secret that doesn't state one.
    secret.type = object.type.isEmpty() ? QStringLiteral("Opaque") : object.type;
    secret.dataKeys = object.dataKeys;
    secret.created = m_clock();
    // The uid is filled in just for the dry run; a real create hands the record to addSecret
    // without one. The 201 matches that of a real create.
    if (query.dryRun) {
        secret.uid = QStringLiteral("00000000-0000-0000-0000-000000000000");
        return reply::json(resource_json::renderSecret(secret, m_state.resourceVersion()), 201);
    }
    m_state.addSecret(secret);
    // Looked up again because the local `secret` isn't the stored record: the reply has to show
    // what the state now holds.
    return reply::json(m_state.findSecret(ns, object.name)->json, 201);
}

HttpResponse ApiServer::deleteSecret(const QString &ns, const QString &name, const Query &query) {
    const SecretRecord *secret = m_state.findSecret(ns, name);
    if (!secret)
        return reply::notFound(QStringLiteral("secrets"), name);
    if (query.dryRun)
        return reply::json(secret->json);
    // As with namespaces, the pointer from the lookup is not used once the record is removed.
    return reply::json(m_state.removeSecret(ns, name)->json);
}

// Nodes belong to the cluster, so there is no namespace to narrow by, just the selector.
HttpResponse ApiServer::listNodes(const Query &query) const {
    const auto selection =
        selectRecords<NodeRecord>(m_state.nodes(), fieldSelector(query), nodeFields);
    if (!selection.error.isEmpty())
        return reply::status(400, selection.error);
    if (query.table)
        return reply::json(table::nodes(selection.records, m_clock(), m_state.resourceVersion()));
    return reply::list("NodeList", selection.records, m_state.resourceVersion());
}

// The node's JSON goes out as stored; just the Table form takes the detour through listNodes.
HttpResponse ApiServer::getNode(const QString &name, const Query &query) const {
    const NodeRecord *node = m_state.findNode(name);
    if (!node)
        return reply::notFound(QStringLiteral("nodes"), name);
    if (!query.table)
        return reply::json(node->json);
    return listNodes(query.forName(name));
}

// The namespace and the selector work together: with both given, an event must pass each of them
// to be listed.
HttpResponse ApiServer::listEvents(const std::optional<QString> &ns, const Query &query) const {
    const auto selection =
        selectRecords<EventRecord>(m_state.events(ns), fieldSelector(query), eventFields);
    if (!selection.error.isEmpty())
        return reply::status(400, selection.error);
    if (query.table)
        return reply::json(table::events(selection.records, m_clock(), m_state.resourceVersion()));
    return reply::list("EventList", selection.records, m_state.resourceVersion());
}

// An event is found by namespace and name together, and `ns` is passed on to the list so that an
// event of the same name elsewhere stays out of the Table.
HttpResponse ApiServer::getEvent(const QString &ns, const QString &name, const Query &query) const {
    const EventRecord *event = m_state.findEvent(ns, name);
    if (!event)
        return reply::notFound(QStringLiteral("events"), name);
    if (!query.table)
        return reply::json(event->json);
    return listEvents(ns, query.forName(name));
}
