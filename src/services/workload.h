#pragma once

#include "models/kubernetes_resource.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The workload a pod belongs to, read from its controller: a Deployment (through its
// ReplicaSet), a StatefulSet, a DaemonSet, a Job or any other controller. Pods of one workload
// share its logs view.
struct Workload {
    QString kind; // "Deployment", "StatefulSet", "DaemonSet", "Job", "ReplicaSet", ...
    QString name;
    QString namespaceName;

    friend bool operator==(const Workload &, const Workload &) = default;
};

// The Deployment that made a ReplicaSet of this name: the name without its "-<pod-template-hash>"
// suffix, or nothing when the name does not end in such a suffix (a ReplicaSet made by hand).
[[nodiscard]] std::optional<QString> deploymentOfReplicaSet(const QString &replicaSetName);

// The workload of the pod; nothing for a bare pod, a static pod (owned by its node) or an owner
// whose name is not a valid Kubernetes name.
// A ReplicaSet with a hash suffix stands for its Deployment, so that the pods of every
// ReplicaSet of one Deployment (during a rollout) group together. A Job made by a CronJob stays
// a workload of its own.
[[nodiscard]] std::optional<Workload> workloadOf(const Pod &pod);

// The pods of `pods` in the workload of `pod`, by name; empty when `pod` has no workload.
[[nodiscard]] QList<Pod> workloadPods(const QList<Pod> &pods, const Pod &pod);
// The same over `count` pods read one at a time (a list model's rows).
[[nodiscard]] QList<Pod> workloadPods(qsizetype count,
                                      const std::function<const Pod &(qsizetype)> &podAt,
                                      const Pod &pod);
