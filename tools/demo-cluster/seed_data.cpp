#include "seed_data.h"

#include "cluster_state.h"

#include <algorithm>
#include <array>

namespace {

constexpr qint64 minute = 60, hour = 3600, day = 86400;

struct PodSeed {
    const char *ns;
    const char *name;
    const char *phase;
    qint64 ageSeconds;
    // Containers as "name:image:ready:restarts[:waitingReason][ token…]", separated by "|".
    // Tokens: "init" (an init container), "exit=Reason/code" (the current instance ended),
    // "last=Reason/code" (how the previous instance ended; restarted ones default to Error/1).
    const char *containers;
    bool scheduled; // has a node, hostIP and podIP
    bool statuses;  // reports containerStatuses
    LogFormat log;
    int logLines;
    const char *defaultContainer = nullptr; // the default-container annotation
};

// clang-format off
constexpr PodSeed pods[] = {
    {"default", "web-frontend-7d9f8b6c4-x2k9p", "Running", 2 * day + 3 * hour, "nginx:nginx:1.27:true:0", true, true, LogFormat::AccessLog, 1500},
    {"default", "api-server-5c6b7d8f9-qw7rt", "Running", 5 * hour + 12 * minute, "api:registry.example.com/api:2.4.1:true:3|envoy:envoyproxy/envoy:v1.31:true:0", true, true, LogFormat::IsoLevels, 1200},
    {"default", "worker-queue-0", "Running", 45 * minute, "worker:registry.example.com/worker:1.9:true:7 last=OOMKilled/137|metrics:prom/statsd-exporter:v0.26:false:1", true, true, LogFormat::Logfmt, 300},
    {"default", "checkout-6f5d4c3b2-lm4np", "Running", 3 * day, "checkout:registry.example.com/checkout:3.0:false:42:CrashLoopBackOff last=Error/1", true, true, LogFormat::JavaStack, 400},
    {"default", "report-28391745-zt6vb", "Succeeded", 1 * day + 2 * hour, "report:registry.example.com/report:1.0:false:0", true, true, LogFormat::JsonLines, 80},
    {"default", "image-resizer-pending-8kq2d", "Pending", 30, "resizer:registry.example.com/resizer:0.3:false:0", false, false, LogFormat::Empty, 0},
    {"default", "legacy-db-0", "Unknown", 10 * day, "postgres:postgres:11:false:2", true, true, LogFormat::Bracketed, 250},
    {"default", "log-garbler-54c8d-h7j2k", "Running", 7 * minute + 40, "garbler:busybox:1.36:true:0", true, true, LogFormat::InvalidUtf8, 60},
    {"default", "everything-logger-77f9c-b5n8m", "Running", 19 * hour, "app:registry.example.com/everything:0.1:true:1", true, true, LogFormat::Mixed, 1300},

    {"kube-system", "coredns-76f75df574-8xk2p", "Running", 30 * day, "coredns:registry.k8s.io/coredns/coredns:v1.11.1:true:0", true, true, LogFormat::BareTime, 120},
    {"kube-system", "coredns-76f75df574-p9v4w", "Running", 30 * day, "coredns:registry.k8s.io/coredns/coredns:v1.11.1:true:1", true, true, LogFormat::BareTime, 120},
    {"kube-system", "etcd-control-plane", "Running", 30 * day, "etcd:registry.k8s.io/etcd:3.5.15-0:true:0", true, true, LogFormat::JsonLines, 600},
    {"kube-system", "kube-apiserver-control-plane", "Running", 30 * day, "kube-apiserver:registry.k8s.io/kube-apiserver:v1.32.0:true:0", true, true, LogFormat::Klog, 1100},
    {"kube-system", "kube-controller-manager-control-plane", "Running", 30 * day, "kube-controller-manager:registry.k8s.io/kube-controller-manager:v1.32.0:true:2", true, true, LogFormat::Klog, 500},
    {"kube-system", "kube-proxy-7h2xq", "Running", 30 * day, "kube-proxy:registry.k8s.io/kube-proxy:v1.32.0:true:0", true, true, LogFormat::Klog, 90},
    {"kube-system", "kube-scheduler-control-plane", "Running", 30 * day, "kube-scheduler:registry.k8s.io/kube-scheduler:v1.32.0:true:1", true, true, LogFormat::Klog, 200},

    {"cert-manager", "cert-manager-5d7f97b46d-ld8sh", "Running", 20 * day, "cert-manager-controller:quay.io/jetstack/cert-manager-controller:v1.16.2:true:0", true, true, LogFormat::Klog, 400},
    {"cert-manager", "cert-manager-cainjector-7c9b8-k2l9x", "Running", 20 * day, "cert-manager-cainjector:quay.io/jetstack/cert-manager-cainjector:v1.16.2:true:0", true, true, LogFormat::Klog, 100},
    {"cert-manager", "cert-manager-webhook-6b8d7-r4t5y", "Running", 20 * day, "cert-manager-webhook:quay.io/jetstack/cert-manager-webhook:v1.16.2:true:0", true, true, LogFormat::JsonLines, 100},

    {"app-9", "shop-api-6c7d8e9f0-a1b2c", "Running", 3 * day, "auth-proxy:registry.example.com/oauth2-proxy:7.6:false:5|shop:registry.example.com/shop:9.0:true:0|cache:redis:7.4:true:0", true, true, LogFormat::IsoLevels, 700, "shop"},
    {"app-9", "shop-worker-0", "Running", 2 * day + 20 * hour, "worker:registry.example.com/shop-worker:9.0:true:0", true, true, LogFormat::Logfmt, 150},
    {"app-10", "shop-api-8f9a0b1c2-d3e4f", "Running", 2 * day, "shop:registry.example.com/shop:10.0:true:0", true, true, LogFormat::IsoLevels, 300},
    {"app-10", "shop-migrate-q7w8e", "Failed", 2 * day, "migrate:registry.example.com/shop-migrate:10.0:false:0", true, true, LogFormat::JavaStack, 60},

    {"dev", "dev-shell", "Running", 5 * hour, "shell:debian:bookworm:true:0", true, true, LogFormat::BareTime, 40},
    {"dev", "test-runner-n5m6b", "Failed", 50 * minute, "tests:registry.example.com/tests:latest:false:0", true, true, LogFormat::Mixed, 220},
    {"dev", "db-migrate-k8j7h", "Succeeded", 4 * hour, "migrate:registry.example.com/migrate:0.9:false:0", true, true, LogFormat::Bracketed, 45},
    {"dev", "preview-ui-4d5e6-f7g8h", "Pending", 12, "ui:registry.example.com/preview:pr-311:false:0:ContainerCreating", true, true, LogFormat::Empty, 0},
    {"dev", "sidecar-demo-9z8y7", "Running", 15 * minute, "app:registry.example.com/app:dev:true:0|sidecar:registry.example.com/sidecar:dev:false:0", true, true, LogFormat::JsonLines, 90},

    {"staging", "web-frontend-5b6c7d8e9-s1t2u", "Running", 12 * day, "nginx:nginx:1.27:true:0", true, true, LogFormat::AccessLog, 1050},
    {"staging", "api-server-7e8f9a0b1-v3w4x", "Running", 12 * day, "api:registry.example.com/api:2.5.0-rc1:true:12", true, true, LogFormat::IsoLevels, 500},
    {"staging", "cron-cleanup-29011520-abcde", "Succeeded", 6 * hour, "cleanup:busybox:1.36:false:0", true, true, LogFormat::BareTime, 10},

    {"monitoring", "prometheus-server-0", "Running", 15 * day, "prometheus:prom/prometheus:v2.54.1:true:0|config-reloader:quay.io/prometheus-operator/prometheus-config-reloader:v0.77.1:true:0|thanos-sidecar:quay.io/thanos/thanos:v0.36.1:true:1", true, true, LogFormat::Logfmt, 1000},
    {"monitoring", "grafana-7f8d9c6b5-m2n3b", "Running", 15 * day, "grafana:grafana/grafana:11.3.0:true:0", true, true, LogFormat::Logfmt, 300},
    {"monitoring", "node-exporter-h4j5k", "Running", 15 * day, "node-exporter:prom/node-exporter:v1.8.2:true:0", true, true, LogFormat::Logfmt, 50},
    {"monitoring", "alertmanager-0", "Unknown", 9 * day, "alertmanager:prom/alertmanager:v0.27.0:false:3", false, true, LogFormat::Logfmt, 30},

    {"payments", "payments-gateway-68c9d-p0o9i", "Running", 8 * day, "vault-agent-init:hashicorp/vault:1.18:true:0 init exit=Completed/0|gateway:registry.example.com/payments-gateway:5.2:true:0|vault-agent:hashicorp/vault:1.18:true:0", true, true, LogFormat::JavaStack, 1100},
    {"payments", "ledger-0", "Running", 8 * day, "ledger:registry.example.com/ledger:5.2:true:1", true, true, LogFormat::Bracketed, 600},
    {"payments", "fraud-check-5f6g7-h8i9j", "Pending", 3 * minute, "fraud:registry.example.com/fraud:1.1:false:0:ImagePullBackOff", true, true, LogFormat::Empty, 0},
    {"payments", "settlement-28391700-qwert", "Failed", 1 * day, "settle:registry.example.com/settlement:5.2:false:0 exit=OOMKilled/137", true, true, LogFormat::JsonLines, 70},
    {"payments", "reconciler-2b3c4-d5e6f", "Running", 40, "reconciler:registry.example.com/reconciler:5.2:true:0", true, true, LogFormat::IsoLevels, 15},
};
// clang-format on

struct NamespaceSeed {
    const char *name;
    qint64 ageSeconds;
};

constexpr NamespaceSeed namespaces[] = {
    {"default", 30 * day},         {"kube-system", 30 * day},  {"kube-public", 30 * day},
    {"kube-node-lease", 30 * day}, {"cert-manager", 20 * day}, {"monitoring", 15 * day},
    {"staging", 12 * day},         {"payments", 8 * day},      {"app-9", 3 * day},
    {"app-10", 2 * day},           {"dev", 5 * hour},          {"zz-sandbox", 90},
};

Termination parseTermination(const QString &text) {
    return Termination{text.section(QLatin1Char('/'), 0, 0),
                       text.section(QLatin1Char('/'), 1, 1).toInt()};
}

struct ParsedContainers {
    QList<ContainerRecord> containers;
    QList<ContainerRecord> initContainers;
};

ParsedContainers parseContainers(const char *text) {
    ParsedContainers out;
    for (const QString &entry : QString::fromLatin1(text).split(QLatin1Char('|'))) {
        const QStringList words = entry.split(QLatin1Char(' '));
        // Images hold ':' themselves, so fields are taken from both ends.
        const QStringList parts = words.first().split(QLatin1Char(':'));
        ContainerRecord c;
        c.name = parts.first();
        const bool waiting = !parts.last().at(0).isDigit(); // a reason, not a restart count
        const int tail = waiting ? 3 : 2;
        c.ready = parts.at(parts.size() - tail) == QLatin1String("true");
        c.restartCount = parts.at(parts.size() - tail + 1).toLongLong();
        if (waiting)
            c.waitingReason = parts.last();
        c.image = parts.mid(1, parts.size() - 1 - tail).join(QLatin1Char(':'));
        bool init = false;
        for (const QString &word : words.mid(1)) {
            if (word == QLatin1String("init"))
                init = true;
            else if (word.startsWith(QLatin1String("exit=")))
                c.terminated = parseTermination(word.mid(5));
            else if (word.startsWith(QLatin1String("last=")))
                c.lastTerminated = parseTermination(word.mid(5));
        }
        if (c.restartCount > 0 && !c.lastTerminated)
            c.lastTerminated = Termination{QStringLiteral("Error"), 1};
        (init ? out.initContainers : out.containers).append(c);
    }
    return out;
}

struct NodeSeed {
    const char *name;
    const char *ip;
    const char *cidr;
    bool controlPlane;
    const char *cpu;
    const char *memory;
};

constexpr NodeSeed nodes[] = {
    {"control-plane", "192.168.49.2", "10.244.0.0/24", true, "4", "8129676Ki"},
    {"worker-1", "192.168.49.3", "10.244.1.0/24", false, "8", "16372436Ki"},
    {"worker-2", "192.168.49.4", "10.244.2.0/24", false, "8", "16372436Ki"},
};

// The events a pod's life leaves behind, as the scheduler and the kubelet record them.
class EventLog {
public:
    EventLog(ClusterState &state, const PodRecord &pod) : m_state(state), m_pod(pod) {}

    void add(const QString &type, const QString &reason, const QString &message,
             const QDateTime &first, const QDateTime &last = {}, qint64 count = 1,
             const QString &fieldPath = {}) {
        EventRecord e;
        e.namespaceName = m_pod.namespaceName;
        e.objectName = m_pod.name;
        e.objectUid = m_pod.uid;
        e.fieldPath = fieldPath;
        e.type = type;
        e.reason = reason;
        e.message = message;
        const bool scheduler =
            reason == QLatin1String("Scheduled") || reason == QLatin1String("FailedScheduling");
        e.sourceComponent =
            scheduler ? QStringLiteral("default-scheduler") : QStringLiteral("kubelet");
        if (!scheduler)
            e.sourceHost = m_pod.nodeName;
        e.count = count;
        e.firstTimestamp = first;
        e.lastTimestamp = last.isValid() ? last : first;
        m_state.addEvent(std::move(e));
    }

    void container(const ContainerRecord &c, bool init, const QDateTime &now) {
        const QString path =
            QStringLiteral("spec.%1{%2}")
                .arg(init ? QStringLiteral("initContainers") : QStringLiteral("containers"),
                     c.name);
        const QDateTime begin = m_pod.created.addSecs(2);
        const QString image = QStringLiteral("\"%1\"").arg(c.image);
        const QString normal = QStringLiteral("Normal"), warning = QStringLiteral("Warning");
        if (c.waitingReason == QLatin1String("ContainerCreating")) {
            add(normal, QStringLiteral("Pulling"), QStringLiteral("Pulling image ") + image, begin,
                {}, 1, path);
            return;
        }
        if (c.waitingReason.contains(QLatin1String("ImagePull"))) {
            const qint64 tries = std::max<qint64>(2, m_pod.created.secsTo(now) / 30);
            add(normal, QStringLiteral("Pulling"), QStringLiteral("Pulling image ") + image, begin,
                now.addSecs(-25), tries, path);
            add(warning, QStringLiteral("Failed"),
                QStringLiteral("Failed to pull image %1: rpc error: code = NotFound desc = failed "
                               "to pull and unpack image %1: failed to resolve reference %1: %2: "
                               "not found")
                    .arg(image, c.image),
                begin.addSecs(1), now.addSecs(-24), tries, path);
            add(warning, QStringLiteral("Failed"), QStringLiteral("Error: ErrImagePull"),
                begin.addSecs(1), now.addSecs(-24), tries, path);
            add(normal, QStringLiteral("BackOff"),
                QStringLiteral("Back-off pulling image ") + image, begin.addSecs(2),
                now.addSecs(-10), tries * 2, path);
            add(warning, QStringLiteral("Failed"), QStringLiteral("Error: ImagePullBackOff"),
                begin.addSecs(2), now.addSecs(-10), tries * 2, path);
            return;
        }
        const qint64 runs = c.restartCount + 1;
        const QDateTime lastStart = c.startedAt.isValid() ? c.startedAt : begin.addSecs(3);
        add(normal, QStringLiteral("Pulled"),
            QStringLiteral("Container image %1 already present on machine").arg(image), begin,
            lastStart, runs, path);
        add(normal, QStringLiteral("Created"), QStringLiteral("Created container ") + c.name,
            begin.addSecs(1), lastStart, runs, path);
        add(normal, QStringLiteral("Started"), QStringLiteral("Started container ") + c.name,
            begin.addSecs(1), lastStart, runs, path);
        if (c.waitingReason == QLatin1String("CrashLoopBackOff")) {
            add(warning, QStringLiteral("BackOff"),
                QStringLiteral("Back-off restarting failed container %1 in pod %2_%3(%4)")
                    .arg(c.name, m_pod.name, m_pod.namespaceName, m_pod.uid),
                begin.addSecs(60), now.addSecs(-20), c.restartCount * 9, path);
        } else if (!init && !c.ready && !c.terminated && m_pod.phase == QLatin1String("Running")) {
            add(warning, QStringLiteral("Unhealthy"),
                QStringLiteral("Readiness probe failed: HTTP probe failed with statuscode: 503"),
                begin.addSecs(15), now.addSecs(-5), std::max<qint64>(3, runs * 40), path);
        }
    }

private:
    ClusterState &m_state;
    const PodRecord &m_pod;
};

} // namespace

void seedCluster(ClusterState &state) {
    const QDateTime start = state.start();
    for (const NamespaceSeed &ns : namespaces)
        state.addNamespace(QString::fromLatin1(ns.name), start.addSecs(-ns.ageSeconds));
    for (const NodeSeed &seed : nodes) {
        NodeRecord node;
        node.name = QString::fromLatin1(seed.name);
        node.created = start.addSecs(-31 * day);
        node.internalIP = QString::fromLatin1(seed.ip);
        node.podCIDR = QString::fromLatin1(seed.cidr);
        node.controlPlane = seed.controlPlane;
        node.cpu = QString::fromLatin1(seed.cpu);
        node.memory = QString::fromLatin1(seed.memory);
        state.addNode(std::move(node));
    }

    int index = 0;
    for (const PodSeed &seed : pods) {
        PodRecord pod;
        pod.namespaceName = QString::fromLatin1(seed.ns);
        pod.name = QString::fromLatin1(seed.name);
        pod.phase = QString::fromLatin1(seed.phase);
        pod.created = start.addSecs(-seed.ageSeconds);
        auto [containers, initContainers] = parseContainers(seed.containers);
        for (ContainerRecord &c : containers) {
            // A restarted container's current instance began later than the pod.
            if (c.waitingReason == QLatin1String("CrashLoopBackOff"))
                c.startedAt = start.addSecs(-60);
            else if (c.restartCount > 0)
                c.startedAt = start.addSecs(-std::min(seed.ageSeconds / 3, 2 * hour));
        }
        pod.containers = std::move(containers);
        pod.initContainers = std::move(initContainers);
        if (seed.defaultContainer)
            pod.defaultContainer = QString::fromLatin1(seed.defaultContainer);
        if (pod.phase == QLatin1String("Succeeded") || pod.phase == QLatin1String("Failed"))
            pod.restartPolicy = QStringLiteral("Never");
        pod.reportsContainerStatuses = seed.statuses;
        if (seed.scheduled) {
            // Control-plane components run on their node; the rest alternate between workers.
            const int node = pod.name.endsWith(QLatin1String("-control-plane")) ? 0 : index % 2 + 1;
            pod.nodeName = QString::fromLatin1(nodes[node].name);
            pod.hostIP = QString::fromLatin1(nodes[node].ip);
            pod.podIP = QStringLiteral("10.244.%1.%2").arg(node).arg(10 + index);
        }
        pod.labels.insert(QStringLiteral("app"), pod.name.section(QLatin1Char('-'), 0, 0));
        pod.labels.insert(QStringLiteral("pod-template-hash"), QStringLiteral("5c6b7d8f9"));
        pod.logFormat = seed.log;
        pod.logLines = seed.logLines;
        const QString ns = pod.namespaceName, name = pod.name;
        state.addPod(std::move(pod));
        ++index;

        const PodRecord &stored = *state.findPod(ns, name);
        EventLog events(state, stored);
        if (stored.nodeName.isEmpty()) {
            events.add(QStringLiteral("Warning"), QStringLiteral("FailedScheduling"),
                       QStringLiteral("0/3 nodes are available: 1 node(s) had untolerated taint "
                                      "{node-role.kubernetes.io/control-plane: }, 2 Insufficient "
                                      "memory. preemption: 0/3 nodes are available: 1 Preemption "
                                      "is not helpful for scheduling, 2 No preemption victims "
                                      "found for incoming pod."),
                       stored.created, start.addSecs(-5),
                       std::clamp<qint64>(stored.created.secsTo(start) / 60, 1, 50));
            continue;
        }
        events.add(QStringLiteral("Normal"), QStringLiteral("Scheduled"),
                   QStringLiteral("Successfully assigned %1/%2 to %3")
                       .arg(stored.namespaceName, stored.name, stored.nodeName),
                   stored.created);
        if (!stored.reportsContainerStatuses)
            continue; // the node stopped reporting before the containers did anything
        for (const ContainerRecord &c : stored.initContainers)
            events.container(c, true, start);
        for (const ContainerRecord &c : stored.containers)
            events.container(c, false, start);
    }
}

void addGeneratedPods(ClusterState &state, int count) {
    const QDateTime start = state.start();
    constexpr std::array formats{LogFormat::IsoLevels, LogFormat::Logfmt, LogFormat::JsonLines,
                                 LogFormat::Klog, LogFormat::AccessLog};
    for (int i = 0; i < count; ++i) {
        PodRecord pod;
        pod.namespaceName = QStringLiteral("default");
        pod.name = QStringLiteral("bench-%1-%2").arg(i / 10, 5, 10, QLatin1Char('0')).arg(i % 10);
        pod.phase = i % 97 == 0 ? QStringLiteral("Pending") : QStringLiteral("Running");
        pod.created = start.addSecs(-qint64(i) * 37 - 5);
        ContainerRecord app;
        app.name = QStringLiteral("app");
        app.image = QStringLiteral("registry.example.com/bench:1.0");
        app.ready = i % 13 != 0;
        app.restartCount = i % 7;
        // One container keeps kubectl's printed list near 5 KB a pod, the size of typical pods.
        pod.containers = {app};
        const int node = i % 20 + 1;
        pod.nodeName = QStringLiteral("worker-%1").arg(node);
        pod.hostIP = QStringLiteral("192.168.%1.%2").arg(node / 250).arg(node % 250 + 2);
        pod.podIP =
            QStringLiteral("10.%1.%2.%3").arg(16 + i / 65000).arg((i / 250) % 256).arg(i % 250 + 2);
        pod.labels.insert(QStringLiteral("app"), QStringLiteral("bench"));
        pod.labels.insert(QStringLiteral("shard"), QString::number(i % 16));
        pod.logFormat = formats[i % formats.size()];
        pod.logLines = 40;
        state.addPod(std::move(pod));
    }
}
