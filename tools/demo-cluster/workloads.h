#pragma once

#include "change_log.h"
#include "cluster_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <tuple>

// The apps/v1 objects behind the seeded pods: Deployments (through their ReplicaSets),
// StatefulSets and DaemonSets, and the controllers that keep their pods in line with them.
enum class WorkloadKind { Deployment, ReplicaSet, StatefulSet, DaemonSet };

struct WorkloadRecord {
    WorkloadKind kind = WorkloadKind::Deployment;
    QString name;
    QString namespaceName;
    QString uid;
    QDateTime created;
    QMap<QString, QString> labels;   // metadata.labels
    QMap<QString, QString> selector; // spec.selector.matchLabels
    QMap<QString, QString> templateAnnotations;
    qint64 generation = 1;
    qint64 observedGeneration = 1;
    int replicas = 1; // spec.replicas; a DaemonSet: the nodes it runs on
    // The pods' template revision: a Deployment's and ReplicaSet's pod-template-hash, a
    // StatefulSet's update revision, a DaemonSet's controller-revision-hash.
    QString revision;
    QString currentRevision;             // a StatefulSet's pods before an update: their revision
    qint64 revisionCount = 1;            // deployment.kubernetes.io/revision
    std::optional<OwnerReference> owner; // a ReplicaSet's Deployment
    PodRecord podTemplate; // what a new pod starts from (its name, uid, json are replaced)
    // The status, as the controller last counted the pods.
    int statusReplicas = 0;
    int updatedReplicas = 0;
    int readyReplicas = 0;
    int availableReplicas = 0;
    bool rollingOut = false;
    QByteArray json;
    qint64 resourceVersion = 0;
};

// One record type per kind, so that each has its own history and watches (ResourceTraits).
template <WorkloadKind K> struct KindRecord : WorkloadRecord {};
using DeploymentRecord = KindRecord<WorkloadKind::Deployment>;
using ReplicaSetRecord = KindRecord<WorkloadKind::ReplicaSet>;
using StatefulSetRecord = KindRecord<WorkloadKind::StatefulSet>;
using DaemonSetRecord = KindRecord<WorkloadKind::DaemonSet>;

namespace workload_json {
QByteArray render(const WorkloadRecord &record, qint64 resourceVersion);
// The autoscaling/v1 Scale of a Deployment or StatefulSet.
QByteArray renderScale(const WorkloadRecord &record);
// The apps group, as /apis lists it, and the resources of apps/v1.
QByteArray appsGroup();
QByteArray appsResources();
const char *kindName(WorkloadKind kind);
const char *resourceName(WorkloadKind kind); // the plural: "deployments"
} // namespace workload_json

// The workloads of the cluster and their controllers. A change of the template (a restart) or
// of the replicas (a scale) sets its controller going: one step a tick, pods are created
// (Pending, then Running and ready on a later tick) and deleted through the cluster's state, so
// the pod watches see each, until the pods match the workload again. Pods that are not part of a
// rollout are left as they are (the seeded broken ones stay broken until they are replaced).
class Workloads : public QObject {
public:
    explicit Workloads(ClusterState &state);

    template <WorkloadKind K> struct Shelf {
        std::map<QString, std::map<QString, std::shared_ptr<const KindRecord<K>>>> items;
        ChangeLog<KindRecord<K>> changes;
    };

    template <WorkloadKind K> [[nodiscard]] const Shelf<K> &shelf() const {
        return std::get<int(K)>(m_shelves);
    }
    [[nodiscard]] const WorkloadRecord *find(WorkloadKind kind, const QString &ns,
                                             const QString &name) const;
    template <WorkloadKind K>
    [[nodiscard]] QList<std::shared_ptr<const KindRecord<K>>>
    records(const std::optional<QString> &ns) const {
        QList<std::shared_ptr<const KindRecord<K>>> out;
        for (const auto &[namespaceName, byName] : shelf<K>().items) {
            if (ns && namespaceName != *ns)
                continue;
            for (const auto &[name, record] : byName)
                out.append(record);
        }
        return out;
    }

    // Derives the workloads from the pods the cluster holds now (their owner references).
    void deriveFromPods();

    // The record as `update` leaves it (desired-state fields only), stored and set rolling unless
    // `dryRun`. Bumps the generation when the desired state changed.
    const WorkloadRecord *updateSpec(const WorkloadRecord &current, int replicas,
                                     const QMap<QString, QString> &templateAnnotations, bool dryRun,
                                     WorkloadRecord *preview = nullptr);

    // How long a controller waits between its steps.
    void setStepInterval(int ms) { m_timer.setInterval(ms); }

    void startHistory(qint64 resourceVersion);
    void setHistoryCapacity(qsizetype changes);

private:
    template <WorkloadKind K> Shelf<K> &shelf() { return std::get<int(K)>(m_shelves); }
    void put(const WorkloadRecord &record);
    template <WorkloadKind K> void store(const WorkloadRecord &record, qint64 version);
    void step();
    // One step of the controller of `record`; false once its pods match it.
    bool stepDeployment(WorkloadRecord record);
    bool stepStatefulSet(WorkloadRecord record);
    bool stepDaemonSet(WorkloadRecord record);
    [[nodiscard]] QList<const PodRecord *> podsOf(const WorkloadRecord &record) const;
    // Turns one Pending pod this controller made into a running one; false when there is none.
    bool startOne(const QList<const PodRecord *> &pods);
    void createPod(const WorkloadRecord &record, const QString &name, const QString &revision,
                   const std::optional<OwnerReference> &owner, const QString &node = {});
    void deletePod(const PodRecord &pod);
    const WorkloadRecord &replicaSetFor(const WorkloadRecord &deployment, const QString &hash);
    void countStatus(WorkloadRecord &record, const QList<const PodRecord *> &pods) const;
    [[nodiscard]] QString suffix(int length);

    ClusterState &m_state;
    std::tuple<Shelf<WorkloadKind::Deployment>, Shelf<WorkloadKind::ReplicaSet>,
               Shelf<WorkloadKind::StatefulSet>, Shelf<WorkloadKind::DaemonSet>>
        m_shelves;
    QTimer m_timer;
    struct Key {
        WorkloadKind kind;
        QString ns;
        QString name;
        friend bool operator<(const Key &a, const Key &b) {
            return std::tie(a.kind, a.ns, a.name) < std::tie(b.kind, b.ns, b.name);
        }
    };
    std::map<Key, bool> m_rolling;              // the workloads whose controllers have work
    using PodKey = std::pair<QString, QString>; // namespace, name
    QSet<PodKey> m_starting;                    // pods made by a controller, not running yet
    QMap<PodKey, QStringList> m_freedNodes;     // a DaemonSet's nodes whose pod was replaced
    quint64 m_counter = 0;
};

bool isReady(const PodRecord &pod);
