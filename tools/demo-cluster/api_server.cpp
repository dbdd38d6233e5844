#include "api_server.h"

#include "json_writer.h"
#include "log_generator.h"
#include "protobuf_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

using json::appendString;

namespace {

constexpr QByteArrayView protobufMagic("k8s\0", 4);

HttpResponse jsonResponse(QByteArray body, int code = 200) {
    return HttpResponse{code, "application/json", std::move(body)};
}

// A "<kind>List" of records whose JSON was rendered once when they were stored.
template <typename Record>
HttpResponse jsonList(const char *kind, const QList<const Record *> &records,
                      qint64 resourceVersion) {
    qsizetype size = 200;
    for (const Record *record : records)
        size += record->json.size() + 1;
    QByteArray out;
    out.reserve(size);
    out.append("{\"kind\":\"").append(kind);
    out.append("\",\"apiVersion\":\"v1\",\"metadata\":{\"resourceVersion\":\"");
    out.append(QByteArray::number(resourceVersion)).append("\"},\"items\":[");
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i)
            out.append(',');
        out.append(records[i]->json);
    }
    out.append("]}");
    return jsonResponse(out);
}

QString reasonFor(int code) {
    switch (code) {
    case 404:
        return QStringLiteral("NotFound");
    case 405:
        return QStringLiteral("MethodNotAllowed");
    case 409:
        return QStringLiteral("AlreadyExists");
    case 413:
        return QStringLiteral("RequestEntityTooLarge");
    case 415:
        return QStringLiteral("UnsupportedMediaType");
    case 422:
        return QStringLiteral("Invalid");
    case 500:
        return QStringLiteral("InternalError");
    default:
        return QStringLiteral("BadRequest");
    }
}

// One term of a field or label selector.
struct Requirement {
    enum class Op { Equals, NotEquals, Exists, NotExists };
    QString key;
    Op op = Op::Equals;
    QString value;

    [[nodiscard]] bool matches(const std::optional<QString> &actual) const {
        switch (op) {
        case Op::Equals:
            return actual && *actual == value;
        case Op::NotEquals:
            return !actual || *actual != value;
        case Op::Exists:
            return actual.has_value();
        case Op::NotExists:
            return !actual.has_value();
        }
        return false;
    }
};

// "a=b,c!=d,e,!f"; nullopt for syntax we do not support (set-based selectors).
std::optional<QList<Requirement>> parseSelector(const QString &text, bool allowExistence) {
    QList<Requirement> out;
    for (const QString &rawTerm : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString term = rawTerm.trimmed();
        Requirement r;
        qsizetype at;
        if ((at = term.indexOf(QLatin1String("!="))) > 0) {
            r.op = Requirement::Op::NotEquals;
            r.key = term.left(at).trimmed();
            r.value = term.mid(at + 2).trimmed();
        } else if ((at = term.indexOf(QLatin1String("=="))) > 0) {
            r.key = term.left(at).trimmed();
            r.value = term.mid(at + 2).trimmed();
        } else if ((at = term.indexOf(QLatin1Char('='))) > 0) {
            r.key = term.left(at).trimmed();
            r.value = term.mid(at + 1).trimmed();
        } else if (allowExistence && term.startsWith(QLatin1Char('!'))) {
            r.op = Requirement::Op::NotExists;
            r.key = term.mid(1).trimmed();
        } else if (allowExistence) {
            r.op = Requirement::Op::Exists;
            r.key = term;
        } else {
            return std::nullopt;
        }
        if (r.key.isEmpty() || r.key.contains(QLatin1Char(' ')) ||
            r.value.contains(QLatin1Char(' ')))
            return std::nullopt;
        out.append(r);
    }
    return out;
}

bool isDnsLabel(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[a-z0-9]([-a-z0-9]*[a-z0-9])?$"));
    return name.size() <= 63 && re.match(name).hasMatch();
}

bool isDnsSubdomain(const QString &name) {
    static const QRegularExpression re(
        QStringLiteral("^[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*$"));
    return name.size() <= 253 && re.match(name).hasMatch();
}

// 422 for a create without a name, as the API server words it.
HttpResponse missingName(const QString &kind) {
    return ApiServer::status(
        422,
        QStringLiteral("%1 \"\" is invalid: metadata.name: Required value: name or generateName "
                       "is required")
            .arg(kind),
        {}, {}, kind);
}

// 422 for a name that breaks its DNS rule; `example` follows the rule in the message only.
HttpResponse invalidName(const QString &kind, const QString &name, const QString &rule,
                         const QString &example = {}) {
    const QString cause = QStringLiteral("Invalid value: \"%1\": %2").arg(name, rule);
    return ApiServer::status(
        422,
        QStringLiteral("%1 \"%2\" is invalid: metadata.name: %3%4").arg(kind, name, cause, example),
        {}, name, kind, QStringLiteral("metadata.name"), cause);
}

// What a create request carries, from either encoding.
struct DecodedObject {
    QString apiVersion;
    QString kind;
    QString name;
    QString generateName;
    QString namespaceName;
    QString type;
    QStringList dataKeys;
};

QString text(QByteArrayView bytes) {
    return QString::fromUtf8(bytes.data(), bytes.size());
}

std::optional<DecodedObject> decodeProtobuf(QByteArrayView body) {
    const auto unknown = protobuf::parseMessage(body.sliced(protobufMagic.size()));
    if (!unknown)
        return std::nullopt;
    DecodedObject out;
    if (const auto typeMeta = protobuf::lastBytes(*unknown, 1)) {
        const auto fields = protobuf::parseMessage(*typeMeta);
        if (!fields)
            return std::nullopt;
        out.apiVersion = text(protobuf::lastBytes(*fields, 1).value_or(QByteArrayView()));
        out.kind = text(protobuf::lastBytes(*fields, 2).value_or(QByteArrayView()));
    }
    const auto raw = protobuf::lastBytes(*unknown, 2);
    if (!raw)
        return std::nullopt;
    const auto object = protobuf::parseMessage(*raw);
    if (!object)
        return std::nullopt;
    if (const auto meta = protobuf::lastBytes(*object, 1)) {
        const auto fields = protobuf::parseMessage(*meta);
        if (!fields)
            return std::nullopt;
        out.name = text(protobuf::lastBytes(*fields, 1).value_or(QByteArrayView()));
        out.generateName = text(protobuf::lastBytes(*fields, 2).value_or(QByteArrayView()));
        out.namespaceName = text(protobuf::lastBytes(*fields, 3).value_or(QByteArrayView()));
    }
    if (out.kind == QLatin1String("Secret")) {
        out.type = text(protobuf::lastBytes(*object, 3).value_or(QByteArrayView()));
        // data (2) and stringData (4) are maps: repeated entries {1: key, 2: value}. Only the
        // keys are read; the values are never looked at.
        for (const protobuf::Field &field : *object) {
            if ((field.number != 2 && field.number != 4) ||
                field.type != protobuf::WireType::LengthDelimited)
                continue;
            const auto entry = protobuf::parseMessage(field.bytes);
            if (!entry)
                return std::nullopt;
            const QString key = text(protobuf::lastBytes(*entry, 1).value_or(QByteArrayView()));
            if (!out.dataKeys.contains(key))
                out.dataKeys.append(key);
        }
    }
    return out;
}

std::optional<DecodedObject> decodeJson(const QByteArray &body, QString &error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                             : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonObject meta = object.value(QLatin1String("metadata")).toObject();
    DecodedObject out;
    out.apiVersion = object.value(QLatin1String("apiVersion")).toString();
    out.kind = object.value(QLatin1String("kind")).toString();
    out.name = meta.value(QLatin1String("name")).toString();
    out.generateName = meta.value(QLatin1String("generateName")).toString();
    out.namespaceName = meta.value(QLatin1String("namespace")).toString();
    out.type = object.value(QLatin1String("type")).toString();
    for (const char *field : {"data", "stringData"}) {
        const QJsonObject data = object.value(QLatin1String(field)).toObject();
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (!out.dataKeys.contains(it.key()))
                out.dataKeys.append(it.key());
        }
    }
    return out;
}

std::variant<DecodedObject, HttpResponse> decodeBody(const HttpRequest &request,
                                                     const QString &expectedKind) {
    const QByteArray contentType = request.header("content-type").toLower();
    const bool protobufType = contentType.startsWith("application/vnd.kubernetes.protobuf");
    std::optional<DecodedObject> decoded;
    if (protobufType || request.body.startsWith(protobufMagic)) {
        if (!request.body.startsWith(protobufMagic))
            return ApiServer::status(
                400,
                QStringLiteral("the body is not a Kubernetes protobuf object (missing header)"));
        decoded = decodeProtobuf(request.body);
        if (!decoded)
            return ApiServer::status(
                400, QStringLiteral("the body is not a well-formed protobuf object"));
    } else if (contentType.isEmpty() || contentType.startsWith("application/json") ||
               contentType.startsWith("*/*")) {
        QString error;
        decoded = decodeJson(request.body, error);
        if (!decoded)
            return ApiServer::status(
                400, QStringLiteral("couldn't get version/kind; json parse error: %1").arg(error));
    } else {
        return ApiServer::status(
            415, QStringLiteral("the body of the request was in an unknown format - "
                                "accepted media types include: application/json, "
                                "application/vnd.kubernetes.protobuf"));
    }
    if (!decoded->kind.isEmpty() && decoded->kind != expectedKind)
        return ApiServer::status(
            400, QStringLiteral("the kind in the data (%1) does not match the expected "
                                "kind (%2)")
                     .arg(decoded->kind, expectedKind));
    if (!decoded->apiVersion.isEmpty() && decoded->apiVersion != QLatin1String("v1"))
        return ApiServer::status(
            400, QStringLiteral("the API version in the data (%1) does not match the "
                                "expected API version (v1)")
                     .arg(decoded->apiVersion));
    return *decoded;
}

// Table columns as the real API describes them; kubectl prints whatever it is given.
struct Column {
    const char *name;
    const char *type;
    int priority;
    const char *format = "";
};

void appendTableHead(QByteArray &out, std::initializer_list<Column> columns,
                     qint64 resourceVersion) {
    out.append("{\"kind\":\"Table\",\"apiVersion\":\"meta.k8s.io/"
               "v1\",\"metadata\":{\"resourceVersion\":\"");
    out.append(QByteArray::number(resourceVersion)).append("\"},\"columnDefinitions\":[");
    bool first = true;
    for (const Column &c : columns) {
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"name\":\"").append(c.name).append("\",\"type\":\"").append(c.type);
        out.append("\",\"format\":\"")
            .append(c.format)
            .append("\",\"description\":\"\",\"priority\":");
        out.append(QByteArray::number(c.priority)).append('}');
    }
    out.append("],\"rows\":[");
}

void appendRowObject(QByteArray &out, const QString &name, const QString &ns, const QString &uid,
                     const QDateTime &created, const QMap<QString, QString> &labels = {}) {
    out.append("],\"object\":{\"kind\":\"PartialObjectMetadata\",\"apiVersion\":\"meta.k8s.io/v1\","
               "\"metadata\":{\"name\":");
    appendString(out, name);
    if (!ns.isEmpty()) {
        out.append(",\"namespace\":");
        appendString(out, ns);
    }
    out.append(",\"uid\":");
    appendString(out, uid);
    out.append(",\"creationTimestamp\":");
    appendString(out, json::timestamp(created));
    if (!labels.isEmpty()) {
        // kubectl --show-labels and -L read them from here.
        out.append(",\"labels\":{");
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            if (it != labels.cbegin())
                out.append(',');
            appendString(out, it.key());
            out.append(':');
            appendString(out, it.value());
        }
        out.append('}');
    }
    out.append("}}}");
}

} // namespace

// Parsed query string plus what every handler wants to know about it.
struct ApiServer::Query {
    QUrlQuery items;
    bool table = false;
    bool dryRun = false;

    [[nodiscard]] std::optional<QString> value(const char *key) const {
        const QString k = QString::fromLatin1(key);
        if (!items.hasQueryItem(k))
            return std::nullopt;
        return items.queryItemValue(k, QUrl::FullyDecoded);
    }
};

ApiServer::ApiServer(ClusterState &state, Clock clock)
    : m_state(state), m_clock(std::move(clock)) {}

HttpResponse ApiServer::status(int code, const QString &message, const QString &reason,
                               const QString &name, const QString &kind, const QString &causeField,
                               const QString &causeMessage) {
    QByteArray out;
    out.append("{\"kind\":\"Status\",\"apiVersion\":\"v1\",\"metadata\":{},\"status\":\"Failure\","
               "\"message\":");
    appendString(out, message);
    out.append(",\"reason\":");
    appendString(out, reason.isEmpty() ? reasonFor(code) : reason);
    if (!name.isEmpty() || !kind.isEmpty()) {
        out.append(",\"details\":{\"name\":");
        appendString(out, name);
        out.append(",\"kind\":");
        appendString(out, kind);
        if (!causeField.isEmpty()) {
            // kubectl prints "The Kind "x" is invalid: <field>: <message>" from the causes.
            out.append(",\"causes\":[{\"reason\":\"FieldValueInvalid\",\"message\":");
            appendString(out, causeMessage);
            out.append(",\"field\":");
            appendString(out, causeField);
            out.append("}]");
        }
        out.append('}');
    }
    out.append(",\"code\":").append(QByteArray::number(code)).append('}');
    return jsonResponse(out, code);
}

HttpResponse ApiServer::handle(const HttpRequest &request) {
    QList<QString> segments;
    for (const QByteArray &part : request.path.split('/')) {
        if (!part.isEmpty())
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
    }
    Query query;
    query.items.setQuery(QString::fromUtf8(request.query));
    query.table = request.header("accept").contains("as=Table");
    query.dryRun = query.value("dryRun").has_value();

    const QByteArray &method = request.method;
    const bool get = method == "GET";
    auto notAllowed = [] {
        return status(
            405, QStringLiteral("the server does not allow this method on the requested resource"));
    };

    if (get && query.value("watch").value_or(QString()) == QLatin1String("true"))
        return status(405, QStringLiteral("watch is not supported by the Quillmar demo cluster"));

    const qsizetype n = segments.size();
    if (n <= 2 || segments[0] != QLatin1String("api") || segments[1] != QLatin1String("v1")) {
        HttpResponse found = discovery(segments);
        return get || found.status == 404 ? found : notAllowed();
    }

    // /api/v1/...
    const QString &resource = segments[2];
    if (n == 3 && resource == QLatin1String("pods"))
        return get ? listPods(std::nullopt, query) : notAllowed();
    if (n == 3 && resource == QLatin1String("secrets"))
        return get ? listSecrets(std::nullopt, query) : notAllowed();
    if (n == 3 && resource == QLatin1String("events"))
        return get ? listEvents(std::nullopt, query) : notAllowed();
    if (resource == QLatin1String("nodes") && n <= 4) {
        if (!get)
            return notAllowed();
        return n == 3 ? listNodes(query) : getNode(segments[3], query);
    }
    if (resource != QLatin1String("namespaces"))
        return status(404, QStringLiteral("the server could not find the requested resource"));
    if (n == 3) {
        if (get)
            return listNamespaces(query);
        if (method == "POST")
            return createNamespace(request, query);
        return notAllowed();
    }
    const QString &ns = segments[3];
    if (n == 4) {
        if (get)
            return getNamespace(ns, query);
        if (method == "DELETE")
            return deleteNamespace(ns, query);
        return notAllowed();
    }
    const QString &kind = segments[4];
    if (kind == QLatin1String("events") && n <= 6) {
        if (!get)
            return notAllowed();
        return n == 5 ? listEvents(ns, query) : getEvent(ns, segments[5], query);
    }
    if (kind == QLatin1String("pods")) {
        if (n == 5)
            return get ? listPods(ns, query) : notAllowed();
        if (n == 6) {
            if (get)
                return getPod(ns, segments[5], query);
            if (method == "DELETE")
                return deletePod(ns, segments[5], query);
            return notAllowed();
        }
        if (n == 7 && segments[6] == QLatin1String("log"))
            return get ? podLog(ns, segments[5], query) : notAllowed();
    } else if (kind == QLatin1String("secrets")) {
        if (n == 5) {
            if (get)
                return listSecrets(ns, query);
            if (method == "POST")
                return createSecret(ns, request, query);
            return notAllowed();
        }
        if (n == 6) {
            if (get)
                return getSecret(ns, segments[5], query);
            if (method == "DELETE")
                return deleteSecret(ns, segments[5], query);
            return notAllowed();
        }
    }
    return status(404, QStringLiteral("the server could not find the requested resource"));
}

HttpResponse ApiServer::discovery(const QList<QString> &segments) const {
    const QString path = segments.join(QLatin1Char('/'));
    if (path == QLatin1String("version")) {
        return jsonResponse(
            "{\"major\":\"1\",\"minor\":\"32\",\"gitVersion\":\"v1.32.0\","
            "\"gitCommit\":\"0000000000000000000000000000000000000000\",\"gitTreeState\":\"clean\","
            "\"buildDate\":\"2026-01-01T00:00:00Z\",\"goVersion\":\"go1.23.4\",\"compiler\":\"gc\","
            "\"platform\":\"linux/amd64\"}");
    }
    if (path == QLatin1String("api")) {
        return jsonResponse("{\"kind\":\"APIVersions\",\"apiVersion\":\"v1\",\"versions\":[\"v1\"],"
                            "\"serverAddressByClientCIDRs\":[{\"clientCIDR\":\"0.0.0.0/0\","
                            "\"serverAddress\":\"127.0.0.1\"}]}");
    }
    if (path == QLatin1String("apis"))
        return jsonResponse("{\"kind\":\"APIGroupList\",\"apiVersion\":\"v1\",\"groups\":[]}");
    if (path == QLatin1String("api/v1")) {
        return jsonResponse(
            "{\"kind\":\"APIResourceList\",\"apiVersion\":\"v1\",\"groupVersion\":\"v1\","
            "\"resources\":["
            "{\"name\":\"namespaces\",\"singularName\":\"namespace\",\"namespaced\":false,\"kind\":"
            "\"Namespace\","
            "\"verbs\":[\"create\",\"delete\",\"get\",\"list\"],\"shortNames\":[\"ns\"]},"
            "{\"name\":\"nodes\",\"singularName\":\"node\",\"namespaced\":false,\"kind\":"
            "\"Node\",\"verbs\":[\"get\",\"list\"],\"shortNames\":[\"no\"]},"
            "{\"name\":\"events\",\"singularName\":\"event\",\"namespaced\":true,\"kind\":"
            "\"Event\",\"verbs\":[\"get\",\"list\"],\"shortNames\":[\"ev\"]},"
            "{\"name\":\"pods\",\"singularName\":\"pod\",\"namespaced\":true,\"kind\":\"Pod\","
            "\"verbs\":[\"delete\",\"get\",\"list\"],\"shortNames\":[\"po\"],\"categories\":["
            "\"all\"]},"
            "{\"name\":\"pods/"
            "log\",\"singularName\":\"\",\"namespaced\":true,\"kind\":\"Pod\",\"verbs\":[\"get\"]},"
            "{\"name\":\"secrets\",\"singularName\":\"secret\",\"namespaced\":true,\"kind\":"
            "\"Secret\","
            "\"verbs\":[\"create\",\"delete\",\"get\",\"list\"]}]}");
    }
    if (path == QLatin1String("healthz") || path == QLatin1String("livez") ||
        path == QLatin1String("readyz"))
        return HttpResponse{200, "text/plain; charset=utf-8", "ok"};
    return status(404, QStringLiteral("the server could not find the requested resource"));
}

HttpResponse ApiServer::listNamespaces(const Query &query) const {
    const auto fields = parseSelector(query.value("fieldSelector").value_or(QString()), false);
    if (!fields)
        return status(400, QStringLiteral("invalid field selector"));
    QList<const NamespaceRecord *> selected;
    for (const NamespaceRecord *ns : m_state.namespaces()) {
        bool keep = true;
        for (const Requirement &r : *fields) {
            if (r.key == QLatin1String("metadata.name"))
                keep = keep && r.matches(ns->name);
            else if (r.key == QLatin1String("status.phase"))
                keep = keep && r.matches(QStringLiteral("Active"));
            else
                return status(400, QStringLiteral("field label not supported: %1").arg(r.key));
        }
        if (keep)
            selected.append(ns);
    }
    QByteArray out;
    const QDateTime now = m_clock();
    if (query.table) {
        appendTableHead(
            out, {{"Name", "string", 0, "name"}, {"Status", "string", 0}, {"Age", "string", 0}},
            m_state.resourceVersion());
        for (qsizetype i = 0; i < selected.size(); ++i) {
            const NamespaceRecord *ns = selected[i];
            out.append(i ? ",{\"cells\":[" : "{\"cells\":[");
            appendString(out, ns->name);
            out.append(",\"Active\",");
            appendString(out, resource_json::humanAge(ns->created.secsTo(now)));
            appendRowObject(out, ns->name, {}, ns->uid, ns->created);
        }
        out.append("]}");
        return jsonResponse(out);
    }
    return jsonList("NamespaceList", selected, m_state.resourceVersion());
}

HttpResponse ApiServer::getNamespace(const QString &name, const Query &query) const {
    const NamespaceRecord *ns = m_state.findNamespace(name);
    if (!ns)
        return status(404, QStringLiteral("namespaces \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("namespaces"));
    if (!query.table)
        return jsonResponse(ns->json);
    QByteArray out;
    appendTableHead(out,
                    {{"Name", "string", 0, "name"}, {"Status", "string", 0}, {"Age", "string", 0}},
                    m_state.resourceVersion());
    out.append("{\"cells\":[");
    appendString(out, ns->name);
    out.append(",\"Active\",");
    appendString(out, resource_json::humanAge(ns->created.secsTo(m_clock())));
    appendRowObject(out, ns->name, {}, ns->uid, ns->created);
    out.append("]}");
    return jsonResponse(out);
}

HttpResponse ApiServer::createNamespace(const HttpRequest &request, const Query &query) {
    auto decoded = decodeBody(request, QStringLiteral("Namespace"));
    if (auto *error = std::get_if<HttpResponse>(&decoded))
        return *error;
    const DecodedObject &object = std::get<DecodedObject>(decoded);
    if (object.name.isEmpty())
        return missingName(QStringLiteral("Namespace"));
    if (!isDnsLabel(object.name)) {
        return invalidName(
            QStringLiteral("Namespace"), object.name,
            QStringLiteral("a lowercase RFC 1123 label must consist of lower case alphanumeric "
                           "characters or '-', and must start and end with an alphanumeric "
                           "character"),
            QStringLiteral(" (e.g. 'my-name',  or '123-abc', regex used for validation is "
                           "'[a-z0-9]([-a-z0-9]*[a-z0-9])?')"));
    }
    if (m_state.findNamespace(object.name)) {
        return status(409, QStringLiteral("namespaces \"%1\" already exists").arg(object.name), {},
                      object.name, QStringLiteral("namespaces"));
    }
    if (query.dryRun) {
        NamespaceRecord preview{
            object.name, QStringLiteral("00000000-0000-0000-0000-000000000000"), m_clock(), {}};
        return jsonResponse(resource_json::renderNamespace(preview, m_state.resourceVersion()),
                            201);
    }
    m_state.addNamespace(object.name, m_clock());
    return jsonResponse(m_state.findNamespace(object.name)->json, 201);
}

HttpResponse ApiServer::deleteNamespace(const QString &name, const Query &query) {
    const NamespaceRecord *ns = m_state.findNamespace(name);
    if (!ns)
        return status(404, QStringLiteral("namespaces \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("namespaces"));
    if (query.dryRun)
        return jsonResponse(ns->json);
    return jsonResponse(m_state.removeNamespace(name)->json);
}

HttpResponse ApiServer::listPods(const std::optional<QString> &ns, const Query &query) const {
    const auto fields = parseSelector(query.value("fieldSelector").value_or(QString()), false);
    if (!fields)
        return status(400, QStringLiteral("invalid field selector"));
    const auto labels = parseSelector(query.value("labelSelector").value_or(QString()), true);
    if (!labels)
        return status(400,
                      QStringLiteral("unable to parse requirement: only =, ==, != and existence "
                                     "selectors are supported by the Quillmar demo cluster"));
    QList<const PodRecord *> selected;
    const QList<const PodRecord *> all = m_state.pods(ns);
    selected.reserve(all.size());
    for (const PodRecord *pod : all) {
        bool keep = true;
        for (const Requirement &r : *fields) {
            if (r.key == QLatin1String("metadata.name"))
                keep = keep && r.matches(pod->name);
            else if (r.key == QLatin1String("metadata.namespace"))
                keep = keep && r.matches(pod->namespaceName);
            else if (r.key == QLatin1String("status.phase"))
                keep = keep && r.matches(pod->phase);
            else if (r.key == QLatin1String("spec.nodeName"))
                keep = keep && r.matches(pod->nodeName);
            else
                return status(400, QStringLiteral("field label not supported: %1").arg(r.key));
        }
        for (const Requirement &r : *labels) {
            const auto it = pod->labels.constFind(r.key);
            keep = keep &&
                   r.matches(it == pod->labels.cend() ? std::nullopt : std::optional<QString>(*it));
        }
        if (keep)
            selected.append(pod);
    }

    QByteArray out;
    if (query.table) {
        const QDateTime now = m_clock();
        out.reserve(300 * selected.size() + 1000);
        appendTableHead(out,
                        {{"Name", "string", 0, "name"},
                         {"Ready", "string", 0},
                         {"Status", "string", 0},
                         {"Restarts", "string", 0},
                         {"Age", "string", 0},
                         {"IP", "string", 1},
                         {"Node", "string", 1},
                         {"Nominated Node", "string", 1},
                         {"Readiness Gates", "string", 1}},
                        m_state.resourceVersion());
        for (qsizetype i = 0; i < selected.size(); ++i) {
            const PodRecord *pod = selected[i];
            qint64 ready = 0, restarts = 0;
            for (const ContainerRecord &c : pod->containers) {
                ready += c.ready ? 1 : 0;
                restarts += c.restartCount;
            }
            const qint64 total = pod->reportsContainerStatuses ? pod->containers.size() : 0;
            if (!pod->reportsContainerStatuses)
                ready = 0;
            out.append(i ? ",{\"cells\":[" : "{\"cells\":[");
            appendString(out, pod->name);
            out.append(",\"")
                .append(QByteArray::number(ready))
                .append('/')
                .append(QByteArray::number(total));
            out.append("\",");
            appendString(out, resource_json::podStatusText(*pod));
            out.append(",\"").append(QByteArray::number(restarts)).append("\",");
            appendString(out, resource_json::humanAge(pod->created.secsTo(now)));
            out.append(',');
            appendString(out, pod->podIP.isEmpty() ? QStringLiteral("<none>") : pod->podIP);
            out.append(',');
            appendString(out, pod->nodeName.isEmpty() ? QStringLiteral("<none>") : pod->nodeName);
            out.append(",\"<none>\",\"<none>\"");
            appendRowObject(out, pod->name, pod->namespaceName, pod->uid, pod->created,
                            pod->labels);
        }
        out.append("]}");
        return jsonResponse(out);
    }
    return jsonList("PodList", selected, m_state.resourceVersion());
}

HttpResponse ApiServer::getPod(const QString &ns, const QString &name, const Query &query) const {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return status(404, QStringLiteral("pods \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("pods"));
    if (!query.table)
        return jsonResponse(pod->json);
    Query one = query;
    one.items.removeAllQueryItems(QStringLiteral("fieldSelector"));
    one.items.addQueryItem(QStringLiteral("fieldSelector"),
                           QStringLiteral("metadata.name=") + name);
    return listPods(ns, one);
}

HttpResponse ApiServer::deletePod(const QString &ns, const QString &name, const Query &query) {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return status(404, QStringLiteral("pods \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("pods"));
    if (query.dryRun)
        return jsonResponse(pod->json);
    // Removed at once (no grace period), so kubectl's wait for the deletion ends immediately.
    return jsonResponse(m_state.removePod(ns, name)->json);
}

HttpResponse ApiServer::podLog(const QString &ns, const QString &name, const Query &query) const {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return status(404, QStringLiteral("pods \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("pods"));
    QString container = query.value("container").value_or(QString());
    auto names = [](const QList<ContainerRecord> &list) {
        QStringList out;
        for (const ContainerRecord &c : list)
            out.append(c.name);
        return out.join(QLatin1Char(' '));
    };
    if (container.isEmpty()) {
        // The server never guesses: newer kubectl picks the default container itself, older
        // ones send no name and get this answer.
        if (pod->containers.size() != 1) {
            QString message =
                QStringLiteral("a container name must be specified for pod %1, choose one of: [%2]")
                    .arg(name, names(pod->containers));
            if (!pod->initContainers.isEmpty())
                message += QStringLiteral(" or one of the init containers: [%1]")
                               .arg(names(pod->initContainers));
            return status(400, message);
        }
        container = pod->containers.first().name;
    }
    const ContainerRecord *found = nullptr;
    for (const QList<ContainerRecord> *list : {&pod->containers, &pod->initContainers}) {
        for (const ContainerRecord &c : *list) {
            if (c.name == container)
                found = &c;
        }
    }
    if (!found)
        return status(400,
                      QStringLiteral("container %1 is not valid for pod %2").arg(container, name));
    static const QStringList notStarted{
        QStringLiteral("ContainerCreating"), QStringLiteral("PodInitializing"),
        QStringLiteral("ImagePullBackOff"), QStringLiteral("ErrImagePull")};
    if (!pod->reportsContainerStatuses || notStarted.contains(found->waitingReason)) {
        const QString reason = found->waitingReason.isEmpty() ? QStringLiteral("ContainerCreating")
                                                              : found->waitingReason;
        return status(400, QStringLiteral("container \"%1\" in pod \"%2\" is waiting to start: %3")
                               .arg(container, name, reason));
    }
    const bool previous = query.value("previous").value_or(QString()) == QLatin1String("true");
    if (previous && found->restartCount == 0) {
        return status(400,
                      QStringLiteral("previous terminated container \"%1\" in pod \"%2\" not found")
                          .arg(container, name));
    }
    qint64 tail = -1;
    if (const auto tailText = query.value("tailLines")) {
        bool ok = false;
        tail = tailText->toLongLong(&ok);
        if (!ok || tail < 0)
            return status(
                400,
                QStringLiteral("tailLines: Invalid value: %1: must be greater than or equal to 0")
                    .arg(*tailText));
    }
    QByteArray log = tailLines(renderLog(*pod, *found, m_state.start(), previous), tail);
    if (const auto limitText = query.value("limitBytes")) {
        bool ok = false;
        const qint64 limit = limitText->toLongLong(&ok);
        if (!ok || limit < 1)
            return status(400,
                          QStringLiteral("limitBytes: Invalid value: %1: must be greater than 0")
                              .arg(*limitText));
        if (log.size() > limit)
            log.truncate(limit);
    }
    return HttpResponse{200, "text/plain", log};
}

HttpResponse ApiServer::listSecrets(const std::optional<QString> &ns, const Query &query) const {
    const auto fields = parseSelector(query.value("fieldSelector").value_or(QString()), false);
    if (!fields)
        return status(400, QStringLiteral("invalid field selector"));
    QList<const SecretRecord *> selected;
    for (const SecretRecord *secret : m_state.secrets(ns)) {
        bool keep = true;
        for (const Requirement &r : *fields) {
            if (r.key == QLatin1String("metadata.name"))
                keep = keep && r.matches(secret->name);
            else if (r.key == QLatin1String("metadata.namespace"))
                keep = keep && r.matches(secret->namespaceName);
            else if (r.key == QLatin1String("type"))
                keep = keep && r.matches(secret->type);
            else
                return status(400, QStringLiteral("field label not supported: %1").arg(r.key));
        }
        if (keep)
            selected.append(secret);
    }
    QByteArray out;
    if (query.table) {
        const QDateTime now = m_clock();
        appendTableHead(out,
                        {{"Name", "string", 0, "name"},
                         {"Type", "string", 0},
                         {"Data", "string", 0},
                         {"Age", "string", 0}},
                        m_state.resourceVersion());
        for (qsizetype i = 0; i < selected.size(); ++i) {
            const SecretRecord *secret = selected[i];
            out.append(i ? ",{\"cells\":[" : "{\"cells\":[");
            appendString(out, secret->name);
            out.append(',');
            appendString(out, secret->type);
            out.append(",\"").append(QByteArray::number(secret->dataKeys.size())).append("\",");
            appendString(out, resource_json::humanAge(secret->created.secsTo(now)));
            appendRowObject(out, secret->name, secret->namespaceName, secret->uid, secret->created);
        }
        out.append("]}");
        return jsonResponse(out);
    }
    return jsonList("SecretList", selected, m_state.resourceVersion());
}

HttpResponse ApiServer::getSecret(const QString &ns, const QString &name,
                                  const Query &query) const {
    const SecretRecord *secret = m_state.findSecret(ns, name);
    if (!secret)
        return status(404, QStringLiteral("secrets \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("secrets"));
    if (!query.table)
        return jsonResponse(secret->json);
    Query one = query;
    one.items.removeAllQueryItems(QStringLiteral("fieldSelector"));
    one.items.addQueryItem(QStringLiteral("fieldSelector"),
                           QStringLiteral("metadata.name=") + name);
    return listSecrets(ns, one);
}

HttpResponse ApiServer::createSecret(const QString &ns, const HttpRequest &request,
                                     const Query &query) {
    auto decoded = decodeBody(request, QStringLiteral("Secret"));
    if (auto *error = std::get_if<HttpResponse>(&decoded))
        return *error;
    const DecodedObject &object = std::get<DecodedObject>(decoded);
    if (!object.namespaceName.isEmpty() && object.namespaceName != ns) {
        return status(
            400, QStringLiteral("the namespace of the provided object does not match the namespace "
                                "sent on the request"));
    }
    if (object.name.isEmpty())
        return missingName(QStringLiteral("Secret"));
    if (!isDnsSubdomain(object.name)) {
        return invalidName(
            QStringLiteral("Secret"), object.name,
            QStringLiteral("a lowercase RFC 1123 subdomain must consist of lower case alphanumeric "
                           "characters, '-' or '.', and must start and end with an alphanumeric "
                           "character"));
    }
    if (!m_state.findNamespace(ns))
        return status(404, QStringLiteral("namespaces \"%1\" not found").arg(ns), {}, ns,
                      QStringLiteral("namespaces"));
    if (m_state.findSecret(ns, object.name)) {
        return status(409, QStringLiteral("secrets \"%1\" already exists").arg(object.name), {},
                      object.name, QStringLiteral("secrets"));
    }
    SecretRecord secret;
    secret.name = object.name;
    secret.namespaceName = ns;
    secret.type = object.type.isEmpty() ? QStringLiteral("Opaque") : object.type;
    secret.dataKeys = object.dataKeys;
    secret.created = m_clock();
    if (query.dryRun) {
        secret.uid = QStringLiteral("00000000-0000-0000-0000-000000000000");
        return jsonResponse(resource_json::renderSecret(secret, m_state.resourceVersion()), 201);
    }
    m_state.addSecret(secret);
    return jsonResponse(m_state.findSecret(ns, object.name)->json, 201);
}

HttpResponse ApiServer::deleteSecret(const QString &ns, const QString &name, const Query &query) {
    const SecretRecord *secret = m_state.findSecret(ns, name);
    if (!secret)
        return status(404, QStringLiteral("secrets \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("secrets"));
    if (query.dryRun)
        return jsonResponse(secret->json);
    return jsonResponse(m_state.removeSecret(ns, name)->json);
}

HttpResponse ApiServer::listNodes(const Query &query) const {
    const auto fields = parseSelector(query.value("fieldSelector").value_or(QString()), false);
    if (!fields)
        return status(400, QStringLiteral("invalid field selector"));
    QList<const NodeRecord *> selected;
    for (const NodeRecord *node : m_state.nodes()) {
        bool keep = true;
        for (const Requirement &r : *fields) {
            if (r.key == QLatin1String("metadata.name"))
                keep = keep && r.matches(node->name);
            else if (r.key == QLatin1String("spec.unschedulable"))
                keep = keep && r.matches(QStringLiteral("false"));
            else
                return status(400, QStringLiteral("field label not supported: %1").arg(r.key));
        }
        if (keep)
            selected.append(node);
    }
    if (!query.table)
        return jsonList("NodeList", selected, m_state.resourceVersion());
    const QDateTime now = m_clock();
    QByteArray out;
    appendTableHead(out,
                    {{"Name", "string", 0, "name"},
                     {"Status", "string", 0},
                     {"Roles", "string", 0},
                     {"Age", "string", 0},
                     {"Version", "string", 0},
                     {"Internal-IP", "string", 1},
                     {"External-IP", "string", 1},
                     {"OS-Image", "string", 1},
                     {"Kernel-Version", "string", 1},
                     {"Container-Runtime", "string", 1}},
                    m_state.resourceVersion());
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const NodeRecord *node = selected[i];
        out.append(i ? ",{\"cells\":[" : "{\"cells\":[");
        appendString(out, node->name);
        out.append(",\"Ready\",");
        appendString(out, node->controlPlane ? QStringLiteral("control-plane")
                                             : QStringLiteral("<none>"));
        out.append(',');
        appendString(out, resource_json::humanAge(node->created.secsTo(now)));
        out.append(",\"v1.32.0\",");
        appendString(out, node->internalIP);
        out.append(",\"<none>\",\"Debian GNU/Linux 12 (bookworm)\",\"6.1.0-28-amd64\","
                   "\"containerd://1.7.24\"");
        appendRowObject(out, node->name, {}, node->uid, node->created);
    }
    out.append("]}");
    return jsonResponse(out);
}

HttpResponse ApiServer::getNode(const QString &name, const Query &query) const {
    const NodeRecord *node = m_state.findNode(name);
    if (!node)
        return status(404, QStringLiteral("nodes \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("nodes"));
    if (!query.table)
        return jsonResponse(node->json);
    Query one = query;
    one.items.removeAllQueryItems(QStringLiteral("fieldSelector"));
    one.items.addQueryItem(QStringLiteral("fieldSelector"),
                           QStringLiteral("metadata.name=") + name);
    return listNodes(one);
}

HttpResponse ApiServer::listEvents(const std::optional<QString> &ns, const Query &query) const {
    const auto fields = parseSelector(query.value("fieldSelector").value_or(QString()), false);
    if (!fields)
        return status(400, QStringLiteral("invalid field selector"));
    QList<const EventRecord *> selected;
    for (const EventRecord *event : m_state.events(ns)) {
        bool keep = true;
        for (const Requirement &r : *fields) {
            const QString &key = r.key;
            std::optional<QString> value;
            if (key == QLatin1String("metadata.name"))
                value = event->name;
            else if (key == QLatin1String("metadata.namespace") ||
                     key == QLatin1String("involvedObject.namespace"))
                value = event->namespaceName;
            else if (key == QLatin1String("involvedObject.kind"))
                value = event->objectKind;
            else if (key == QLatin1String("involvedObject.name"))
                value = event->objectName;
            else if (key == QLatin1String("involvedObject.uid"))
                value = event->objectUid;
            else if (key == QLatin1String("involvedObject.apiVersion"))
                value = QStringLiteral("v1");
            else if (key == QLatin1String("involvedObject.fieldPath"))
                value = event->fieldPath;
            else if (key == QLatin1String("reason"))
                value = event->reason;
            else if (key == QLatin1String("type"))
                value = event->type;
            else if (key == QLatin1String("source") || key == QLatin1String("reportingComponent"))
                value = event->sourceComponent;
            else
                return status(400, QStringLiteral("field label not supported: %1").arg(key));
            keep = keep && r.matches(value);
        }
        if (keep)
            selected.append(event);
    }
    if (!query.table)
        return jsonList("EventList", selected, m_state.resourceVersion());
    const QDateTime now = m_clock();
    QByteArray out;
    // The server always fills every column; kubectl hides priority 1 unless "-o wide".
    appendTableHead(out,
                    {{"Last Seen", "string", 0},
                     {"Type", "string", 0},
                     {"Reason", "string", 0},
                     {"Object", "string", 0},
                     {"Subobject", "string", 1},
                     {"Source", "string", 1},
                     {"Message", "string", 0},
                     {"First Seen", "string", 1},
                     {"Count", "integer", 1},
                     {"Name", "string", 1, "name"}},
                    m_state.resourceVersion());
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const EventRecord *event = selected[i];
        const QString first = resource_json::humanAge(event->firstTimestamp.secsTo(now));
        QString last = resource_json::humanAge(event->lastTimestamp.secsTo(now));
        if (event->count > 1)
            last += QStringLiteral(" (x%1 over %2)").arg(event->count).arg(first);
        out.append(i ? ",{\"cells\":[" : "{\"cells\":[");
        appendString(out, last);
        out.append(',');
        appendString(out, event->type);
        out.append(',');
        appendString(out, event->reason);
        out.append(',');
        appendString(out, event->objectKind.toLower() + QLatin1Char('/') + event->objectName);
        out.append(',');
        appendString(out, event->fieldPath);
        out.append(',');
        appendString(out, event->sourceHost.isEmpty()
                              ? event->sourceComponent
                              : event->sourceComponent + QStringLiteral(", ") + event->sourceHost);
        out.append(',');
        appendString(out, event->message);
        out.append(',');
        appendString(out, first);
        out.append(',').append(QByteArray::number(event->count)).append(',');
        appendString(out, event->name);
        appendRowObject(out, event->name, event->namespaceName, event->uid, event->firstTimestamp);
    }
    out.append("]}");
    return jsonResponse(out);
}

HttpResponse ApiServer::getEvent(const QString &ns, const QString &name, const Query &query) const {
    const EventRecord *event = m_state.findEvent(ns, name);
    if (!event)
        return status(404, QStringLiteral("events \"%1\" not found").arg(name), {}, name,
                      QStringLiteral("events"));
    if (!query.table)
        return jsonResponse(event->json);
    Query one = query;
    one.items.removeAllQueryItems(QStringLiteral("fieldSelector"));
    one.items.addQueryItem(QStringLiteral("fieldSelector"),
                           QStringLiteral("metadata.name=") + name);
    return listEvents(ns, one);
}
