#include "services/workload.h"

#include "models/resource_names.h"

#include <algorithm>

namespace {

// A pod-template-hash is a 32-bit hash written out in a safe alphabet: up to ten lower-case
// letters and digits. Requiring a digit (or only letters of that alphabet, which has no vowels)
// keeps ordinary words such as "-backend" or "-v2" from being taken for one.
bool looksLikeTemplateHash(QStringView text) {
    if (text.size() < 6 || text.size() > 10)
        return false;
    bool digit = false;
    bool vowel = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            vowel = vowel || QStringView(u"aeiouy").contains(c);
        else
            return false;
    }
    return digit || !vowel;
}

} // namespace

std::optional<QString> deploymentOfReplicaSet(const QString &replicaSetName) {
    const qsizetype dash = replicaSetName.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0 || !looksLikeTemplateHash(QStringView(replicaSetName).mid(dash + 1)))
        return std::nullopt;
    return replicaSetName.left(dash);
}

std::optional<Workload> workloadOf(const Pod &pod) {
    // An owner whose name breaks the name rules is no workload: its name would reach titles and
    // file names, and its pods can still be read one by one.
    if (pod.ownerKind.isEmpty() || pod.ownerKind == QLatin1String("Node") ||
        !resource_names::isValid(resource_names::Kind::Owner, pod.ownerName))
        return std::nullopt;
    if (pod.ownerKind == QLatin1String("ReplicaSet")) {
        if (const auto deployment = deploymentOfReplicaSet(pod.ownerName))
            return Workload{QStringLiteral("Deployment"), *deployment, pod.namespaceName};
    }
    return Workload{pod.ownerKind, pod.ownerName, pod.namespaceName};
}

QList<Pod> workloadPods(const QList<Pod> &pods, const Pod &pod) {
    return workloadPods(
        pods.size(), [&pods](qsizetype i) -> const Pod & { return pods[i]; }, pod);
}

QList<Pod> workloadPods(qsizetype count, const std::function<const Pod &(qsizetype)> &podAt,
                        const Pod &pod) {
    QList<Pod> members;
    const auto workload = workloadOf(pod);
    if (!workload)
        return members;
    for (qsizetype i = 0; i < count; ++i) {
        const Pod &candidate = podAt(i);
        if (workloadOf(candidate) == workload)
            members.append(candidate);
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Pod &a, const Pod &b) { return a.name < b.name; });
    return members;
}
