/*
 * Writes the JSON of pods, namespaces, secrets, nodes and events by appending to one byte array,
 * and words a pod's status and an age as short text. Fixed parts are literals with their
 * punctuation built in, while values from the records go through appendString(), which makes them
 * JSON strings. Commas are placed by hand, so most optional parts begin with their own comma and
 * rely on a field before them. The version is passed in by the caller, and nothing here changes a
 * record.
 */
#include "cluster_state.h"
#include "json_writer.h"

using json::appendString;

namespace {

// QMap iterates in key order, so equal label sets give identical bytes. An empty map gives {}.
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

// Init containers take no ports or probes (the API server rejects a readiness probe on one).
void appendContainerSpec(QByteArray &out, const ContainerRecord &c, bool init) {
    out.append("{\"name\":");
    appendString(out, c.name);
    out.append(",\"image\":");
    appendString(out, c.image);
    // Each regular container gets the same port, 8080, which the readiness probe below also uses;
    // change both together.
    if (!init)
        out.append(",\"ports\":[{\"name\":\"http\",\"containerPort\":8080,\"protocol\":\"TCP\"}]");
    // The requests lie below the limits, which is what makes a pod Burstable in Kubernetes.
    // renderPod() writes that class as a fixed text, so the two have to stay in step.
    out.append(",\"env\":[{\"name\":\"LOG_LEVEL\",\"value\":\"info\"},"
               "{\"name\":\"POD_NAME\",\"valueFrom\":{\"fieldRef\":{\"apiVersion\":\"v1\","
               "\"fieldPath\":\"metadata.name\"}}}]"
               ",\"resources\":{\"limits\":{\"cpu\":\"500m\",\"memory\":\"256Mi\"},"
               "\"requests\":{\"cpu\":\"100m\",\"memory\":\"128Mi\"}}"
               ",\"volumeMounts\":[{\"name\":\"kube-api-access\",\"readOnly\":true,"
               "\"mountPath\":\"/var/run/secrets/kubernetes.io/serviceaccount\"}]");
    if (!init)
        out.append(",\"readinessProbe\":{\"httpGet\":{\"path\":\"/healthz\",\"port\":8080,"
                   "\"scheme\":\"HTTP\"},\"timeoutSeconds\":1,\"periodSeconds\":10,"
                   "\"successThreshold\":1,\"failureThreshold\":3}");
    out.append(",\"terminationMessagePath\":\"/dev/termination-log\","
               "\"terminationMessagePolicy\":\"File\",\"imagePullPolicy\":\"IfNotPresent\"}");
}

// Derived by hashing and not stored, so the same instance gets the same ID each time the pod is
// rendered. The first 16 hex digits stand for the pod and container, the last 16 for the instance;
// after a restart only the second half differs.
QString containerId(const PodRecord &pod, const ContainerRecord &c, int instance) {
    return QStringLiteral("containerd://%1%2")
        .arg(qHash(pod.uid + c.name), 16, 16, QLatin1Char('0'))
        .arg(qHash(instance), 16, 16, QLatin1Char('0'));
}

// A container without a start time of its own counts as started five seconds after its pod was
// created.
QDateTime startedAt(const PodRecord &pod, const ContainerRecord &c) {
    return c.startedAt.isValid() ? c.startedAt : pod.created.addSecs(5);
}

// Writes a complete state object with its outer braces, so it can serve as the value of both state
// and lastState. The times come from the caller, which derives them from the start of the current
// instance.
void appendTerminated(QByteArray &out, const Termination &t, const QDateTime &started,
                      const QDateTime &finished, const QString &id) {
    out.append("{\"terminated\":{\"exitCode\":").append(QByteArray::number(t.exitCode));
    out.append(",\"reason\":");
    appendString(out, t.reason);
    out.append(",\"startedAt\":");
    appendString(out, json::timestamp(started));
    out.append(",\"finishedAt\":");
    appendString(out, json::timestamp(finished));
    out.append(",\"containerID\":");
    appendString(out, id);
    out.append("}}");
}

// The state as the kubelet writes it: exactly one of running, waiting or terminated.
void appendContainerStatus(QByteArray &out, const PodRecord &pod, const ContainerRecord &c) {
    const QDateTime started = startedAt(pod, c);
    // The restart count doubles as the number of the current instance. After 3 restarts the
    // current ID is made from 3 and that of the previous instance from 2.
    const auto instance = int(c.restartCount);
    out.append("{\"name\":");
    appendString(out, c.name);
    out.append(",\"state\":");
    // In a finished pod no container can still be running, so those without a termination record
    // are shown as terminated too.
    const bool podEnded =
        pod.phase == QLatin1String("Succeeded") || pod.phase == QLatin1String("Failed");
    // The order of the branches matters: a waiting reason wins over a termination record, and
    // running is what remains when neither applies and the pod has not ended.
    if (!c.waitingReason.isEmpty()) {
        out.append("{\"waiting\":{\"reason\":");
        appendString(out, c.waitingReason);
        if (c.waitingReason == QLatin1String("CrashLoopBackOff")) {
            out.append(",\"message\":");
            appendString(out, QStringLiteral("back-off 5m0s restarting failed container=%1 "
                                             "pod=%2_%3(%4)")
                                  .arg(c.name, pod.name, pod.namespaceName, pod.uid));
        } else if (c.waitingReason.contains(QLatin1String("ImagePull"))) {
            // The test matches ImagePullBackOff as well as ErrImagePull.
            out.append(",\"message\":");
            appendString(out, QStringLiteral("Back-off pulling image \"%1\"").arg(c.image));
        }
        out.append("}}");
    } else if (c.terminated || podEnded) {
        // Without a record of its own the container takes its outcome from the pod: Completed with
        // exit code 0 if the pod succeeded, otherwise Error with 1. The second case can only be a
        // failed pod, as podEnded brought us here.
        const Termination t = c.terminated.value_or(
            pod.phase == QLatin1String("Succeeded") ? Termination{QStringLiteral("Completed"), 0}
                                                    : Termination{QStringLiteral("Error"), 1});
        // The end is set at one minute after the start, since the times are derived here and not
        // taken from the record.
        appendTerminated(out, t, started, started.addSecs(60), containerId(pod, c, instance));
    } else {
        out.append("{\"running\":{\"startedAt\":");
        appendString(out, json::timestamp(started));
        out.append("}}");
    }
    out.append(",\"lastState\":");
    // If the current instance started at 12:10:00, the previous one is shown as running from
    // 12:05:00 to 12:09:50.
    if (c.lastTerminated) {
        // The previous instance ran until shortly before the current one started.
        appendTerminated(out, *c.lastTerminated, started.addSecs(-300), started.addSecs(-10),
                         containerId(pod, c, instance - 1));
    } else {
        out.append("{}");
    }
    out.append(",\"ready\":").append(c.ready ? "true" : "false");
    out.append(",\"restartCount\":").append(QByteArray::number(c.restartCount));
    out.append(",\"image\":");
    appendString(out, c.image);
    out.append(",\"imageID\":");
    // The digest is the same for each image; only the name in front of it differs.
    appendString(
        out,
        c.image + QStringLiteral(
                      "@sha256:4f1b0c6a9d2e3b7a8c5d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d"));
    // A container that waits and has never restarted was never created, so it has no ID to show.
    // One in CrashLoopBackOff with restarts does have one.
    const bool created = c.waitingReason.isEmpty() || c.restartCount > 0;
    if (created) {
        out.append(",\"containerID\":");
        appendString(out, containerId(pod, c, instance));
    }
    // The same condition as the running branch above, so started is true exactly when the state
    // says running.
    out.append(",\"started\":")
        .append(c.waitingReason.isEmpty() && !c.terminated && !podEnded ? "true" : "false");
    out.append('}');
}

// The type is written without escaping, so it has to be a plain literal. The time is a ready
// timestamp; renderPod() passes the pod's creation time for each condition.
void appendCondition(QByteArray &out, const char *type, bool status, const QString &time) {
    out.append("{\"type\":\"").append(type).append("\",\"status\":\"");
    out.append(status ? "True" : "False")
        .append("\",\"lastProbeTime\":null,\"lastTransitionTime\":");
    appendString(out, time);
    out.append('}');
}

} // namespace

namespace resource_json {

// Renders metadata, spec and status in one pass. Optional parts are left out altogether when their
// value is empty, which is how clients tell an unscheduled pod or one without an owner.
QByteArray renderPod(const PodRecord &pod, qint64 resourceVersion) {
    QByteArray out;
    // Only a size estimate that saves reallocations; a longer pod still fits, since the array
    // grows as needed.
    out.reserve(3000 + 1200 * pod.containers.size());
    const QString created = json::timestamp(pod.created);
    out.append("{\"kind\":\"Pod\",\"apiVersion\":\"v1\",\"metadata\":{\"name\":");
    appendString(out, pod.name);
    // Controllers that name pods by a random suffix ask the API server for it.
    if (pod.owner && (pod.owner->kind == QLatin1String("ReplicaSet") ||
                      pod.owner->kind == QLatin1String("DaemonSet") ||
                      pod.owner->kind == QLatin1String("Job"))) {
        // The prefix is the owner's name and a dash: a ReplicaSet web-5d gives web-5d-. Pods of
        // other owners, such as a StatefulSet with its numbered pods, get no such field.
        out.append(",\"generateName\":");
        appendString(out, pod.owner->name + QLatin1Char('-'));
    }
    out.append(",\"namespace\":");
    appendString(out, pod.namespaceName);
    out.append(",\"uid\":");
    appendString(out, pod.uid);
    // Written in quotes because Kubernetes defines the version as an opaque string, although it is
    // a number here.
    out.append(",\"resourceVersion\":\"").append(QByteArray::number(resourceVersion)).append('"');
    out.append(",\"creationTimestamp\":");
    appendString(out, created);
    out.append(",\"labels\":");
    appendLabels(out, pod.labels);
    out.append(",\"annotations\":{");
    if (!pod.defaultContainer.isEmpty()) {
        out.append("\"kubectl.kubernetes.io/default-container\":");
        appendString(out, pod.defaultContainer);
        // This comma can be written at once because the two fixed annotations always follow.
        out.append(',');
    }
    out.append("\"prometheus.io/scrape\":\"true\",\"prometheus.io/port\":\"8080\"}");
    if (pod.owner) {
        out.append(",\"ownerReferences\":[{\"apiVersion\":");
        appendString(out, pod.owner->apiVersion);
        out.append(",\"kind\":");
        appendString(out, pod.owner->kind);
        out.append(",\"name\":");
        appendString(out, pod.owner->name);
        out.append(",\"uid\":");
        appendString(out, pod.owner->uid);
        // Marks the owner as the managing controller, which is what tools look for when they ask
        // who controls a pod.
        out.append(",\"controller\":true,\"blockOwnerDeletion\":true}]");
    }
    out.append("},");

    // The mode 420 is octal 0644 in decimal, as JSON has no octal numbers.
    out.append("\"spec\":{\"volumes\":[{\"name\":\"kube-api-access\",\"projected\":{\"sources\":["
               "{\"serviceAccountToken\":{\"expirationSeconds\":3607,\"path\":\"token\"}},"
               "{\"configMap\":{\"name\":\"kube-root-ca.crt\",\"items\":[{\"key\":\"ca.crt\","
               "\"path\":\"ca.crt\"}]}}],\"defaultMode\":420}}]");
    // The key is left out when there are no init containers, whereas the containers array below is
    // written in any case.
    if (!pod.initContainers.isEmpty()) {
        out.append(",\"initContainers\":[");
        for (qsizetype i = 0; i < pod.initContainers.size(); ++i) {
            if (i)
                out.append(',');
            appendContainerSpec(out, pod.initContainers[i], true);
        }
        out.append(']');
    }
    out.append(",\"containers\":[");
    for (qsizetype i = 0; i < pod.containers.size(); ++i) {
        if (i)
            out.append(',');
        appendContainerSpec(out, pod.containers[i], false);
    }
    out.append("],\"restartPolicy\":");
    appendString(out, pod.restartPolicy);
    out.append(",\"terminationGracePeriodSeconds\":30,"
               "\"dnsPolicy\":\"ClusterFirst\",\"serviceAccountName\":\"default\"");
    // An empty node name means that the pod is not scheduled. The same test decides the
    // PodScheduled condition and whether a startTime appears, so the three agree.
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
    // std::all_of is true for an empty range, so without the first test a pod with no containers
    // would count as ready.
    const bool allReady =
        !pod.containers.isEmpty() && std::all_of(pod.containers.cbegin(), pod.containers.cend(),
                                                 [](const ContainerRecord &c) { return c.ready; });
    out.append(",\"conditions\":[");
    appendCondition(out, "Initialized", true, created);
    out.append(',');
    // Readiness counts only once the pod reports container statuses; until then ready flags in the
    // records are ignored. Ready and ContainersReady are written from the same expression.
    appendCondition(out, "Ready", pod.reportsContainerStatuses && allReady, created);
    out.append(',');
    appendCondition(out, "ContainersReady", pod.reportsContainerStatuses && allReady, created);
    out.append(',');
    appendCondition(out, "PodScheduled", !pod.nodeName.isEmpty(), created);
    out.append(']');
    // The address appears both alone and as a list of one, because Kubernetes has a singular and a
    // plural field for it. Both must carry the same address.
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
    // A pod that does not report statuses yet has neither status array, rather than empty ones.
    // podLog() tests the same flag and answers that the container is waiting to start.
    if (pod.reportsContainerStatuses && !pod.initContainers.isEmpty()) {
        out.append(",\"initContainerStatuses\":[");
        for (qsizetype i = 0; i < pod.initContainers.size(); ++i) {
            if (i)
                out.append(',');
            appendContainerStatus(out, pod, pod.initContainers[i]);
        }
        out.append(']');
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

// The label repeats the name, as Kubernetes sets it on each namespace so that selectors can match
// by name. The phase is always Active here, since the record's state is not consulted.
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
    // Values are never kept (see SecretRecord): each data key is listed with an empty value, so
    // that kubectl shows which keys a secret has.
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
    // A secret without keys has no data field at all. With the keys user and password the field
    // reads {"user":"","password":""}.
    if (!secret.dataKeys.isEmpty()) {
        out.append(",\"data\":{");
        for (qsizetype i = 0; i < secret.dataKeys.size(); ++i) {
            if (i > 0)
                out.append(',');
            appendString(out, secret.dataKeys[i]);
            out.append(":\"\"");
        }
        out.append('}');
    }
    out.append('}');
    return out;
}

// Combines the few values that differ between nodes with fixed texts for the rest. The
// controlPlane flag controls two places that belong together: the role label, from which kubectl
// derives the ROLES column, and the taint that keeps ordinary pods away.
QByteArray renderNode(const NodeRecord &node, qint64 resourceVersion) {
    const QString created = json::timestamp(node.created);
    QByteArray out;
    out.append("{\"kind\":\"Node\",\"apiVersion\":\"v1\",\"metadata\":{\"name\":");
    appendString(out, node.name);
    out.append(",\"uid\":");
    appendString(out, node.uid);
    out.append(",\"resourceVersion\":\"").append(QByteArray::number(resourceVersion)).append('"');
    out.append(",\"creationTimestamp\":");
    appendString(out, created);
    out.append(",\"labels\":{\"beta.kubernetes.io/arch\":\"amd64\",\"beta.kubernetes.io/os\":"
               "\"linux\",\"kubernetes.io/arch\":\"amd64\",\"kubernetes.io/hostname\":");
    appendString(out, node.name);
    out.append(",\"kubernetes.io/os\":\"linux\"");
    if (node.controlPlane)
        out.append(",\"node-role.kubernetes.io/control-plane\":\"\"");
    out.append("},\"annotations\":{\"node.alpha.kubernetes.io/ttl\":\"0\","
               "\"volumes.kubernetes.io/controller-managed-attach-detach\":\"true\"}},");
    out.append("\"spec\":{\"podCIDR\":");
    appendString(out, node.podCIDR);
    out.append(",\"podCIDRs\":[");
    appendString(out, node.podCIDR);
    out.append("],\"providerID\":");
    appendString(out, QStringLiteral("kind://docker/quillmar/") + node.name);
    if (node.controlPlane)
        out.append(",\"taints\":[{\"key\":\"node-role.kubernetes.io/control-plane\","
                   "\"effect\":\"NoSchedule\"}]");
    // Capacity and allocatable get the same values, so nothing is shown as reserved for the
    // system.
    out.append("},\"status\":{\"capacity\":{\"cpu\":");
    appendString(out, node.cpu);
    out.append(",\"ephemeral-storage\":\"102626232Ki\",\"hugepages-2Mi\":\"0\",\"memory\":");
    appendString(out, node.memory);
    out.append(",\"pods\":\"110\"},\"allocatable\":{\"cpu\":");
    appendString(out, node.cpu);
    out.append(",\"ephemeral-storage\":\"102626232Ki\",\"hugepages-2Mi\":\"0\",\"memory\":");
    appendString(out, node.memory);
    out.append(",\"pods\":\"110\"},\"conditions\":[");
    struct Condition {
        const char *type, *status, *reason, *message;
    };
    // These texts are appended between quotes without escaping, so an added entry must not contain
    // quotes, backslashes or control characters. Each node gets the same four, which makes it
    // healthy and ready.
    constexpr Condition conditions[] = {
        {"MemoryPressure", "False", "KubeletHasSufficientMemory",
         "kubelet has sufficient memory available"},
        {"DiskPressure", "False", "KubeletHasNoDiskPressure", "kubelet has no disk pressure"},
        {"PIDPressure", "False", "KubeletHasSufficientPID", "kubelet has sufficient PID available"},
        {"Ready", "True", "KubeletReady", "kubelet is posting ready status"},
    };
    bool first = true;
    for (const Condition &c : conditions) {
        out.append(first ? "" : ",");
        first = false;
        out.append("{\"type\":\"").append(c.type).append("\",\"status\":\"").append(c.status);
        out.append("\",\"lastHeartbeatTime\":");
        // Both times are the node's creation time, so the heartbeat does not advance while the
        // server runs.
        appendString(out, created);
        out.append(",\"lastTransitionTime\":");
        appendString(out, created);
        out.append(",\"reason\":\"").append(c.reason).append("\",\"message\":\"");
        out.append(c.message).append("\"}");
    }
    out.append("],\"addresses\":[{\"type\":\"InternalIP\",\"address\":");
    appendString(out, node.internalIP);
    out.append("},{\"type\":\"Hostname\",\"address\":");
    appendString(out, node.name);
    out.append("}],\"daemonEndpoints\":{\"kubeletEndpoint\":{\"Port\":10250}},\"nodeInfo\":{"
               "\"machineID\":");
    // Padded with zeros to 32 hex digits. The hash fills at most 16 of them, so the left half is
    // zeros. It depends on the name alone, which keeps it stable from one rendering to the next.
    const QString machine = QStringLiteral("%1").arg(qHash(node.name), 32, 16, QLatin1Char('0'));
    appendString(out, machine);
    out.append(",\"systemUUID\":");
    appendString(out, node.uid);
    out.append(",\"bootID\":");
    appendString(out, node.uid);
    out.append(",\"kernelVersion\":\"6.1.0-28-amd64\",\"osImage\":\"Debian GNU/Linux 12 "
               "(bookworm)\",\"containerRuntimeVersion\":\"containerd://1.7.24\","
               "\"kubeletVersion\":\"v1.32.0\",\"kubeProxyVersion\":\"v1.32.0\","
               "\"operatingSystem\":\"linux\",\"architecture\":\"amd64\"}}}");
    return out;
}

// An event has no creation time of its own here; its first occurrence is used. The object it
// concerns is placed in the event's namespace, so the two cannot differ.
QByteArray renderEvent(const EventRecord &event, qint64 resourceVersion) {
    QByteArray out;
    out.append("{\"kind\":\"Event\",\"apiVersion\":\"v1\",\"metadata\":{\"name\":");
    appendString(out, event.name);
    out.append(",\"namespace\":");
    appendString(out, event.namespaceName);
    out.append(",\"uid\":");
    appendString(out, event.uid);
    out.append(",\"resourceVersion\":\"").append(QByteArray::number(resourceVersion)).append('"');
    out.append(",\"creationTimestamp\":");
    appendString(out, json::timestamp(event.firstTimestamp));
    out.append("},\"involvedObject\":{\"kind\":");
    appendString(out, event.objectKind);
    out.append(",\"namespace\":");
    appendString(out, event.namespaceName);
    out.append(",\"name\":");
    appendString(out, event.objectName);
    out.append(",\"uid\":");
    appendString(out, event.objectUid);
    out.append(",\"apiVersion\":\"v1\"");
    // The path names a part of the object, such as one container; events about the whole object
    // leave it out.
    if (!event.fieldPath.isEmpty()) {
        out.append(",\"fieldPath\":");
        appendString(out, event.fieldPath);
    }
    out.append("},\"reason\":");
    appendString(out, event.reason);
    out.append(",\"message\":");
    appendString(out, event.message);
    out.append(",\"source\":{\"component\":");
    appendString(out, event.sourceComponent);
    // An unknown host is omitted from source, while reportingInstance further down is still
    // written, as an empty string.
    if (!event.sourceHost.isEmpty()) {
        out.append(",\"host\":");
        appendString(out, event.sourceHost);
    }
    out.append("},\"firstTimestamp\":");
    appendString(out, json::timestamp(event.firstTimestamp));
    out.append(",\"lastTimestamp\":");
    appendString(out, json::timestamp(event.lastTimestamp));
    // A plain JSON number, unlike the resource version, which is quoted.
    out.append(",\"count\":").append(QByteArray::number(event.count));
    out.append(",\"type\":");
    appendString(out, event.type);
    out.append(",\"eventTime\":null,\"reportingComponent\":");
    appendString(out, event.sourceComponent);
    out.append(",\"reportingInstance\":");
    appendString(out, event.sourceHost);
    out.append('}');
    return out;
}

// Looks only at the record, in the order given below, and returns at the first match. A later
// stage therefore decides only if the earlier ones found nothing: the phase of a pod with a
// crash-looping container is never reached.
QString podStatusText(const PodRecord &pod) {
    // As kubectl prints it: an unfinished init container first, then the last container with a
    // waiting or terminated reason, then the phase.
    for (qsizetype i = 0; i < pod.initContainers.size(); ++i) {
        const ContainerRecord &c = pod.initContainers[i];
        // An init container that ended with exit code 0 is done, so the next one is examined. If
        // all are done, the loop falls through to the regular containers.
        if (c.terminated && c.terminated->exitCode == 0)
            continue;
        // PodInitializing is the ordinary wait for a turn and says nothing useful, so the progress
        // count is shown in its place. Another reason is shown itself, for example
        // Init:ImagePullBackOff.
        if (!c.waitingReason.isEmpty() && c.waitingReason != QLatin1String("PodInitializing"))
            return QStringLiteral("Init:") + c.waitingReason;
        // Those before this one have all finished, so the index is also the number done: with
        // three init containers and the first complete, this gives Init:1/3.
        return QStringLiteral("Init:%1/%2").arg(i).arg(pod.initContainers.size());
    }
    // Goes backwards and stops at the first hit, so the later container wins when several have a
    // reason. Running containers have none and are passed over.
    for (qsizetype i = pod.containers.size() - 1; i >= 0; --i) {
        const ContainerRecord &c = pod.containers[i];
        if (!c.waitingReason.isEmpty())
            return c.waitingReason;
        if (c.terminated)
            return c.terminated->reason;
    }
    // Reached when no container carries a reason of its own. The words match the reasons
    // appendContainerStatus() falls back to for an ended pod.
    if (pod.phase == QLatin1String("Succeeded"))
        return QStringLiteral("Completed");
    if (pod.phase == QLatin1String("Failed"))
        return QStringLiteral("Error");
    return pod.phase;
}

// Gets coarser as the age grows, keeping a second unit only while it still matters. Each test
// relies on those before it having returned, so their order must not change. A negative age, as
// from a creation time ahead of the clock, counts as 0s.
QString humanAge(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    // These are totals, not remainders: 3700 seconds are 61 minutes and 1 hour. The branches below
    // take the remainder where they need it.
    const qint64 minutes = seconds / 60, hours = seconds / 3600, days = seconds / 86400;
    if (seconds < 120)
        return QStringLiteral("%1s").arg(seconds);
    if (minutes < 10) {
        // 125 seconds give 2m5s, and exactly 180 give 3m without the zero seconds.
        const qint64 s = seconds % 60;
        return s == 0 ? QStringLiteral("%1m").arg(minutes)
                      : QStringLiteral("%1m%2s").arg(minutes).arg(s);
    }
    // From 10 minutes up to 179m; three hours and more are counted in hours.
    if (minutes < 180)
        return QStringLiteral("%1m").arg(minutes);
    if (hours < 8) {
        // 185 minutes give 3h5m, and 240 give 4h.
        const qint64 m = minutes % 60;
        return m == 0 ? QStringLiteral("%1h").arg(hours)
                      : QStringLiteral("%1h%2m").arg(hours).arg(m);
    }
    if (hours < 48)
        return QStringLiteral("%1h").arg(hours);
    if (hours < 192) {
        // Covers two days up to just under eight: 50 hours give 2d2h, and 72 give 3d.
        const qint64 h = hours % 24;
        return h == 0 ? QStringLiteral("%1d").arg(days) : QStringLiteral("%1d%2h").arg(days).arg(h);
    }
    if (days < 365 * 8)
        return QStringLiteral("%1d").arg(days);
    // Years are taken as 365 days and rounded down, so 3000 days give 8y.
    return QStringLiteral("%1y").arg(days / 365);
}

} // namespace resource_json
