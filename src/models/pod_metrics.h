#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// What the metrics API says a pod uses: each container's CPU (millicores) and memory (bytes) at
// the end of the sampling window, and their sums. A figure the server left out, or gave in a
// form that is not a quantity, is absent.
struct ContainerUsage {
    QString name;
    std::optional<qint64> cpuMillis;
    std::optional<qint64> memoryBytes;

    friend bool operator==(const ContainerUsage &, const ContainerUsage &) = default;
};

struct PodUsage {
    QString name;
    QString namespaceName;
    std::optional<qint64> timeMSecs; // "timestamp": the end of the window
    std::optional<qint64> windowMSecs;
    QList<ContainerUsage> containers;
    // Sums over the containers that give the figure; absent when none does.
    std::optional<qint64> cpuMillis;
    std::optional<qint64> memoryBytes;

    friend bool operator==(const PodUsage &, const PodUsage &) = default;
};

// One answer of the metrics API, by namespace, then pod name: the match to the rows and the
// history (on a worker) find a pod's usage in two lookups, without building a key.
using PodUsageMap = QHash<QString, QHash<QString, PodUsage>>;
using SharedPodUsage = std::shared_ptr<const PodUsageMap>;

// The usage of a pod in `map`, or null.
[[nodiscard]] inline const PodUsage *findUsage(const PodUsageMap &map, const QString &ns,
                                               const QString &name) {
    const auto inNamespace = map.constFind(ns);
    if (inNamespace == map.cend())
        return nullptr;
    const auto found = inNamespace->constFind(name);
    return found == inNamespace->cend() ? nullptr : &*found;
}

// How an ask for pod metrics ended.
struct PodMetricsResult {
    enum class Outcome {
        Read,      // `usage` holds the pods the server reported
        Absent,    // the cluster serves no metrics API (404, NotFound)
        Forbidden, // the user may not read it (403)
        Failed,    // anything else: kubectl or the server failed, the answer did not parse
    };
    Outcome outcome = Outcome::Failed;
    SharedPodUsage usage;
    qsizetype pods = 0; // in `usage`
    QString error;      // what kubectl or the reader said, for all but Read
};
