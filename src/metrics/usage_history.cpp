/*
 * Keeps a sliding window of usage samples per container for a bounded set of pods. Each record()
 * call first updates, trims or drops the pods already followed, then takes on new ones, the pinned
 * pod before the others. Pods are keyed by namespace and name joined with a slash.
 */
#include "metrics/usage_history.h"

// Rebuilds the container list in the report's order, moving over the samples of containers with
// the same name. A container missing from this report loses its series.
void UsageHistory::add(Followed &pod, const PodUsage &usage, qint64 now) {
    pod.lastSeen = now;
    QList<Series> containers;
    containers.reserve(usage.containers.size());
    for (const ContainerUsage &c : usage.containers) {
        Series series;
        series.container = c.name;
        for (Series &old : pod.containers) {
            if (old.container == c.name) {
                series.samples = std::move(old.samples);
                break;
            }
        }
        series.samples.append({now, c.cpuMillis, c.memoryBytes});
        containers.append(std::move(series));
    }
    pod.containers = std::move(containers);
}

void UsageHistory::record(const PodUsageMap &usage, qint64 now) {
    const qint64 oldest = now - kSpanMSecs;
    // The followed pods first (at most kMaxPods lookups), then new ones while there is room: a
    // poll of 50,000 pods costs the pods followed, not the pods reported.
    for (auto it = m_pods.begin(); it != m_pods.end();) {
        Followed &pod = *it;
        if (const PodUsage *found = findUsage(usage, pod.ns, pod.name))
            add(pod, *found, now);
        // Runs for unreported pods too, so their samples age out. With now at 2,000,000, oldest is
        // 200,000: a sample at 199,999 goes, one at 200,000 stays.
        for (Series &series : pod.containers) {
            qsizetype stale = 0;
            while (stale < series.samples.size() && series.samples.at(stale).timeMSecs < oldest)
                ++stale;
            series.samples.remove(0, stale);
        }
        if (pod.lastSeen < oldest)
            it = m_pods.erase(it);
        else
            ++it;
    }
    const auto follow = [&](const PodUsage &pod) {
        const QString key = keyOf(pod.namespaceName, pod.name);
        // Pods followed before this call got their sample in the loop above; a second add would
        // record it twice.
        if (m_pods.contains(key))
            return;
        Followed &followed = m_pods[key];
        followed.ns = pod.namespaceName;
        followed.name = pod.name;
        add(followed, pod, now);
    };
    // Not checked against kMaxPods, so the pinned pod gets in even when the others fill the room.
    if (!m_pinned.isEmpty()) {
        const qsizetype slash = m_pinned.indexOf(QLatin1Char('/'));
        if (const PodUsage *pinned =
                findUsage(usage, m_pinned.left(slash), m_pinned.mid(slash + 1)))
            follow(*pinned);
    }
    for (auto ns = usage.cbegin(); ns != usage.cend() && m_pods.size() < kMaxPods; ++ns) {
        for (auto pod = ns->cbegin(); pod != ns->cend() && m_pods.size() < kMaxPods; ++pod)
            follow(*pod);
    }
}

void UsageHistory::pin(const QString &ns, const QString &name) {
    // An empty name unpins. A new pin gathers samples from the next record() on.
    m_pinned = name.isEmpty() ? QString() : keyOf(ns, name);
}

void UsageHistory::clear() {
    // The pin survives, so the next record() follows that pod again.
    m_pods.clear();
}

QList<UsageHistory::Series> UsageHistory::of(const QString &ns, const QString &name) const {
    const auto found = m_pods.constFind(keyOf(ns, name));
    return found == m_pods.cend() ? QList<Series>{} : found->containers;
}
