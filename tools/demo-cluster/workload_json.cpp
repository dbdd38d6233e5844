/*
 * Renders a WorkloadRecord as the JSON the Kubernetes API serves for the apps/v1 kinds, plus its
 * autoscaling/v1 Scale and the discovery entries that announce them. render() picks a renderer by
 * kind; that one writes the metadata, the spec with selector and pod template, then the status,
 * all appended to one QByteArray by small helpers. Nothing checks the result, so each helper has a
 * fixed contract about who writes the commas and closing braces. The functions keep no state and
 * only read the record, so its counts must be up to date before the call.
 */
#include "json_writer.h"
#include "workloads.h"

using json::appendString;

namespace {

// Writes a string map as a JSON object; an empty map gives {}. QMap iterates in key order, so the
// same labels give the same bytes each time. Keys go through appendString as well as values,
// because both are data and may need escaping.
void appendMap(QByteArray &out, const QMap<QString, QString> &map) {
    out.append('{');
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it != map.cbegin())
            out.append(',');
        appendString(out, it.key());
        out.append(':');
        appendString(out, it.value());
    }
    out.append('}');
}

// Writes the separating comma itself unless `first` is set, so a field that opens an object must
// pass true and later ones must not. The key is written unescaped and has to be a plain literal.
void appendNumber(QByteArray &out, const char *key, qint64 value, bool first = false) {
    if (!first)
        out.append(',');
    out.append('"').append(key).append("\":").append(QByteArray::number(value));
}

// A status count the API server leaves out when it is zero (omitempty).
void appendCount(QByteArray &out, const char *key, qint64 value) {
    // A skipped field takes its comma with it. That is why a count must not open an object: the
    // renderers start each status with an appendNumber that is always written.
    if (value != 0)
        appendNumber(out, key, value);
}

// Writes the whole metadata member without a comma before or after it; the renderers put it right
// behind apiVersion and begin the next member with a comma.
void appendMetadata(QByteArray &out, const WorkloadRecord &w, qint64 resourceVersion) {
    out.append("\"metadata\":{\"name\":");
    appendString(out, w.name);
    out.append(",\"namespace\":");
    appendString(out, w.namespaceName);
    out.append(",\"uid\":");
    appendString(out, w.uid);
    // The version comes from the argument and not from the record, so a dry run can render a
    // record that was never stored. It is quoted because Kubernetes defines resourceVersion as a
    // string, while generation is a number.
    out.append(",\"resourceVersion\":\"").append(QByteArray::number(resourceVersion)).append('"');
    appendNumber(out, "generation", w.generation);
    out.append(",\"creationTimestamp\":");
    appendString(out, json::timestamp(w.created));
    out.append(",\"labels\":");
    appendMap(out, w.labels);
    if (w.kind == WorkloadKind::Deployment || w.kind == WorkloadKind::ReplicaSet) {
        // Annotation values are strings in Kubernetes, so the revision number is quoted too.
        out.append(",\"annotations\":{\"deployment.kubernetes.io/revision\":\"")
            .append(QByteArray::number(w.revisionCount))
            .append("\"}");
    }
    // Without an owner the ownerReferences key is left out altogether. A ReplicaSet made for a
    // Deployment names it here, which is how a client walks from one to the other.
    if (w.owner) {
        out.append(",\"ownerReferences\":[{\"apiVersion\":");
        appendString(out, w.owner->apiVersion);
        out.append(",\"kind\":");
        appendString(out, w.owner->kind);
        out.append(",\"name\":");
        appendString(out, w.owner->name);
        out.append(",\"uid\":");
        appendString(out, w.owner->uid);
        out.append(",\"controller\":true,\"blockOwnerDeletion\":true}]");
    }
    out.append('}');
}

// Begins with a comma and closes its own braces, but leaves the surrounding spec open, so every
// renderer must close that after its last spec field.
void appendTemplate(QByteArray &out, const WorkloadRecord &w) {
    // The template labels are built from the selector, since the API requires a selector to match
    // the labels of its own template. With selector app=web, a ReplicaSet of revision "abc" gets
    // app=web and pod-template-hash=abc.
    QMap<QString, QString> labels = w.selector;
    if (w.kind == WorkloadKind::ReplicaSet)
        labels.insert(QStringLiteral("pod-template-hash"), w.revision);
    out.append(",\"template\":{\"metadata\":{\"creationTimestamp\":null,\"labels\":");
    appendMap(out, labels);
    // These annotations are what updateSpec() compares to detect a new template, so a patch that
    // changes them shows up here.
    if (!w.templateAnnotations.isEmpty()) {
        out.append(",\"annotations\":");
        appendMap(out, w.templateAnnotations);
    }
    out.append("},\"spec\":{\"containers\":[");
    const QList<ContainerRecord> &containers = w.podTemplate.containers;
    for (qsizetype i = 0; i < containers.size(); ++i) {
        if (i)
            out.append(',');
        out.append("{\"name\":");
        appendString(out, containers[i].name);
        out.append(",\"image\":");
        appendString(out, containers[i].image);
        out.append(",\"resources\":{},\"terminationMessagePath\":\"/dev/termination-log\","
                   "\"terminationMessagePolicy\":\"File\",\"imagePullPolicy\":\"IfNotPresent\"}");
    }
    out.append("],\"restartPolicy\":\"Always\",\"terminationGracePeriodSeconds\":30,"
               "\"dnsPolicy\":\"ClusterFirst\",\"securityContext\":{},"
               "\"schedulerName\":\"default-scheduler\"}}");
}

// Has no leading comma, because in a DaemonSet the selector is the first field of the spec; the
// other kinds write a comma after replicas first.
void appendSelector(QByteArray &out, const WorkloadRecord &w) {
    out.append("\"selector\":{\"matchLabels\":");
    appendMap(out, w.selector);
    out.append('}');
}

// Type, status and reason are written raw and must be plain literals. The message goes through
// appendString, which matters for the Progressing condition: its text holds quotation marks around
// the ReplicaSet's name.
void appendCondition(QByteArray &out, bool first, const char *type, const char *status,
                     const char *reason, const QString &message, const QString &time) {
    if (!first)
        out.append(',');
    out.append("{\"type\":\"").append(type).append("\",\"status\":\"").append(status);
    out.append("\",\"lastUpdateTime\":");
    appendString(out, time);
    out.append(",\"lastTransitionTime\":");
    appendString(out, time);
    out.append(",\"reason\":\"").append(reason).append("\",\"message\":");
    appendString(out, message);
    out.append('}');
}

QByteArray renderDeployment(const WorkloadRecord &w, qint64 resourceVersion) {
    QByteArray out("{\"kind\":\"Deployment\",\"apiVersion\":\"apps/v1\",");
    appendMetadata(out, w, resourceVersion);
    out.append(",\"spec\":{");
    appendNumber(out, "replicas", w.replicas, true);
    out.append(',');
    appendSelector(out, w);
    appendTemplate(out, w);
    out.append(",\"strategy\":{\"type\":\"RollingUpdate\",\"rollingUpdate\":"
               "{\"maxUnavailable\":\"25%\",\"maxSurge\":\"25%\"}},"
               "\"revisionHistoryLimit\":10,\"progressDeadlineSeconds\":600}");
    out.append(",\"status\":{");
    // A client tells from this whether the status already reflects its change: as long as it is
    // lower than metadata.generation, the counts describe the spec before. kubectl rollout status
    // waits for it to catch up.
    appendNumber(out, "observedGeneration", w.observedGeneration, true);
    appendCount(out, "replicas", w.statusReplicas);
    appendCount(out, "updatedReplicas", w.updatedReplicas);
    appendCount(out, "readyReplicas", w.readyReplicas);
    appendCount(out, "availableReplicas", w.availableReplicas);
    // Counted against the pods that exist, not those wanted: 4 pods during a surge with 3
    // available give 1. The clamp keeps a negative number out of the status.
    appendCount(out, "unavailableReplicas", std::max(0, w.statusReplicas - w.availableReplicas));
    // Both conditions carry the creation time as their update and transition time, so these stamps
    // do not move during a rollout.
    const QString time = json::timestamp(w.created);
    // With 3 replicas wanted and 2 available the condition is False; with 0 wanted it is True even
    // without pods.
    const bool available = w.availableReplicas >= w.replicas;
    out.append(",\"conditions\":[");
    appendCondition(out, true, "Available", available ? "True" : "False",
                    available ? "MinimumReplicasAvailable" : "MinimumReplicasUnavailable",
                    available ? QStringLiteral("Deployment has minimum availability.")
                              : QStringLiteral("Deployment does not have minimum availability."),
                    time);
    // Must be put together the same way as in Workloads::replicaSetFor(), or the message names a
    // ReplicaSet that does not exist.
    const QString rs = w.name + QLatin1Char('-') + w.revision;
    // The status stays "True" in both cases; the reason and the message tell a running rollout
    // from a finished one.
    appendCondition(out, false, "Progressing", "True",
                    w.rollingOut ? "ReplicaSetUpdated" : "NewReplicaSetAvailable",
                    w.rollingOut
                        ? QStringLiteral("ReplicaSet \"%1\" is progressing.").arg(rs)
                        : QStringLiteral("ReplicaSet \"%1\" has successfully progressed.").arg(rs),
                    time);
    out.append("]}}");
    return out;
}

QByteArray renderReplicaSet(const WorkloadRecord &w, qint64 resourceVersion) {
    QByteArray out("{\"kind\":\"ReplicaSet\",\"apiVersion\":\"apps/v1\",");
    appendMetadata(out, w, resourceVersion);
    out.append(",\"spec\":{");
    appendNumber(out, "replicas", w.replicas, true);
    out.append(',');
    appendSelector(out, w);
    appendTemplate(out, w);
    // The brace closes the spec, which appendTemplate left open.
    out.append("},\"status\":{");
    // Written even when it is zero, so a ReplicaSet scaled down to nothing still reports replicas
    // 0, and the counts after it can rely on a field before their comma.
    appendNumber(out, "replicas", w.statusReplicas, true);
    appendCount(out, "fullyLabeledReplicas", w.statusReplicas);
    appendCount(out, "readyReplicas", w.readyReplicas);
    appendCount(out, "availableReplicas", w.availableReplicas);
    appendNumber(out, "observedGeneration", w.observedGeneration);
    out.append("}}");
    return out;
}

QByteArray renderStatefulSet(const WorkloadRecord &w, qint64 resourceVersion) {
    QByteArray out("{\"kind\":\"StatefulSet\",\"apiVersion\":\"apps/v1\",");
    appendMetadata(out, w, resourceVersion);
    out.append(",\"spec\":{");
    appendNumber(out, "replicas", w.replicas, true);
    out.append(',');
    appendSelector(out, w);
    appendTemplate(out, w);
    out.append(",\"serviceName\":");
    // The governing service is given the set's own name; the record has no separate field for it
    // in use here.
    appendString(out, w.name);
    out.append(",\"podManagementPolicy\":\"OrderedReady\",\"updateStrategy\":{\"type\":"
               "\"RollingUpdate\",\"rollingUpdate\":{\"partition\":0}},"
               "\"revisionHistoryLimit\":10,\"persistentVolumeClaimRetentionPolicy\":"
               "{\"whenDeleted\":\"Retain\",\"whenScaled\":\"Retain\"}}");
    out.append(",\"status\":{");
    appendNumber(out, "observedGeneration", w.observedGeneration, true);
    appendNumber(out, "replicas", w.statusReplicas);
    appendCount(out, "readyReplicas", w.readyReplicas);
    // The pods that are not on the update revision yet: 3 pods with 1 updated give 2. At the end
    // of a rollout the difference is 0 and the key is left out.
    appendCount(out, "currentReplicas", w.statusReplicas - w.updatedReplicas);
    appendCount(out, "updatedReplicas", w.updatedReplicas);
    out.append(",\"currentRevision\":");
    // The two revisions differ while an update runs and become equal when stepStatefulSet() finds
    // nothing left to do. kubectl rollout status takes that as one of its signs of completion.
    appendString(out, w.currentRevision);
    out.append(",\"updateRevision\":");
    appendString(out, w.revision);
    appendNumber(out, "collisionCount", 0);
    appendNumber(out, "availableReplicas", w.availableReplicas);
    out.append("}}");
    return out;
}

// A DaemonSet has no replicas in its spec, so the record's wanted number appears in the status
// only, as desiredNumberScheduled.
QByteArray renderDaemonSet(const WorkloadRecord &w, qint64 resourceVersion) {
    QByteArray out("{\"kind\":\"DaemonSet\",\"apiVersion\":\"apps/v1\",");
    appendMetadata(out, w, resourceVersion);
    out.append(",\"spec\":{");
    appendSelector(out, w);
    appendTemplate(out, w);
    out.append(",\"updateStrategy\":{\"type\":\"RollingUpdate\",\"rollingUpdate\":"
               "{\"maxUnavailable\":1,\"maxSurge\":0}},\"revisionHistoryLimit\":10}");
    out.append(",\"status\":{");
    appendNumber(out, "currentNumberScheduled", w.statusReplicas, true);
    appendNumber(out, "numberMisscheduled", 0);
    appendNumber(out, "desiredNumberScheduled", w.replicas);
    appendNumber(out, "numberReady", w.readyReplicas);
    appendNumber(out, "observedGeneration", w.observedGeneration);
    appendCount(out, "updatedNumberScheduled", w.updatedReplicas);
    appendCount(out, "numberAvailable", w.availableReplicas);
    // Counted against the wanted number, unlike in a Deployment, so a pod that is missing counts
    // as well: 3 wanted and 2 pods, both ready, give 1.
    appendCount(out, "numberUnavailable", std::max(0, w.replicas - w.availableReplicas));
    out.append("}}");
    return out;
}

// `verbs` is pasted between the brackets as it is, so it must already be a list of quoted words.
// The "all" category is what makes kubectl get all include the kind.
QByteArray resource(const char *name, const char *singular, const char *kind, const char *shortName,
                    const char *verbs) {
    return QByteArray("{\"name\":\"") + name + "\",\"singularName\":\"" + singular +
           "\",\"namespaced\":true,\"kind\":\"" + kind + "\",\"verbs\":[" + verbs +
           "],\"shortNames\":[\"" + shortName + "\"],\"categories\":[\"all\"]}";
}

// The scale subresource: autoscaling/v1 Scale, as the scale client looks it up in discovery.
QByteArray scaleResource(const char *name) {
    // The entry names its own group and version because a Scale belongs to autoscaling/v1,
    // although it is served below an apps/v1 resource.
    return QByteArray("{\"name\":\"") + name +
           "/scale\",\"singularName\":\"\",\"namespaced\":true,\"group\":\"autoscaling\","
           "\"version\":\"v1\",\"kind\":\"Scale\",\"verbs\":[\"get\",\"patch\",\"update\"]}";
}

} // namespace

namespace workload_json {

// The switch has no default, so a compiler can warn about a kind added to the enum and not here. A
// value outside the enum gives an empty string, never null.
const char *kindName(WorkloadKind kind) {
    switch (kind) {
    case WorkloadKind::Deployment:
        return "Deployment";
    case WorkloadKind::ReplicaSet:
        return "ReplicaSet";
    case WorkloadKind::StatefulSet:
        return "StatefulSet";
    case WorkloadKind::DaemonSet:
        return "DaemonSet";
    }
    return "";
}

// The lower-case plural used in request paths; it has to agree with the names listed in
// appsResources().
const char *resourceName(WorkloadKind kind) {
    switch (kind) {
    case WorkloadKind::Deployment:
        return "deployments";
    case WorkloadKind::ReplicaSet:
        return "replicasets";
    case WorkloadKind::StatefulSet:
        return "statefulsets";
    case WorkloadKind::DaemonSet:
        return "daemonsets";
    }
    return "";
}

// Returns a complete JSON object, or an empty array for a value outside the enum. The record's own
// resourceVersion and json are not read.
QByteArray render(const WorkloadRecord &record, qint64 resourceVersion) {
    switch (record.kind) {
    case WorkloadKind::Deployment:
        return renderDeployment(record, resourceVersion);
    case WorkloadKind::ReplicaSet:
        return renderReplicaSet(record, resourceVersion);
    case WorkloadKind::StatefulSet:
        return renderStatefulSet(record, resourceVersion);
    case WorkloadKind::DaemonSet:
        return renderDaemonSet(record, resourceVersion);
    }
    return {};
}

// Takes the version from the record, unlike render(), so it needs a record that has been through
// Workloads::store() to show a real one.
QByteArray renderScale(const WorkloadRecord &w) {
    QByteArray out("{\"kind\":\"Scale\",\"apiVersion\":\"autoscaling/v1\",\"metadata\":{\"name\":");
    appendString(out, w.name);
    out.append(",\"namespace\":");
    appendString(out, w.namespaceName);
    out.append(",\"uid\":");
    appendString(out, w.uid);
    out.append(",\"resourceVersion\":\"")
        .append(QByteArray::number(w.resourceVersion))
        .append("\",\"creationTimestamp\":");
    appendString(out, json::timestamp(w.created));
    // The spec holds the number asked for and the status the number of pods there are. Right after
    // scaling from 3 to 5 this gives 5 and 3.
    out.append("},\"spec\":{\"replicas\":").append(QByteArray::number(w.replicas));
    out.append("},\"status\":{\"replicas\":").append(QByteArray::number(w.statusReplicas));
    // In a Scale the selector is one string and not a map: labels app=web and tier=front become
    // "app=web,tier=front".
    QStringList selector;
    for (auto it = w.selector.cbegin(); it != w.selector.cend(); ++it)
        selector.append(it.key() + QLatin1Char('=') + it.value());
    out.append(",\"selector\":");
    appendString(out, selector.join(QLatin1Char(',')));
    out.append("}}");
    return out;
}

QByteArray appsGroup() {
    return "{\"name\":\"apps\",\"versions\":[{\"groupVersion\":\"apps/v1\",\"version\":\"v1\"}],"
           "\"preferredVersion\":{\"groupVersion\":\"apps/v1\",\"version\":\"v1\"}}";
}

// The verbs tell clients what they may try. ReplicaSets are read-only here, and only Deployments
// and StatefulSets have a scale entry, so kubectl scale finds no scale subresource for a
// DaemonSet.
QByteArray appsResources() {
    static constexpr const char *readOnly = "\"get\",\"list\",\"watch\"";
    static constexpr const char *patchable = "\"get\",\"list\",\"patch\",\"watch\"";
    return "{\"kind\":\"APIResourceList\",\"apiVersion\":\"v1\",\"groupVersion\":\"apps/v1\","
           "\"resources\":[" +
           resource("daemonsets", "daemonset", "DaemonSet", "ds", patchable) + ',' +
           resource("deployments", "deployment", "Deployment", "deploy", patchable) + ',' +
           scaleResource("deployments") + ',' +
           resource("replicasets", "replicaset", "ReplicaSet", "rs", readOnly) + ',' +
           resource("statefulsets", "statefulset", "StatefulSet", "sts", patchable) + ',' +
           scaleResource("statefulsets") + "]}";
}

} // namespace workload_json
