#include "cluster_state.h"
#include "json_writer.h"

using json::appendString;

namespace {

void appendLabels(QByteArray &out, const QMap<QString, QString> &labels) {
    out.append('{');
    bool first = true;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        appendString(out, it.key());
        out.append(':');
        appendString(out, it.value());
    }
    out.append('}');
}

void appendContainerSpec(QByteArray &out, const ContainerRecord &c) {
    out.append("{\"name\":");
    appendString(out, c.name);
    out.append(",\"image\":");
    appendString(out, c.image);
    out.append(",\"ports\":[{\"name\":\"http\",\"containerPort\":8080,\"protocol\":\"TCP\"}]"
               ",\"env\":[{\"name\":\"LOG_LEVEL\",\"value\":\"info\"},"
               "{\"name\":\"POD_NAME\",\"valueFrom\":{\"fieldRef\":{\"apiVersion\":\"v1\","
               "\"fieldPath\":\"metadata.name\"}}}]"
               ",\"resources\":{\"limits\":{\"cpu\":\"500m\",\"memory\":\"256Mi\"},"
               "\"requests\":{\"cpu\":\"100m\",\"memory\":\"128Mi\"}}"
               ",\"volumeMounts\":[{\"name\":\"kube-api-access\",\"readOnly\":true,"
               "\"mountPath\":\"/var/run/secrets/kubernetes.io/serviceaccount\"}]"
               ",\"readinessProbe\":{\"httpGet\":{\"path\":\"/healthz\",\"port\":8080,"
               "\"scheme\":\"HTTP\"},\"timeoutSeconds\":1,\"periodSeconds\":10,"
               "\"successThreshold\":1,\"failureThreshold\":3}"
               ",\"terminationMessagePath\":\"/dev/termination-log\","
               "\"terminationMessagePolicy\":\"File\",\"imagePullPolicy\":\"IfNotPresent\"}");
}

void appendContainerStatus(QByteArray &out, const PodRecord &pod, const ContainerRecord &c) {
    const QString started = json::timestamp(pod.created.addSecs(5));
    out.append("{\"name\":");
    appendString(out, c.name);
    out.append(",\"state\":");
    if (!c.waitingReason.isEmpty()) {
        out.append("{\"waiting\":{\"reason\":");
        appendString(out, c.waitingReason);
        out.append("}}");
    } else if (pod.phase == QLatin1String("Succeeded") || pod.phase == QLatin1String("Failed")) {
        const bool ok = pod.phase == QLatin1String("Succeeded");
        out.append("{\"terminated\":{\"exitCode\":").append(ok ? "0" : "1");
        out.append(",\"reason\":").append(ok ? "\"Completed\"" : "\"Error\"");
        out.append(",\"startedAt\":");
        appendString(out, started);
        out.append(",\"finishedAt\":");
        appendString(out, json::timestamp(pod.created.addSecs(65)));
        out.append(",\"containerID\":\"containerd://");
        out.append(QByteArray::number(qHash(pod.uid + c.name), 16));
        out.append("\"}}");
    } else {
        out.append("{\"running\":{\"startedAt\":");
        appendString(out, started);
        out.append("}}");
    }
    out.append(",\"lastState\":{},\"ready\":").append(c.ready ? "true" : "false");
    out.append(",\"restartCount\":").append(QByteArray::number(c.restartCount));
    out.append(",\"image\":");
    appendString(out, c.image);
    out.append(",\"imageID\":");
    appendString(
        out,
        c.image + QStringLiteral(
                      "@sha256:4f1b0c6a9d2e3b7a8c5d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d"));
    out.append(",\"containerID\":\"containerd://");
    out.append(QByteArray::number(qHash(pod.uid + c.name), 16));
    out.append("\",\"started\":").append(c.waitingReason.isEmpty() ? "true" : "false");
    out.append('}');
}

void appendCondition(QByteArray &out, const char *type, bool status, const QString &time) {
    out.append("{\"type\":\"").append(type).append("\",\"status\":\"");
    out.append(status ? "True" : "False")
        .append("\",\"lastProbeTime\":null,\"lastTransitionTime\":");
    appendString(out, time);
    out.append('}');
}

} // namespace

namespace resource_json {

QByteArray renderPod(const PodRecord &pod, qint64 resourceVersion) {
    QByteArray out;
    out.reserve(3000 + 1200 * pod.containers.size());
    const QString created = json::timestamp(pod.created);
    out.append("{\"kind\":\"Pod\",\"apiVersion\":\"v1\",\"metadata\":{\"name\":");
    appendString(out, pod.name);
    out.append(",\"generateName\":");
    appendString(out, pod.name.section(QLatin1Char('-'), 0, -2) + QLatin1Char('-'));
    out.append(",\"namespace\":");
    appendString(out, pod.namespaceName);
    out.append(",\"uid\":");
    appendString(out, pod.uid);
    out.append(",\"resourceVersion\":\"").append(QByteArray::number(resourceVersion)).append('"');
    out.append(",\"creationTimestamp\":");
    appendString(out, created);
    out.append(",\"labels\":");
    appendLabels(out, pod.labels);
    out.append(",\"annotations\":{\"kubectl.kubernetes.io/default-container\":");
    appendString(out, pod.containers.isEmpty() ? QString() : pod.containers.first().name);
    out.append(",\"prometheus.io/scrape\":\"true\",\"prometheus.io/port\":\"8080\"}");
    out.append(
        ",\"ownerReferences\":[{\"apiVersion\":\"apps/v1\",\"kind\":\"ReplicaSet\",\"name\":");
    appendString(out, pod.name.section(QLatin1Char('-'), 0, -2));
    out.append(",\"uid\":\"00000000-0000-4000-8000-000000000001\",\"controller\":true,"
               "\"blockOwnerDeletion\":true}]},");

    out.append("\"spec\":{\"volumes\":[{\"name\":\"kube-api-access\",\"projected\":{\"sources\":["
               "{\"serviceAccountToken\":{\"expirationSeconds\":3607,\"path\":\"token\"}},"
               "{\"configMap\":{\"name\":\"kube-root-ca.crt\",\"items\":[{\"key\":\"ca.crt\","
               "\"path\":\"ca.crt\"}]}}],\"defaultMode\":420}}],\"containers\":[");
    for (qsizetype i = 0; i < pod.containers.size(); ++i) {
        if (i)
            out.append(',');
        appendContainerSpec(out, pod.containers[i]);
    }
    out.append("],\"restartPolicy\":\"Always\",\"terminationGracePeriodSeconds\":30,"
               "\"dnsPolicy\":\"ClusterFirst\",\"serviceAccountName\":\"default\"");
    if (!pod.nodeName.isEmpty()) {
        out.append(",\"nodeName\":");
        appendString(out, pod.nodeName);
    }
    out.append(",\"securityContext\":{},\"schedulerName\":\"default-scheduler\","
               "\"tolerations\":[{\"key\":\"node.kubernetes.io/not-ready\",\"operator\":\"Exists\","
               "\"effect\":\"NoExecute\",\"tolerationSeconds\":300},"
               "{\"key\":\"node.kubernetes.io/unreachable\",\"operator\":\"Exists\","
               "\"effect\":\"NoExecute\",\"tolerationSeconds\":300}],"
               "\"priority\":0,\"enableServiceLinks\":true,\"preemptionPolicy\":"
               "\"PreemptLowerPriority\"},");

    out.append("\"status\":{\"phase\":");
    appendString(out, pod.phase);
    const bool allReady =
        !pod.containers.isEmpty() && std::all_of(pod.containers.cbegin(), pod.containers.cend(),
                                                 [](const ContainerRecord &c) { return c.ready; });
    out.append(",\"conditions\":[");
    appendCondition(out, "Initialized", true, created);
    out.append(',');
    appendCondition(out, "Ready", pod.reportsContainerStatuses && allReady, created);
    out.append(',');
    appendCondition(out, "ContainersReady", pod.reportsContainerStatuses && allReady, created);
    out.append(',');
    appendCondition(out, "PodScheduled", !pod.nodeName.isEmpty(), created);
    out.append(']');
    if (!pod.hostIP.isEmpty()) {
        out.append(",\"hostIP\":");
        appendString(out, pod.hostIP);
        out.append(",\"hostIPs\":[{\"ip\":");
        appendString(out, pod.hostIP);
        out.append("}]");
    }
    if (!pod.podIP.isEmpty()) {
        out.append(",\"podIP\":");
        appendString(out, pod.podIP);
        out.append(",\"podIPs\":[{\"ip\":");
        appendString(out, pod.podIP);
        out.append("}]");
    }
    if (!pod.nodeName.isEmpty()) {
        out.append(",\"startTime\":");
        appendString(out, created);
    }
    if (pod.reportsContainerStatuses) {
        out.append(",\"containerStatuses\":[");
        for (qsizetype i = 0; i < pod.containers.size(); ++i) {
            if (i)
                out.append(',');
            appendContainerStatus(out, pod, pod.containers[i]);
        }
        out.append(']');
    }
    out.append(",\"qosClass\":\"Burstable\"}}");
    return out;
}

QByteArray renderNamespace(const NamespaceRecord &ns, qint64 resourceVersion) {
    QByteArray out;
    out.append("{\"kind\":\"Namespace\",\"apiVersion\":\"v1\",\"metadata\":{\"name\":");
    appendString(out, ns.name);
    out.append(",\"uid\":");
    appendString(out, ns.uid);
    out.append(",\"resourceVersion\":\"").append(QByteArray::number(resourceVersion)).append('"');
    out.append(",\"creationTimestamp\":");
    appendString(out, json::timestamp(ns.created));
    out.append(",\"labels\":{\"kubernetes.io/metadata.name\":");
    appendString(out, ns.name);
    out.append("}},\"spec\":{\"finalizers\":[\"kubernetes\"]},\"status\":{\"phase\":\"Active\"}}");
    return out;
}

QByteArray renderSecret(const SecretRecord &secret, qint64 resourceVersion) {
    // Values are deliberately absent (see SecretRecord); kubectl only needs the metadata.
    QByteArray out;
    out.append("{\"kind\":\"Secret\",\"apiVersion\":\"v1\",\"metadata\":{\"name\":");
    appendString(out, secret.name);
    out.append(",\"namespace\":");
    appendString(out, secret.namespaceName);
    out.append(",\"uid\":");
    appendString(out, secret.uid);
    out.append(",\"resourceVersion\":\"").append(QByteArray::number(resourceVersion)).append('"');
    out.append(",\"creationTimestamp\":");
    appendString(out, json::timestamp(secret.created));
    out.append("},\"type\":");
    appendString(out, secret.type);
    out.append('}');
    return out;
}

QString humanAge(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    const qint64 minutes = seconds / 60, hours = seconds / 3600, days = seconds / 86400;
    if (seconds < 120)
        return QStringLiteral("%1s").arg(seconds);
    if (minutes < 10) {
        const qint64 s = seconds % 60;
        return s == 0 ? QStringLiteral("%1m").arg(minutes)
                      : QStringLiteral("%1m%2s").arg(minutes).arg(s);
    }
    if (minutes < 180)
        return QStringLiteral("%1m").arg(minutes);
    if (hours < 8) {
        const qint64 m = minutes % 60;
        return m == 0 ? QStringLiteral("%1h").arg(hours)
                      : QStringLiteral("%1h%2m").arg(hours).arg(m);
    }
    if (hours < 48)
        return QStringLiteral("%1h").arg(hours);
    if (hours < 192) {
        const qint64 h = hours % 24;
        return h == 0 ? QStringLiteral("%1d").arg(days) : QStringLiteral("%1d%2h").arg(days).arg(h);
    }
    if (days < 365 * 8)
        return QStringLiteral("%1d").arg(days);
    return QStringLiteral("%1y").arg(days / 365);
}

} // namespace resource_json
