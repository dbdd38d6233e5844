#pragma once

#include "cluster_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// What a metrics server would report of the pods' usage: every running container's CPU and
// memory, moving smoothly over time with a little noise, the same for the same seed and time.
// Two pods stand out: default/api-server-… is busy on CPU (near two cores) and
// default/worker-queue-0 keeps its worker close to a 256 Mi memory limit (it was OOM-killed).
namespace pod_metrics {

// The usage of one container at `now`: CPU in nanocores, memory in KiB.
struct Usage {
    qint64 nanocores = 0;
    qint64 kibibytes = 0;
};
[[nodiscard]] Usage usageOf(const PodRecord &pod, const ContainerRecord &container,
                            const QDateTime &now, quint64 seed);

// A metrics.k8s.io/v1beta1 PodMetricsList of the running pods among `pods`.
[[nodiscard]] QByteArray renderList(const QList<const PodRecord *> &pods, const QDateTime &now,
                                    quint64 seed);
// One PodMetrics, or an empty array when the pod runs no container.
[[nodiscard]] QByteArray renderPod(const PodRecord &pod, const QDateTime &now, quint64 seed);

} // namespace pod_metrics
