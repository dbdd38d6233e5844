/*
 * Fills a ClusterState with a fixed demo cluster from constant tables, and can add bulk pods or
 * one that logs fast. seedCluster adds namespaces and nodes, then takes the pod rows in turn: it
 * parses the container text, picks a node, sets owner and labels, stores the pod and writes the
 * events such a pod would have left. Workloads are derived last, from the finished set of pods.
 * Times count back from state.start(), so the ages are the same at each start. The tables are tied
 * together by pod names and row order, so renaming or moving a row affects more than that row.
 */
#include "seed_data.h"

#include "cluster_state.h"
#include "workloads.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

// In seconds, the unit QDateTime::addSecs() takes: 2 * day + 3 * hour is 183600.
constexpr qint64 minute = 60, hour = 3600, day = 86400;

// One row becomes one PodRecord. The fields are literals and plain values, which lets the whole
// table be constexpr; they become QStrings only in seedCluster and its helpers. A row's position
// counts as well: it picks the worker node and the last part of the pod's address.
struct PodSeed {
    const char *ns;
    const char *name;
    // What made the pod: "rs" (a Deployment's ReplicaSet, "<name>-<hash>-<suffix>"), "sts"
    // ("<name>-<ordinal>"), "ds", "job" ("<job>-<suffix>"), "node" (a static pod), "" (none).
    const char *owner;
    const char *phase;
    qint64 ageSeconds;
    // Containers as "name:image:ready:restarts[:waitingReason][ token…]", separated by "|".
    // Tokens: "init" (an init container), "exit=Reason/code" (the current instance ended),
    // "last=Reason/code" (how the previous instance ended; restarted ones default to Error/1),
    // "distroless" (an image without a shell or any other program to exec).
    const char *containers;
    bool scheduled; // has a node, hostIP and podIP
    bool statuses;  // reports containerStatuses
    LogFormat log;
    int logLines;
    // Last and defaulted, so that rows can leave it out; with null, seedCluster does not touch the
    // record's field.
    const char *defaultContainer = nullptr; // the default-container annotation
};

// clang-format off
constexpr PodSeed pods[] = {
    {"default", "web-frontend-7d9f8b6c4-x2k9p", "rs", "Running", 2 * day + 3 * hour, "nginx:nginx:1.27:true:0", true, true, LogFormat::AccessLog, 1500},
    {"default", "api-server-5c6b7d8f9-qw7rt", "rs", "Running", 5 * hour + 12 * minute, "api:registry.example.com/api:2.4.1:true:3|envoy:envoyproxy/envoy:v1.31:true:0", true, true, LogFormat::IsoLevels, 1200},
    {"default", "worker-queue-0", "sts", "Running", 45 * minute, "worker:registry.example.com/worker:1.9:true:7 last=OOMKilled/137|metrics:prom/statsd-exporter:v0.26:false:1", true, true, LogFormat::Logfmt, 300},
    {"default", "checkout-6f5d4c3b2-lm4np", "rs", "Running", 3 * day, "checkout:registry.example.com/checkout:3.0:false:42:CrashLoopBackOff last=Error/1", true, true, LogFormat::JavaStack, 400},
    {"default", "report-28391745-zt6vb", "job", "Succeeded", 1 * day + 2 * hour, "report:registry.example.com/report:1.0:false:0", true, true, LogFormat::JsonLines, 80},
    {"default", "image-resizer-pending-8kq2d", "job", "Pending", 30, "resizer:registry.example.com/resizer:0.3:false:0", false, false, LogFormat::Empty, 0},
    {"default", "legacy-db-0", "sts", "Unknown", 10 * day, "postgres:postgres:11:false:2", true, true, LogFormat::Bracketed, 250},
    {"default", "log-garbler-54c8d-h7j2k", "rs", "Running", 7 * minute + 40, "garbler:busybox:1.36:true:0", true, true, LogFormat::InvalidUtf8, 60},
    {"default", "everything-logger-77f9c-b5n8m", "rs", "Running", 19 * hour, "app:registry.example.com/everything:0.1:true:1", true, true, LogFormat::Mixed, 1300},

    {"kube-system", "coredns-76f75df574-8xk2p", "rs", "Running", 30 * day, "coredns:registry.k8s.io/coredns/coredns:v1.11.1:true:0 distroless", true, true, LogFormat::BareTime, 120},
    {"kube-system", "coredns-76f75df574-p9v4w", "rs", "Running", 30 * day, "coredns:registry.k8s.io/coredns/coredns:v1.11.1:true:1 distroless", true, true, LogFormat::BareTime, 120},
    {"kube-system", "etcd-control-plane", "node", "Running", 30 * day, "etcd:registry.k8s.io/etcd:3.5.15-0:true:0", true, true, LogFormat::JsonLines, 600},
    {"kube-system", "kube-apiserver-control-plane", "node", "Running", 30 * day, "kube-apiserver:registry.k8s.io/kube-apiserver:v1.32.0:true:0", true, true, LogFormat::Klog, 1100},
    {"kube-system", "kube-controller-manager-control-plane", "node", "Running", 30 * day, "kube-controller-manager:registry.k8s.io/kube-controller-manager:v1.32.0:true:2", true, true, LogFormat::Klog, 500},
    {"kube-system", "kube-proxy-7h2xq", "ds", "Running", 30 * day, "kube-proxy:registry.k8s.io/kube-proxy:v1.32.0:true:0", true, true, LogFormat::Klog, 90},
    {"kube-system", "kube-scheduler-control-plane", "node", "Running", 30 * day, "kube-scheduler:registry.k8s.io/kube-scheduler:v1.32.0:true:1", true, true, LogFormat::Klog, 200},

    {"cert-manager", "cert-manager-5d7f97b46d-ld8sh", "rs", "Running", 20 * day, "cert-manager-controller:quay.io/jetstack/cert-manager-controller:v1.16.2:true:0", true, true, LogFormat::Klog, 400},
    {"cert-manager", "cert-manager-cainjector-7c9b8-k2l9x", "rs", "Running", 20 * day, "cert-manager-cainjector:quay.io/jetstack/cert-manager-cainjector:v1.16.2:true:0", true, true, LogFormat::Klog, 100},
    {"cert-manager", "cert-manager-webhook-6b8d7-r4t5y", "rs", "Running", 20 * day, "cert-manager-webhook:quay.io/jetstack/cert-manager-webhook:v1.16.2:true:0", true, true, LogFormat::JsonLines, 100},

    {"app-9", "shop-api-6c7d8e9f0-a1b2c", "rs", "Running", 3 * day, "auth-proxy:registry.example.com/oauth2-proxy:7.6:false:5|shop:registry.example.com/shop:9.0:true:0|cache:redis:7.4:true:0", true, true, LogFormat::IsoLevels, 700, "shop"},
    {"app-9", "shop-worker-0", "sts", "Running", 2 * day + 20 * hour, "worker:registry.example.com/shop-worker:9.0:true:0", true, true, LogFormat::Logfmt, 150},
    {"app-10", "shop-api-8f9a0b1c2-d3e4f", "rs", "Running", 2 * day, "shop:registry.example.com/shop:10.0:true:0", true, true, LogFormat::IsoLevels, 300},
    {"app-10", "shop-migrate-q7w8e", "job", "Failed", 2 * day, "migrate:registry.example.com/shop-migrate:10.0:false:0", true, true, LogFormat::JavaStack, 60},

    {"dev", "dev-shell", "", "Running", 5 * hour, "shell:debian:bookworm:true:0", true, true, LogFormat::BareTime, 40},
    {"dev", "test-runner-n5m6b", "job", "Failed", 50 * minute, "tests:registry.example.com/tests:latest:false:0", true, true, LogFormat::AnsiColours, 220},
    {"dev", "db-migrate-k8j7h", "job", "Succeeded", 4 * hour, "migrate:registry.example.com/migrate:0.9:false:0", true, true, LogFormat::Bracketed, 45},
    {"dev", "preview-ui-4d5e6-f7g8h", "rs", "Pending", 12, "ui:registry.example.com/preview:pr-311:false:0:ContainerCreating", true, true, LogFormat::Empty, 0},
    {"dev", "sidecar-demo-9z8y7", "job", "Running", 15 * minute, "app:registry.example.com/app:dev:true:0|sidecar:registry.example.com/sidecar:dev:false:0", true, true, LogFormat::JsonLines, 90},

    {"staging", "web-frontend-5b6c7d8e9-s1t2u", "rs", "Running", 12 * day, "nginx:nginx:1.27:true:0", true, true, LogFormat::AccessLog, 1050},
    {"staging", "api-server-7e8f9a0b1-v3w4x", "rs", "Running", 12 * day, "api:registry.example.com/api:2.5.0-rc1:true:12", true, true, LogFormat::IsoLevels, 500},
    {"staging", "storefront-6d8b4f7c95-2xkq7", "rs", "Running", 47 * minute, "storefront:registry.example.com/storefront:4.2.0:true:0", true, true, LogFormat::JsonNested, 200},
    {"staging", "storefront-6d8b4f7c95-h9vbn", "rs", "Running", 47 * minute, "storefront:registry.example.com/storefront:4.2.0:true:0", true, true, LogFormat::LogfmtValues, 200},
    {"staging", "storefront-6d8b4f7c95-tw5mz", "rs", "Running", 46 * minute, "storefront:registry.example.com/storefront:4.2.0:true:1", true, true, LogFormat::IsoLevels, 200},
    {"staging", "event-ticker-7f6d9b5c48-m4xq2", "rs", "Running", 15 * minute, "ticker:registry.example.com/event-ticker:1.4.2:true:0", true, true, LogFormat::Live, 100},
    {"staging", "search-indexer-0", "sts", "Pending", 9 * minute, "indexer:registry.example.com/search-indexer:2.0:false:0", false, false, LogFormat::Empty, 0},
    {"staging", "cron-cleanup-29011520-abcde", "job", "Succeeded", 6 * hour, "cleanup:busybox:1.36:false:0", true, true, LogFormat::BareTime, 10},

    {"monitoring", "prometheus-server-0", "sts", "Running", 15 * day, "prometheus:prom/prometheus:v2.54.1:true:0|config-reloader:quay.io/prometheus-operator/prometheus-config-reloader:v0.77.1:true:0|thanos-sidecar:quay.io/thanos/thanos:v0.36.1:true:1", true, true, LogFormat::Logfmt, 1000},
    {"monitoring", "grafana-7f8d9c6b5-m2n3b", "rs", "Running", 15 * day, "grafana:grafana/grafana:11.3.0:true:0", true, true, LogFormat::Logfmt, 300},
    {"monitoring", "node-exporter-h4j5k", "ds", "Running", 15 * day, "node-exporter:prom/node-exporter:v1.8.2:true:0", true, true, LogFormat::Logfmt, 50},
    {"monitoring", "alertmanager-0", "sts", "Unknown", 9 * day, "alertmanager:prom/alertmanager:v0.27.0:false:3", false, true, LogFormat::Logfmt, 30},
    {"monitoring", "log-archive-0", "sts", "Running", 6 * day, "archiver:registry.example.com/log-archiver:2.1:true:0", true, true, LogFormat::IsoLevels, 0},

    {"payments", "payments-gateway-68c9d-p0o9i", "rs", "Running", 8 * day, "vault-agent-init:hashicorp/vault:1.18:true:0 init exit=Completed/0|gateway:registry.example.com/payments-gateway:5.2:true:0|vault-agent:hashicorp/vault:1.18:true:0", true, true, LogFormat::JavaStack, 1100},
    {"payments", "ledger-0", "sts", "Running", 8 * day, "ledger:registry.example.com/ledger:5.2:true:1", true, true, LogFormat::Bracketed, 600},
    {"payments", "fraud-check-5f6g7-h8i9j", "rs", "Pending", 3 * minute, "fraud:registry.example.com/fraud:1.1:false:0:ImagePullBackOff", true, true, LogFormat::Empty, 0},
    {"payments", "settlement-28391700-qwert", "job", "Failed", 1 * day, "settle:registry.example.com/settlement:5.2:false:0 exit=OOMKilled/137", true, true, LogFormat::JsonLines, 70},
    {"payments", "reconciler-2b3c4-d5e6f", "rs", "Running", 40, "reconciler:registry.example.com/reconciler:5.2:true:0", true, true, LogFormat::IsoLevels, 15},
};
// clang-format on

// Logs that keep growing while the server runs: a line about every `intervalMs`.
struct GrowingSeed {
    const char *name;
    qint64 intervalMs;
};

// Matched by pod name alone, so a name listed here has to be unique across the namespaces. An
// entry that matches no pod has no effect and raises no error.
constexpr GrowingSeed growing[] = {
    {"event-ticker-7f6d9b5c48-m4xq2", 700},
    {"storefront-6d8b4f7c95-2xkq7", 2300},
    {"storefront-6d8b4f7c95-h9vbn", 2900},
    {"storefront-6d8b4f7c95-tw5mz", 3700},
};

// The pod whose log is a million lines over six days (streamed_log.h), for the log ranges.
constexpr const char *kStreamedLogPod = "log-archive-0";
constexpr qint64 kStreamedLogLines = 1'000'000;

struct NamespaceSeed {
    const char *name;
    qint64 ageSeconds;
};

// No pod in the table above is older than its namespace, though some are just as old, such as
// shop-api in app-9 with 3 days; keep to that when changing ages. kube-public, kube-node-lease and
// zz-sandbox have no pods in that table.
constexpr NamespaceSeed namespaces[] = {
    {"default", 30 * day},         {"kube-system", 30 * day},  {"kube-public", 30 * day},
    {"kube-node-lease", 30 * day}, {"cert-manager", 20 * day}, {"monitoring", 15 * day},
    {"staging", 12 * day},         {"payments", 8 * day},      {"app-9", 3 * day},
    {"app-10", 2 * day},           {"dev", 5 * hour},          {"zz-sandbox", 90},
};

// "OOMKilled/137" gives the reason OOMKilled and the code 137. Without a slash the second section
// is empty, toInt() returns 0 and the code becomes 0.
Termination parseTermination(const QString &text) {
    return Termination{text.section(QLatin1Char('/'), 0, 0),
                       text.section(QLatin1Char('/'), 1, 1).toInt()};
}

struct ParsedContainers {
    QList<ContainerRecord> containers;
    QList<ContainerRecord> initContainers;
};

// Splits on '|' into containers, on spaces into the main field and its tokens, and on ':' into the
// parts of the main field, so none of these characters can be used inside a name or a reason. Init
// containers go to a list of their own; both lists keep the order of the text.
ParsedContainers parseContainers(const char *text) {
    ParsedContainers out;
    for (const QString &entry : QString::fromLatin1(text).split(QLatin1Char('|'))) {
        const QStringList words = entry.split(QLatin1Char(' '));
        // Images hold ':' themselves, so fields are taken from both ends.
        const QStringList parts = words.first().split(QLatin1Char(':'));
        ContainerRecord c;
        c.name = parts.first();
        // Decides by the first character of the last part, so that part must not be empty and a
        // reason must not start with a digit.
        const bool waiting = !parts.last().at(0).isDigit(); // a reason, not a restart count
        // How many parts after the image belong to the state: ready and restarts, plus the reason
        // if there is one. "api:registry.example.com/api:2.4.1:true:3" has five parts and a tail
        // of 2, so ready is part 3 and restarts part 4.
        const int tail = waiting ? 3 : 2;
        c.ready = parts.at(parts.size() - tail) == QLatin1String("true");
        c.restartCount = parts.at(parts.size() - tail + 1).toLongLong();
        if (waiting)
            c.waitingReason = parts.last();
        // Joins what lies between the name and the tail. In the example with five parts that is 5
        // - 1 - 2 = 2 parts, "registry.example.com/api" and "2.4.1", put together again with the
        // ':' that split() removed.
        c.image = parts.mid(1, parts.size() - 1 - tail).join(QLatin1Char(':'));
        bool init = false;
        // The first word was the main field. A token that matches none of the branches is skipped
        // silently, so a misspelt one just has no effect. "exit=" and "last=" are both five
        // characters long, hence mid(5) for each.
        for (const QString &word : words.mid(1)) {
            if (word == QLatin1String("init"))
                init = true;
            else if (word == QLatin1String("distroless"))
                c.hasShell = false;
            else if (word.startsWith(QLatin1String("exit=")))
                c.terminated = parseTermination(word.mid(5));
            else if (word.startsWith(QLatin1String("last=")))
                c.lastTerminated = parseTermination(word.mid(5));
        }
        // Has to follow the token loop, so that an explicit "last=" wins: the worker with 7
        // restarts keeps OOMKilled/137, while the api container with 3 restarts and no token gets
        // Error/1.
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

// The order is part of the data. seedCluster uses entry 0 for control-plane pods and entries 1 and
// 2 for the rest, and writes the index into the pod address, which has to agree with the third
// number of the cidr. addFloodPod takes entry 1.
constexpr NodeSeed nodes[] = {
    {"control-plane", "192.168.49.2", "10.244.0.0/24", true, "4", "8129676Ki"},
    {"worker-1", "192.168.49.3", "10.244.1.0/24", false, "8", "16372436Ki"},
    {"worker-2", "192.168.49.4", "10.244.2.0/24", false, "8", "16372436Ki"},
};

// The events a pod's life leaves behind, as the scheduler and the kubelet record them.
class EventLog {
public:
    // Keeps references only, so the state and the pod must outlive this object. The events copy
    // the pod's uid and node name, so those have to be set before the first event is added.
    EventLog(ClusterState &state, const PodRecord &pod) : m_state(state), m_pod(pod) {}

    // An event that happened once needs only `first`: an invalid `last` is replaced by it and the
    // count is 1. An empty fieldPath is for events about the whole pod, such as scheduling.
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
        // The source is derived from the reason, so callers don't pass it. A new reason counts as
        // the kubelet's unless it is added here.
        const bool scheduler =
            reason == QLatin1String("Scheduled") || reason == QLatin1String("FailedScheduling");
        e.sourceComponent = scheduler ? QStringLiteral("default-scheduler")
                            : reason == QLatin1String("OOMKilling")
                                ? QStringLiteral("kernel-monitor")
                                : QStringLiteral("kubelet");
        // The scheduler's events carry no host. The kubelet's and the kernel monitor's name the
        // node the pod is on.
        if (!scheduler)
            e.sourceHost = m_pod.nodeName;
        e.count = count;
        e.firstTimestamp = first;
        e.lastTimestamp = last.isValid() ? last : first;
        m_state.addEvent(std::move(e));
    }

    // Writes one container's history, chosen by its waiting reason. One still being created has
    // only begun to pull, and one whose image can't be pulled has repeated failures; both return
    // early, since nothing has run. Otherwise the container ran at least once and gets pull,
    // create and start events, followed by warnings that depend on how it ended and whether it is
    // ready. `now` is the time that recent events are counted back from.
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
            // One try for each 30 seconds of the pod's age, and at least two. The fraud-check pod
            // is 180 seconds old, which gives 6 tries, and 12 for the two back-off events, which
            // count double.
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
        // The first start is not a restart, so 42 restarts mean 43 runs, and the Created and
        // Started events below have a count of 43.
        const qint64 runs = c.restartCount + 1;
        // seedCluster sets startedAt only for regular containers that have restarted or are in
        // CrashLoopBackOff. The others fall back to 5 seconds after the pod's creation.
        const QDateTime lastStart = c.startedAt.isValid() ? c.startedAt : begin.addSecs(3);
        // The first run pulls the image; restarts find it on the node.
        const qint64 pullMs = 900 + qHash(c.image) % 4000;
        // The milliseconds are padded to three digits: 1007 ms becomes "1.007s", where an unpadded
        // remainder would read "1.7s".
        const QString pullTime =
            QStringLiteral("%1.%2s").arg(pullMs / 1000).arg(pullMs % 1000, 3, 10, QLatin1Char('0'));
        add(normal, QStringLiteral("Pulling"), QStringLiteral("Pulling image ") + image, begin, {},
            1, path);
        // The first arg() call fills %1 and both places of %2. The second fills the lowest marker
        // left, %3, with a size from 20000000 to 109999999 that also depends on the image name.
        add(normal, QStringLiteral("Pulled"),
            QStringLiteral("Successfully pulled image %1 in %2 (%2 including waiting). Image "
                           "size: %3 bytes.")
                .arg(image, pullTime)
                .arg(20000000 + qHash(c.image) % 90000000),
            begin, {}, 1, path);
        // Covers the restarts alone, so together with the pull above the Pulled events add up to
        // `runs`, the same as Created and Started.
        if (runs > 1)
            add(normal, QStringLiteral("Pulled"),
                QStringLiteral("Container image %1 already present on machine").arg(image),
                begin.addSecs(60), lastStart, runs - 1, path);
        add(normal, QStringLiteral("Created"), QStringLiteral("Created container ") + c.name,
            begin.addSecs(1), lastStart, runs, path);
        add(normal, QStringLiteral("Started"), QStringLiteral("Started container ") + c.name,
            begin.addSecs(1), lastStart, runs, path);
        if (c.waitingReason == QLatin1String("CrashLoopBackOff")) {
            // The last back-off is 20 seconds before `now`, because the container is still
            // waiting. With 42 restarts the count is 378.
            add(warning, QStringLiteral("BackOff"),
                QStringLiteral("Back-off restarting failed container %1 in pod %2_%3(%4)")
                    .arg(c.name, m_pod.name, m_pod.namespaceName, m_pod.uid),
                begin.addSecs(60), now.addSecs(-20), c.restartCount * 9, path);
        } else if (c.lastTerminated && c.lastTerminated->exitCode != 0 && !c.ready) {
            // For a container that is not ready and whose previous instance failed, but which is
            // no longer held back: the last back-off lies 15 seconds before the current start. The
            // auth-proxy container with 5 restarts gets a count of 15.
            add(warning, QStringLiteral("BackOff"),
                QStringLiteral("Back-off restarting failed container %1 in pod %2_%3(%4)")
                    .arg(c.name, m_pod.name, m_pod.namespaceName, m_pod.uid),
                begin.addSecs(90), lastStart.addSecs(-15), c.restartCount * 3, path);
        }
        // Either instance counts: the previous one, as in worker-queue-0, or the current one, as
        // in the settlement pod.
        const bool oom =
            (c.lastTerminated && c.lastTerminated->reason == QLatin1String("OOMKilled")) ||
            (c.terminated && c.terminated->reason == QLatin1String("OOMKilled"));
        if (oom) {
            // If the current instance has ended, the kill is dated once, 120 seconds after
            // `begin`. Otherwise the last kill comes 10 seconds before the current start. The
            // settlement container has no restarts, so max() raises its count from 0 to 1. The
            // process number, 31000 to 39999, is derived from the pod's name.
            add(warning, QStringLiteral("OOMKilling"),
                QStringLiteral("Memory cgroup out of memory: Killed process %1 (%2) "
                               "total-vm:1289332kB, anon-rss:262144kB, file-rss:10240kB, "
                               "shmem-rss:0kB, UID:1000 pgtables:1024kB oom_score_adj:985")
                    .arg(31000 + qHash(m_pod.name) % 9000)
                    .arg(c.name),
                begin.addSecs(120), c.terminated ? begin.addSecs(120) : lastStart.addSecs(-10),
                std::max<qint64>(1, c.restartCount), path);
        }
        // Only a running container can fail its readiness probe. Without the phase check, finished
        // Job containers, which are not ready either, would get this warning too. The sidecar of
        // sidecar-demo never restarted, so it has one run and a count of 40.
        if (c.waitingReason.isEmpty() && !init && !c.ready && !c.terminated &&
            m_pod.phase == QLatin1String("Running")) {
            add(warning, QStringLiteral("Unhealthy"),
                QStringLiteral("Readiness probe failed: HTTP probe failed with statuscode: 503"),
                begin.addSecs(15), now.addSecs(-5), std::max<qint64>(3, runs * 40), path);
        }
    }

private:
    ClusterState &m_state;
    const PodRecord &m_pod;
};

// One uid per controller, shared by the pods it made.
class Owners {
public:
    // The first request for a namespace, kind and name draws a new uid, and later ones return the
    // same. The three storefront pods thus point to one ReplicaSet. Cluster-scoped owners pass an
    // empty namespace, which gives a key such as "/Node/control-plane".
    OwnerReference get(ClusterState &state, const QString &ns, const char *apiVersion,
                       const char *kind, const QString &name) {
        const QString key = ns + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + name;
        auto it = m_uids.find(key);
        if (it == m_uids.end())
            it = m_uids.insert(key, state.newUid());
        return OwnerReference{QLatin1String(apiVersion), QLatin1String(kind), name, *it};
    }

private:
    QHash<QString, QString> m_uids;
};

// A short, stable hash in the alphabet Kubernetes uses for generated names.
QString nameHash(const QString &text, int length) {
    static constexpr char alphabet[] = "bcdfghjklmnpqrstvwxz2456789";
    quint64 h = qHash(text, 0x5eed);
    QString out;
    for (int i = 0; i < length; ++i) {
        out.append(QLatin1Char(alphabet[h % (sizeof(alphabet) - 1)]));
        h = h / (sizeof(alphabet) - 1) + 0x9e3779b97f4a7c15ull * (i + 1);
    }
    return out;
}

// The owner reference and the labels its controller puts on a pod, from the pod's name.
void setOwner(ClusterState &state, Owners &owners, PodRecord &pod, const char *kind) {
    const QString code = QLatin1String(kind);
    const QString base = pod.name.section(QLatin1Char('-'), 0, -2); // without the last part
    // The workload's name: a Deployment's without the ReplicaSet hash, a CronJob's without
    // the schedule time in its Job's name.
    QString app = base;
    if (code == QLatin1String("rs") || code == QLatin1String("job")) {
        const QString last = base.section(QLatin1Char('-'), -1);
        // A ReplicaSet's hash is always cut off, a Job's last part only if it is a positive
        // number. "report-28391745" becomes "report", but "shop-migrate" stays whole, because
        // toLongLong() returns 0 for "migrate".
        if (code == QLatin1String("rs") || last.toLongLong() > 0)
            app = base.section(QLatin1Char('-'), 0, -2);
    }
    auto &labels = pod.labels;
    if (code == QLatin1String("rs")) {
        pod.owner = owners.get(state, pod.namespaceName, "apps/v1", "ReplicaSet", base);
        labels.insert(QStringLiteral("app"), app);
        labels.insert(QStringLiteral("pod-template-hash"), base.section(QLatin1Char('-'), -1));
    } else if (code == QLatin1String("sts")) {
        pod.owner = owners.get(state, pod.namespaceName, "apps/v1", "StatefulSet", base);
        labels.insert(QStringLiteral("app"), app);
        // The ordinal from the end of the name: "0" for worker-queue-0.
        labels.insert(QStringLiteral("apps.kubernetes.io/pod-index"),
                      pod.name.section(QLatin1Char('-'), -1));
        labels.insert(QStringLiteral("controller-revision-hash"),
                      base + QLatin1Char('-') + nameHash(base, 10));
        labels.insert(QStringLiteral("statefulset.kubernetes.io/pod-name"), pod.name);
    } else if (code == QLatin1String("ds")) {
        pod.owner = owners.get(state, pod.namespaceName, "apps/v1", "DaemonSet", base);
        labels.insert(QStringLiteral("app"), app);
        labels.insert(QStringLiteral("controller-revision-hash"), nameHash(base, 10));
        labels.insert(QStringLiteral("pod-template-generation"), QStringLiteral("1"));
    } else if (code == QLatin1String("job")) {
        pod.owner = owners.get(state, pod.namespaceName, "batch/v1", "Job", base);
        labels.insert(QStringLiteral("app"), app);
        // The uid is read from the owner set just above, so the order matters. Kubernetes puts
        // these two labels on a Job's pods both with and without the batch.kubernetes.io prefix,
        // so a selector can use either form.
        labels.insert(QStringLiteral("batch.kubernetes.io/controller-uid"), pod.owner->uid);
        labels.insert(QStringLiteral("batch.kubernetes.io/job-name"), base);
        labels.insert(QStringLiteral("controller-uid"), pod.owner->uid);
        labels.insert(QStringLiteral("job-name"), base);
    } else if (code == QLatin1String("node")) {
        // A static pod: the kubelet runs it from a manifest on the node and names the node as
        // its owner.
        pod.owner = owners.get(state, {}, "v1", "Node", pod.nodeName);
        // Cuts 14 characters, which turns "etcd-control-plane" into "etcd". The suffix is not
        // checked, so "node" rows have to end with it.
        labels.insert(QStringLiteral("component"),
                      pod.name.chopped(QStringLiteral("-control-plane").size()));
        labels.insert(QStringLiteral("tier"), QStringLiteral("control-plane"));
    } else {
        // Made by hand from a copy of a Deployment's pod template: the template's labels came
        // along, an owner did not.
        labels.insert(QStringLiteral("app"), pod.name.section(QLatin1Char('-'), 0, 0));
        // The same hash as in the name of the api-server pod in the default namespace.
        labels.insert(QStringLiteral("pod-template-hash"), QStringLiteral("5c6b7d8f9"));
    }
}

} // namespace

// Each pod is completed before addPod() and its events are written after it, from the stored
// record. Events are dated from `start`, the same moment the ages are counted from.
void seedCluster(ClusterState &state) {
    const QDateTime start = state.start();
    for (const NamespaceSeed &ns : namespaces)
        state.addNamespace(QString::fromLatin1(ns.name), start.addSecs(-ns.ageSeconds));
    for (const NodeSeed &seed : nodes) {
        NodeRecord node;
        node.name = QString::fromLatin1(seed.name);
        // A day older than the oldest pods and namespaces, which are 30 days old.
        node.created = start.addSecs(-31 * day);
        node.internalIP = QString::fromLatin1(seed.ip);
        node.podCIDR = QString::fromLatin1(seed.cidr);
        node.controlPlane = seed.controlPlane;
        node.cpu = QString::fromLatin1(seed.cpu);
        node.memory = QString::fromLatin1(seed.memory);
        state.addNode(std::move(node));
    }

    // Lives for the whole loop, so that pods far apart in the table can still share an owner.
    Owners owners;
    int index = 0;
    for (const PodSeed &seed : pods) {
        PodRecord pod;
        pod.namespaceName = QString::fromLatin1(seed.ns);
        pod.name = QString::fromLatin1(seed.name);
        pod.phase = QString::fromLatin1(seed.phase);
        pod.created = start.addSecs(-seed.ageSeconds);
        auto [containers, initContainers] = parseContainers(seed.containers);
        // Runs before the lists move into the pod, and leaves init containers alone. A third of
        // the pod's age, at most two hours, always lies after the pod's creation: api-server is
        // 18720 seconds old, so its restarted container began 6240 seconds before `start`.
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
        // An unscheduled pod keeps an empty nodeName, which the event code further down tests.
        if (seed.scheduled) {
            // Control-plane components run on their node; the rest alternate between workers.
            const int node = pod.name.endsWith(QLatin1String("-control-plane")) ? 0 : index % 2 + 1;
            pod.nodeName = QString::fromLatin1(nodes[node].name);
            pod.hostIP = QString::fromLatin1(nodes[node].ip);
            pod.podIP = QStringLiteral("10.244.%1.%2").arg(node).arg(10 + index);
        }
        // Comes after the node is chosen, because a static pod's owner is its node.
        setOwner(state, owners, pod, seed.owner);
        pod.logFormat = seed.log;
        pod.logLines = seed.logLines;
        for (const GrowingSeed &g : growing) {
            if (pod.name == QLatin1String(g.name))
                pod.lineIntervalMs = g.intervalMs;
        }
        if (pod.name == QLatin1String(kStreamedLogPod))
            pod.streamedLogLines = kStreamedLogLines;
        // Copied before the move below, which may leave the pod's strings empty; the lookup after
        // it needs both.
        const QString ns = pod.namespaceName, name = pod.name;
        state.addPod(std::move(pod));
        // Counted before either `continue` further down, so unscheduled pods use up an index too.
        ++index;

        // The local pod has been moved from, so the events are built from the record the state
        // holds, with its uid, which is not set here. The result is used unchecked, because the
        // pod was added just before.
        const PodRecord &stored = *state.findPod(ns, name);
        EventLog events(state, stored);
        if (stored.nodeName.isEmpty()) {
            // About one attempt a minute, kept between 1 and 50: a pod 30 seconds old gets 1, one
            // of 9 minutes gets 9. The message speaks of three nodes, one of them the control
            // plane, and has to change along with the node table.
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
        // Init containers come first, since they run to their end before the regular ones start.
        for (const ContainerRecord &c : stored.initContainers)
            events.container(c, true, start);
        for (const ContainerRecord &c : stored.containers)
            events.container(c, false, start);
    }
    // Has to come after the loop, as it works from the pods added so far.
    state.workloads().deriveFromPods();
}

// Adds `count` pods whose fields are computed from the loop index, so that phases, readiness,
// restarts, labels and log formats vary in a repeatable way. Unlike seedCluster it writes no
// events. Zero or a negative count adds nothing.
void addGeneratedPods(ClusterState &state, int count) {
    const QDateTime start = state.start();
    constexpr std::array formats{LogFormat::IsoLevels, LogFormat::Logfmt, LogFormat::JsonLines,
                                 LogFormat::Klog, LogFormat::AccessLog};
    // Declared outside the loop because it carries the name and uid over to the next nine pods.
    // Index 0 fills it before its first use.
    OwnerReference owner{QStringLiteral("apps/v1"), QStringLiteral("ReplicaSet"), {}, {}};
    for (int i = 0; i < count; ++i) {
        PodRecord pod;
        pod.namespaceName = QStringLiteral("default");
        // Ten pods to a ReplicaSet, named after it.
        if (i % 10 == 0) {
            // Pod 57 belongs to bench-00005 and is called bench-00005-7. The padding to five
            // digits keeps the names in numeric order when they are sorted as text.
            owner.name = QStringLiteral("bench-%1").arg(i / 10, 5, 10, QLatin1Char('0'));
            owner.uid = state.newUid();
        }
        pod.owner = owner;
        pod.name = QStringLiteral("%1-%2").arg(owner.name).arg(i % 10);
        pod.phase = i % 97 == 0 ? QStringLiteral("Pending") : QStringLiteral("Running");
        // Each pod is 37 seconds older than the one before: pod 10 was created 375 seconds before
        // the start. The cast makes the product 64 bits wide, so a large index can't overflow an
        // int.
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
        // Sixteen values, so a label selector on one shard picks about a sixteenth of these pods.
        pod.labels.insert(QStringLiteral("shard"), QString::number(i % 16));
        pod.logFormat = formats[i % formats.size()];
        pod.logLines = 40;
        state.addPod(std::move(pod));
    }
}

// Adds one pod that logs at about the given rate. Zero or less means no such pod; the early return
// also keeps the division by linesPerSecond further down from dividing by zero.
void addFloodPod(ClusterState &state, int linesPerSecond) {
    if (linesPerSecond <= 0)
        return;
    const QDateTime start = state.start();
    PodRecord pod;
    pod.namespaceName = QStringLiteral("monitoring");
    pod.name = QStringLiteral("log-flood-0");
    pod.phase = QStringLiteral("Running");
    pod.created = start.addSecs(-10);
    ContainerRecord flood;
    flood.name = QStringLiteral("flood");
    flood.image = QStringLiteral("registry.example.com/log-flood:1.0");
    flood.ready = true;
    // Its log starts here: a few thousand lines by the first fetch, whatever the rate.
    flood.startedAt = start.addSecs(-5);
    pod.containers = {flood};
    pod.nodeName = QString::fromLatin1(nodes[1].name);
    pod.hostIP = QString::fromLatin1(nodes[1].ip);
    pod.podIP = QStringLiteral("10.244.1.250");
    pod.logFormat = LogFormat::IsoLevels;
    // Steps are never shorter than 10 ms, so higher rates write more lines per step. Both
    // divisions drop the remainder: 2550 a second becomes 25 lines every 10 ms, which is 2500, and
    // 30 a second becomes one step every 33 ms.
    if (linesPerSecond >= 100) {
        pod.lineIntervalMs = 10;
        pod.linesPerStep = linesPerSecond / 100;
    } else {
        pod.lineIntervalMs = 1000 / linesPerSecond;
    }
    state.addPod(std::move(pod));
}
