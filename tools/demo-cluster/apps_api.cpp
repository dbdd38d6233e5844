/*
 * Serves the apps API group: lists, watches and single reads of four workload kinds, and changes
 * to their replica count and pod template annotations. AppsApi::handle takes the path segments
 * from ApiServer::handle, resolves the resource name to a WorkloadKind and passes on to
 * collection, object or scale. Reads of one object as a Table and watches of one object go back
 * through collection with a name selector. Changes arrive as JSON, are merged in mergePatch,
 * checked by replicasOf and end in updateSpec of the shared cluster state, which also serves dry
 * runs through a preview record.
 */
#include "apps_api.h"

// The traits first: the list and watch templates are instantiated with them.
#include "workload_traits.h"

#include "api_reply.h"
#include "collection_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Compares with the plural names from workload_json, so the routes and the discovery text can draw
// on the same names. Anything else, "namespaces" included, gives nullopt, which the callers answer
// with a 404.
std::optional<WorkloadKind> kindOfResource(const QString &resource) {
    for (const WorkloadKind kind : {WorkloadKind::Deployment, WorkloadKind::ReplicaSet,
                                    WorkloadKind::StatefulSet, WorkloadKind::DaemonSet}) {
        if (resource == QLatin1String(workload_json::resourceName(kind)))
            return kind;
    }
    return std::nullopt;
}

// Calls `f` with the kind as a compile-time constant.
template <typename F> HttpResponse withKind(WorkloadKind kind, F &&f) {
    // Each case passes an object of a different type, so `f` is compiled once per kind and can use
    // decltype(k)::value as a template argument, which a runtime `kind` can't be. A new kind needs
    // its case here and its entry in kindOfResource.
    switch (kind) {
    case WorkloadKind::Deployment:
        return f(std::integral_constant<WorkloadKind, WorkloadKind::Deployment>{});
    case WorkloadKind::ReplicaSet:
        return f(std::integral_constant<WorkloadKind, WorkloadKind::ReplicaSet>{});
    case WorkloadKind::StatefulSet:
        return f(std::integral_constant<WorkloadKind, WorkloadKind::StatefulSet>{});
    case WorkloadKind::DaemonSet:
        return f(std::integral_constant<WorkloadKind, WorkloadKind::DaemonSet>{});
    }
    // Needed because an enum variable can hold a value outside its enumerators, and the function
    // must return something then.
    return reply::noSuchPath();
}

// For Deployments this is "deployments.apps", the plural with its group, as kubectl prints it in
// messages.
QString groupResource(WorkloadKind kind) {
    return QLatin1String(workload_json::resourceName(kind)) + QStringLiteral(".apps");
}

// RFC 7386; a strategic merge patch is the same for the maps and numbers kept here, less its
// directives ("$patch", "$setElementOrder/…", "$retainKeys").
QJsonObject mergePatch(QJsonObject target, const QJsonObject &patch, bool strategic) {
    // `target` is a copy, so the caller's object stays as it was. Patching {"a":1,"b":{"c":2}}
    // with {"a":null,"b":{"d":3}} removes "a" and merges "b" to {"c":2,"d":3}.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        // Directives are instructions to the server. Merged like ordinary keys they would end up
        // as fields of the object.
        if (strategic && it.key().startsWith(QLatin1Char('$')))
            continue;
        if (it.value().isNull()) {
            target.remove(it.key());
        } else if (it.value().isObject()) {
            // toObject() gives an empty object when the key is missing or holds something else, so
            // a patch object then replaces a number or text. Going through the merge even in that
            // case keeps nulls in the patch from being stored.
            target.insert(it.key(), mergePatch(target.value(it.key()).toObject(),
                                               it.value().toObject(), strategic));
        } else {
            // Arrays land here as well and replace the old array as a whole.
            target.insert(it.key(), it.value());
        }
    }
    return target;
}

// Builds a message such as `Deployment.apps "web" is invalid: spec.replicas: ...`. The four texts
// go into one arg() call, which fills them in a single pass, so a "%1" inside a name or detail
// isn't taken for a placeholder. Field and detail are also passed on as the cause.
HttpResponse invalid(WorkloadKind kind, const QString &name, const QString &field,
                     const QString &detail) {
    const QString message =
        QStringLiteral("%1.apps \"%2\" is invalid: %3: %4")
            .arg(QLatin1String(workload_json::kindName(kind)), name, field, detail);
    return reply::status(422, message, QStringLiteral("Invalid"), name,
                         QLatin1String(workload_json::kindName(kind)), field, detail);
}

// The replicas a changed object asks for, or the 422 that refuses them.
std::variant<int, HttpResponse> replicasOf(const QJsonObject &spec, WorkloadKind kind,
                                           const QString &name, int current) {
    // No replicas in the spec means `current`, which the caller chooses: the present count for a
    // patch, 0 for a PUT of a Scale.
    if (!spec.contains(QLatin1String("replicas")))
        return current;
    const QJsonValue value = spec.value(QLatin1String("replicas"));
    const double n = value.toDouble(-1);
    // Catches text, fractions and numbers over the limit: "3" in quotes, 2.5 and 2000000 are all
    // refused here, while -1 goes on to the next check. To quote the value as the client wrote it,
    // it is wrapped in an array, since QJsonDocument takes an array or object, and the two
    // brackets are cut off again.
    if (!value.isDouble() || n != std::floor(n) || n > 1000000)
        return invalid(kind, name, QStringLiteral("spec.replicas"),
                       QStringLiteral("Invalid value: %1: must be a whole number of at most "
                                      "1000000")
                           .arg(QString::fromUtf8(
                                    QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                                    .mid(1)
                                    .chopped(1)));
    if (n < 0)
        return invalid(
            kind, name, QStringLiteral("spec.replicas"),
            QStringLiteral("Invalid value: %1: must be greater than or equal to 0").arg(qint64(n)));
    // Exact, as `n` is a whole number from 0 to 1000000 at this point.
    return int(n);
}

// Other patch formats, such as application/json-patch+json, end here too. The message names the
// two types that patchBody accepts.
HttpResponse unsupportedPatch() {
    return reply::status(415, QStringLiteral("the body of the request was in an unknown format - "
                                             "accepted media types include: "
                                             "application/merge-patch+json, "
                                             "application/strategic-merge-patch+json"));
}

// The body of a patch as a JSON object, or the Status that refuses it.
std::variant<QJsonObject, HttpResponse> patchBody(const HttpRequest &request, bool &strategic) {
    // Parameters after a semicolon are cut off, so "application/merge-patch+json; charset=utf-8"
    // is accepted. split() returns at least one part even for a missing header, so constFirst()
    // has something to read.
    const QByteArray type = request.header("content-type").split(';').constFirst().trimmed();
    // `strategic` is an output for mergePatch and is set before any check can return.
    strategic = type == "application/strategic-merge-patch+json";
    if (!strategic && type != "application/merge-patch+json")
        return unsupportedPatch();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    // Two cases share the 400: text that doesn't parse, reported with the parser's message, and
    // valid JSON of another shape, such as [1], for which the parser has no error to report.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return reply::status(400, QStringLiteral("error decoding patch: %1")
                                      .arg(error.error != QJsonParseError::NoError
                                               ? error.errorString()
                                               : QStringLiteral("not a JSON object")));
    return document.object();
}

} // namespace

AppsApi::AppsApi(ClusterState &state, ApiServer::Clock clock)
    : m_state(state), m_clock(std::move(clock)) {}

// `segments` is taken by value because the watch form below edits it. ApiServer::handle calls this
// with "apis" first and at least two segments. From there on the length is checked before each
// further segment is read.
HttpResponse AppsApi::handle(const HttpRequest &request, QList<QString> segments,
                             const ApiServer::Query &query, bool watch) {
    const bool get = request.method == "GET";
    if (segments.size() >= 2 && segments[1] != QLatin1String("apps"))
        return reply::noSuchPath();
    if (segments.size() == 2) {
        if (!get)
            return reply::methodNotAllowed();
        // appsGroup() starts with its own opening brace. mid(1) drops it, so that kind and
        // apiVersion can be put in front of its fields within one object.
        return reply::json("{\"kind\":\"APIGroup\",\"apiVersion\":\"v1\"," +
                           workload_json::appsGroup().mid(1));
    }
    if (segments[2] != QLatin1String("v1"))
        return reply::noSuchPath();
    if (segments.size() == 3)
        return get ? reply::json(workload_json::appsResources()) : reply::methodNotAllowed();
    // The old form /apis/apps/v1/watch/... is the same as ?watch=true.
    if (segments.size() > 4 && segments[3] == QLatin1String("watch")) {
        // Has to come before `n` is taken and before `ns` refers into the list:
        // "/apis/apps/v1/watch/deployments" has five segments before and four after, which makes
        // it a collection.
        segments.removeAt(3);
        watch = true;
    }
    const qsizetype n = segments.size();
    // Four segments name a resource without a namespace, as in /apis/apps/v1/deployments, so the
    // collection covers all namespaces.
    if (n == 4) {
        const auto kind = kindOfResource(segments[3]);
        if (!kind)
            return reply::noSuchPath();
        return get ? collection(*kind, std::nullopt, query, watch) : reply::methodNotAllowed();
    }
    // The length test also protects segments[5] below: a bare /apis/apps/v1/namespaces/shop has
    // five segments and is a 404.
    if (segments[3] != QLatin1String("namespaces") || n < 6)
        return reply::noSuchPath();
    const QString &ns = segments[4];
    const auto kind = kindOfResource(segments[5]);
    if (!kind || n > 8)
        return reply::noSuchPath();
    if (n == 6)
        return get ? collection(*kind, ns, query, watch) : reply::methodNotAllowed();
    if (n == 7)
        return object(*kind, ns, segments[6], request, query, watch);
    // For ReplicaSets and DaemonSets the scale path isn't served and falls through to the 404 at
    // the end.
    if (segments[7] == QLatin1String("scale") &&
        (*kind == WorkloadKind::Deployment || *kind == WorkloadKind::StatefulSet))
        return scale(*kind, ns, segments[6], request, query);
    // Reading the status gives the whole object, as a plain get does. Other methods are stopped
    // here, because object() would take a PATCH as a change to the workload. `watch` is passed as
    // false, so the parameter has no effect on this path.
    if (segments[7] == QLatin1String("status")) {
        if (!get)
            return reply::methodNotAllowed();
        return object(*kind, ns, segments[6], request, query, false);
    }
    return reply::noSuchPath();
}

// Turns the runtime kind into a record type and hands over to the shared templates. `collection::`
// means the namespace in spite of this method's name, since a name before `::` is looked up among
// namespaces and types, not functions.
HttpResponse AppsApi::collection(WorkloadKind kind, const std::optional<QString> &ns,
                                 const ApiServer::Query &query, bool watch) {
    return withKind(kind, [&](auto k) {
        using Record = KindRecord<decltype(k)::value>;
        // The watch gets the clock itself and a counter that is shared by all kinds; the list gets
        // the present time.
        if (watch)
            return collection::watch<Record>(m_state, ns, query, m_clock, m_openWatches);
        return collection::list<Record>(m_state, ns, query, m_clock());
    });
}

HttpResponse AppsApi::object(WorkloadKind kind, const QString &ns, const QString &name,
                             const HttpRequest &request, const ApiServer::Query &query,
                             bool watch) {
    const bool get = request.method == "GET";
    // Comes before the lookup, so a watch of a name that doesn't exist isn't answered with 404
    // here.
    if (get && watch)
        return collection(kind, ns, query.forName(name), true);
    const WorkloadRecord *record = m_state.workloads().find(kind, ns, name);
    // A missing record is a 404 for GET and PATCH alone. Other methods aren't served for any name
    // and get the 405 below. This check is also what makes it valid to dereference `record`
    // further down.
    if (get || request.method == "PATCH") {
        if (!record)
            return reply::notFound(groupResource(kind), name);
    }
    if (get)
        return query.table ? collection(kind, ns, query.forName(name), false)
                           : reply::json(record->json);
    // ReplicaSets belong to their Deployments here: only the workloads are changed by clients.
    if (request.method == "PATCH" && kind != WorkloadKind::ReplicaSet)
        return patch(*record, request, query);
    // PATCH of a ReplicaSet ends here, as do PUT and DELETE of any kind.
    return reply::methodNotAllowed();
}

// Merges the patch into the workload's full JSON and then reads two things from the result, the
// replica count and the pod template's annotations. Those are what updateSpec is given; other
// changes in the merged object are not passed on.
HttpResponse AppsApi::patch(const WorkloadRecord &current, const HttpRequest &request,
                            const ApiServer::Query &query) {
    bool strategic = false;
    const auto body = patchBody(request, strategic);
    if (const auto *error = std::get_if<HttpResponse>(&body))
        return *error;
    // Starting from the stored object keeps what the patch doesn't mention. A patch that adds one
    // template annotation, as kubectl rollout restart sends, leaves the replicas and the other
    // annotations as they were.
    const QJsonObject before = QJsonDocument::fromJson(current.json).object();
    const QJsonObject after = mergePatch(before, std::get<QJsonObject>(body), strategic);
    const QJsonObject spec = after.value(QLatin1String("spec")).toObject();
    int replicas = current.replicas;
    // A DaemonSet runs by node and has no replica count, so spec.replicas in a patch for one isn't
    // even read, and the present number is passed on.
    if (current.kind != WorkloadKind::DaemonSet) {
        const auto wanted = replicasOf(spec, current.kind, current.name, current.replicas);
        if (const auto *error = std::get_if<HttpResponse>(&wanted))
            return *error;
        replicas = std::get<int>(wanted);
    }
    // This is the complete set after the merge and not just the patch's additions, so an
    // annotation that the patch set to null is missing from it. Each toObject() gives an empty
    // object if its level is absent, which ends in an empty map.
    QMap<QString, QString> annotations;
    const QJsonObject templateMeta = spec.value(QLatin1String("template"))
                                         .toObject()
                                         .value(QLatin1String("metadata"))
                                         .toObject();
    const QJsonObject given = templateMeta.value(QLatin1String("annotations")).toObject();
    for (auto it = given.begin(); it != given.end(); ++it) {
        // Checked because toString() would turn a number or boolean into an empty string without a
        // word.
        if (!it.value().isString())
            return reply::status(400, QStringLiteral("error decoding patch: the annotation "
                                                     "\"%1\" is not a string")
                                          .arg(it.key()));
        annotations.insert(it.key(), it.value().toString());
    }
    WorkloadRecord preview;
    // `preview` is the record to answer from when updateSpec returns null. The dry run flag is
    // handed down instead of being handled here.
    const WorkloadRecord *updated =
        m_state.workloads().updateSpec(current, replicas, annotations, query.dryRun, &preview);
    return reply::json(updated ? updated->json : preview.json);
}

// GET shows the Scale, PATCH and PUT each produce a wanted Scale, and both then share the check
// and the update at the end. The lookup comes first for every method, so an unknown name is a 404
// even where the method would be a 405.
HttpResponse AppsApi::scale(WorkloadKind kind, const QString &ns, const QString &name,
                            const HttpRequest &request, const ApiServer::Query &query) {
    const WorkloadRecord *record = m_state.workloads().find(kind, ns, name);
    if (!record)
        return reply::notFound(groupResource(kind), name);
    const QByteArray &method = request.method;
    if (method == "GET")
        return reply::json(workload_json::renderScale(*record));
    QJsonObject scale;
    if (method == "PATCH") {
        bool strategic = false;
        const auto body = patchBody(request, strategic);
        if (const auto *error = std::get_if<HttpResponse>(&body))
            return *error;
        // The patch applies to the rendered Scale and not to the workload, so its paths are those
        // of a Scale.
        scale = mergePatch(QJsonDocument::fromJson(workload_json::renderScale(*record)).object(),
                           std::get<QJsonObject>(body), strategic);
    } else if (method == "PUT") {
        // A body without a type is JSON, as the API server reads it (the scale client sends none).
        const QByteArray type = request.header("content-type").split(';').constFirst().trimmed();
        if (!type.isEmpty() && type != "application/json")
            return reply::status(415, QStringLiteral("the body of the request was in an unknown "
                                                     "format - accepted media types include: "
                                                     "application/json"));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return reply::status(400, QStringLiteral("the request body is not a JSON object"));
        scale = document.object();
        // An update names the version it read: a newer one means another client came first.
        const QString version = scale.value(QLatin1String("metadata"))
                                    .toObject()
                                    .value(QLatin1String("resourceVersion"))
                                    .toString();
        // With the record at version 41, a body that names "40" is refused with a 409 and one that
        // names "41" goes on. A body without a version skips the check, and the last writer wins.
        if (!version.isEmpty() && version != QString::number(record->resourceVersion)) {
            return reply::status(
                409,
                QStringLiteral("Operation cannot be fulfilled on %1 \"%2\": the object has been "
                               "modified; please apply your changes to the latest version and "
                               "try again")
                    .arg(groupResource(kind), name),
                QStringLiteral("Conflict"), name, QLatin1String(workload_json::resourceName(kind)));
        }
    } else {
        return reply::methodNotAllowed();
    }
    // A Scale leaves out replicas 0 (omitempty): an update without them asks for none.
    const QJsonObject spec = scale.value(QLatin1String("spec")).toObject();
    // For a workload with 3 replicas, a PUT whose spec lacks the field means 0, while a PATCH that
    // leaves it out keeps 3.
    const auto wanted = replicasOf(spec, kind, name, method == "PUT" ? 0 : record->replicas);
    if (const auto *error = std::get_if<HttpResponse>(&wanted))
        return *error;
    WorkloadRecord preview;
    // The existing template annotations are passed on as they are, because updateSpec takes both
    // values and scaling is to change just the count.
    const WorkloadRecord *updated = m_state.workloads().updateSpec(
        *record, std::get<int>(wanted), record->templateAnnotations, query.dryRun, &preview);
    return reply::json(workload_json::renderScale(updated ? *updated : preview));
}
