#pragma once

#include "change_log.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class Workloads;

// The kinds of log text a pod prints; the text itself is produced on demand (log_generator).
enum class LogFormat {
    IsoLevels,    // 2026-01-01T12:00:00.000Z INFO …
    Logfmt,       // time="…" level=info msg="…"
    Bracketed,    // [2026-01-01 12:00:00] ERROR …
    BareTime,     // 12:00:00 WARN …
    Klog,         // I0101 12:00:00.000000       1 file.go:42] …
    JsonLines,    // {"ts":"…","level":"info",…}
    JavaStack,    // log lines with Exception stack traces
    AccessLog,    // combined access log
    Mixed,        // several formats, empty and very long lines
    InvalidUtf8,  // one line carries a byte that is not UTF-8
    JsonNested,   // {"ts":"…","level":"info","msg":"…","user":{"id":…,…},"latency_ms":…}
    LogfmtValues, // time=… level=warn msg="…" request_id=… user=… latency=…ms
    Live,         // ISO timestamps and levels, a Python traceback now and then
    AnsiColours,  // a CI job: a colourful logger's styled lines and a test runner's PASS/FAIL
    Empty,        // prints nothing
};

// How a container instance ended: its reason as the kubelet reports it and its exit code.
struct Termination {
    QString reason; // "Error", "OOMKilled", "Completed"
    int exitCode = 0;
};

struct ContainerRecord {
    QString name;
    QString image;
    bool ready = false;
    qint64 restartCount = 0;
    QString waitingReason; // set: the container is waiting (e.g. CrashLoopBackOff)
    // Set: the current instance has ended (a Job's container, a completed init container).
    std::optional<Termination> terminated;
    // Set: the previous instance ended this way; its log is served with previous=true.
    std::optional<Termination> lastTerminated;
    QDateTime startedAt;  // of the current instance; unset: five seconds after the pod's creation
    bool hasShell = true; // false: a distroless image, nothing to exec in it
};

// The controller of a pod (metadata.ownerReferences[0]): a ReplicaSet, StatefulSet, DaemonSet,
// Job, or for a static pod its Node.
struct OwnerReference {
    QString apiVersion; // apps/v1, batch/v1, v1
    QString kind;
    QString name;
    QString uid;
};

struct PodRecord {
    QString name;
    QString namespaceName;
    QString uid;
    QDateTime created;
    QString phase;
    QString hostIP; // empty: not scheduled, the field is left out
    QString podIP;
    QString nodeName;
    QList<ContainerRecord> containers;
    QList<ContainerRecord> initContainers; // run to completion before the containers start
    QString defaultContainer; // the kubectl.kubernetes.io/default-container annotation, if any
    QString restartPolicy = QStringLiteral("Always");
    bool reportsContainerStatuses = true; // false: status has no containerStatuses (0/0)
    QMap<QString, QString> labels;
    LogFormat logFormat = LogFormat::IsoLevels;
    int logLines = 20;         // a fixed log: how many lines it has
    qint64 lineIntervalMs = 0; // set: the log keeps growing, a line about this often
    qint64 linesPerStep = 1;   // a growing log writes this many lines at each of those steps
    // Set: a log this many lines long, too big to be made whole, each line made when it is sent
    // (streamed_log.h).
    qint64 streamedLogLines = 0;
    std::optional<OwnerReference> owner; // the controller that made the pod, if any
    // The API object, rendered once: a stored record never changes, a change stores a new one.
    QByteArray json;
    qint64 resourceVersion = 0; // of this state, as `json` shows it
};

struct NamespaceRecord {
    QString name;
    QString uid;
    QDateTime created;
    QByteArray json;
    qint64 resourceVersion = 0; // of this state, as `json` shows it
};

struct NodeRecord {
    QString name;
    QString uid;
    QDateTime created;
    QString internalIP;
    QString podCIDR;
    bool controlPlane = false;
    QString cpu;    // capacity, e.g. "4"
    QString memory; // capacity, e.g. "16372436Ki"
    QByteArray json;
};

// A core/v1 Event about a pod (or one of its containers, when fieldPath is set).
struct EventRecord {
    QString name;
    QString namespaceName;
    QString uid;
    QString objectKind = QStringLiteral("Pod");
    QString objectName;
    QString objectUid;
    QString fieldPath; // "spec.containers{api}"
    QString type;      // Normal, Warning
    QString reason;
    QString message;
    QString sourceComponent; // kubelet, default-scheduler
    QString sourceHost;
    qint64 count = 1;
    QDateTime firstTimestamp;
    QDateTime lastTimestamp;
    QByteArray json;
};

// Only the keys and the type are kept: the values (registry passwords) are never stored,
// served or logged by the demo cluster.
struct SecretRecord {
    QString name;
    QString namespaceName;
    QString uid;
    QString type;
    QStringList dataKeys;
    QDateTime created;
    QByteArray json;
};

// The in-memory cluster. Maps keep the API's order (namespace, then name). One counter gives
// every change its resourceVersion, whatever the kind of object; the changes of pods and of
// namespaces are kept for a while (see ChangeLog) so that lists at an older version and watches
// can be served, and changed() tells the watches about each.
class ClusterState : public QObject {
    Q_OBJECT

public:
    explicit ClusterState(QDateTime start);
    ~ClusterState() override;

    [[nodiscard]] const QDateTime &start() const { return m_start; }
    [[nodiscard]] qint64 resourceVersion() const { return m_resourceVersion; }

    // Each returns false when the name is taken.
    bool addNamespace(const QString &name, const QDateTime &created);
    bool addPod(PodRecord pod);
    bool addSecret(SecretRecord secret);
    bool addNode(NodeRecord node);
    void addEvent(EventRecord event); // named "<object>.<hex>" when it has no name

    // A new state of an existing pod (same namespace, name and uid); false when there is none.
    bool replacePod(PodRecord pod);

    // The object as deleted (stamped with the deletion's resourceVersion), or null when absent.
    // Deleting a namespace deletes its pods first, each a change of its own.
    std::shared_ptr<const PodRecord> removePod(const QString &ns, const QString &name);
    std::optional<SecretRecord> removeSecret(const QString &ns, const QString &name);
    std::shared_ptr<const NamespaceRecord> removeNamespace(const QString &name);

    [[nodiscard]] const NamespaceRecord *findNamespace(const QString &name) const;
    [[nodiscard]] const PodRecord *findPod(const QString &ns, const QString &name) const;
    [[nodiscard]] const SecretRecord *findSecret(const QString &ns, const QString &name) const;

    // Pods/secrets of one namespace, or of all namespaces when ns is absent, in API order.
    [[nodiscard]] QList<const PodRecord *> pods(const std::optional<QString> &ns) const;
    [[nodiscard]] QList<std::shared_ptr<const PodRecord>>
    podRecords(const std::optional<QString> &ns) const;
    [[nodiscard]] QList<const SecretRecord *> secrets(const std::optional<QString> &ns) const;
    [[nodiscard]] QList<const NamespaceRecord *> namespaces() const;
    [[nodiscard]] QList<std::shared_ptr<const NamespaceRecord>> namespaceRecords() const;
    [[nodiscard]] QList<const NodeRecord *> nodes() const;
    [[nodiscard]] const NodeRecord *findNode(const QString &name) const;
    [[nodiscard]] QList<const EventRecord *> events(const std::optional<QString> &ns) const;
    [[nodiscard]] const EventRecord *findEvent(const QString &ns, const QString &name) const;

    // The recent changes, for lists at an older version and for watches.
    [[nodiscard]] const ChangeLog<PodRecord> &podChanges() const { return m_podChanges; }
    [[nodiscard]] const ChangeLog<NamespaceRecord> &namespaceChanges() const {
        return m_namespaceChanges;
    }
    // Forgets the changes so far: what the cluster holds now is where every history begins, as
    // for an API server that just started.
    void startHistory();
    // How many changes of each kind are kept.
    void setHistoryCapacity(qsizetype changes);

    [[nodiscard]] QString newUid();

    // The apps/v1 objects (workloads.h): their versions come from the same counter.
    [[nodiscard]] Workloads &workloads() { return *m_workloads; }
    [[nodiscard]] const Workloads &workloads() const { return *m_workloads; }
    qint64 nextResourceVersion() { return ++m_resourceVersion; }
    void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    // A pod, a namespace or a workload changed (see podChanges() and namespaceChanges()).
    void changed();

private:
    QDateTime m_start;
    qint64 m_resourceVersion = 1000;
    quint64 m_uidCounter = 0;
    std::map<QString, std::shared_ptr<const NamespaceRecord>> m_namespaces;
    std::map<QString, std::map<QString, std::shared_ptr<const PodRecord>>> m_pods;
    std::map<QString, std::map<QString, SecretRecord>> m_secrets;
    std::map<QString, NodeRecord> m_nodes;
    std::map<QString, std::map<QString, EventRecord>> m_events;
    ChangeLog<PodRecord> m_podChanges;
    ChangeLog<NamespaceRecord> m_namespaceChanges;
    std::unique_ptr<Workloads> m_workloads;
};

// JSON renderings of the records (resource_json.cpp).
namespace resource_json {
QByteArray renderPod(const PodRecord &pod, qint64 resourceVersion);
QByteArray renderNamespace(const NamespaceRecord &ns, qint64 resourceVersion);
QByteArray renderSecret(const SecretRecord &secret, qint64 resourceVersion);
QByteArray renderNode(const NodeRecord &node, qint64 resourceVersion);
QByteArray renderEvent(const EventRecord &event, qint64 resourceVersion);
// The STATUS column kubectl shows for a pod: a waiting or terminated reason, else the phase.
QString podStatusText(const PodRecord &pod);
// Age text in the style kubectl shows: 45s, 5m12s, 3h, 2d4h, 12d.
QString humanAge(qint64 seconds);
} // namespace resource_json
