#pragma once

#include "models/pod_metrics.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Each container's usage over the session, one sample a poll, for the last kSpanMSecs: what the
// details' charts draw. Bounded: at most kMaxPods pods are followed (the first reported, and
// always the pinned one: the pod the details show), a pod not reported for a whole span is let go.
class UsageHistory {
public:
    static constexpr qint64 kSpanMSecs = 30 * 60 * 1000;
    static constexpr qsizetype kMaxPods = 1000;

    struct Sample {
        qint64 timeMSecs = 0;
        std::optional<qint64> cpuMillis;
        std::optional<qint64> memoryBytes;
    };
    struct Series {
        QString container;
        QList<Sample> samples; // oldest first
    };

    // One poll's usage at `nowMSecs`.
    void record(const PodUsageMap &usage, qint64 nowMSecs);
    void pin(const QString &ns, const QString &name);
    // The followed pods of `recorded` (a copy of this history that recorded a poll elsewhere);
    // the pinned pod stays this one's.
    void takeFollowed(UsageHistory &&recorded) { m_pods = std::move(recorded.m_pods); }
    void clear();
    // The pod's containers in the order last reported, each with its samples.
    [[nodiscard]] QList<Series> of(const QString &ns, const QString &name) const;
    [[nodiscard]] qsizetype pods() const { return m_pods.size(); }

private:
    struct Followed {
        QString ns;
        QString name;
        QList<Series> containers;
        qint64 lastSeen = 0;
    };
    static QString keyOf(const QString &ns, const QString &name) {
        return ns + QLatin1Char('/') + name;
    }
    void add(Followed &pod, const PodUsage &usage, qint64 now);
    QHash<QString, Followed> m_pods;
    QString m_pinned;
};
