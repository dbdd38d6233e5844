#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

// One event about a pod, as `kubectl get events -o json` reports it. `age` is measured like a
// pod's age, from the event's latest occurrence; `timeMSecs` orders the events (absent when the
// event carries no readable time).
struct PodEvent {
    Q_GADGET
    Q_PROPERTY(QString type MEMBER type CONSTANT)
    Q_PROPERTY(QString reason MEMBER reason CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(qint64 count MEMBER count CONSTANT)
    Q_PROPERTY(QString age MEMBER age CONSTANT)
    Q_PROPERTY(bool isWarning READ isWarning CONSTANT)

public:
    QString type; // "Normal", "Warning", or whatever the cluster wrote
    QString reason;
    QString message;
    qint64 count = 1; // how often it occurred
    QString age;
    std::optional<qint64> timeMSecs;

    [[nodiscard]] bool isWarning() const {
        return type.compare(QLatin1String("Warning"), Qt::CaseInsensitive) == 0;
    }

    friend bool operator==(const PodEvent &, const PodEvent &) = default;
};

// The newest events of a pod's listing (a bounded number of them, newest first) and how many
// the listing held in all.
struct PodEvents {
    QList<PodEvent> events;
    qsizetype total = 0;

    [[nodiscard]] qsizetype moreCount() const { return total - events.size(); }
};

// A pod's events, or why they could not be read. `moreCount` older ones were left out.
struct PodEventsResult {
    QList<PodEvent> events;
    qsizetype moreCount = 0;
    std::optional<QString> error;
};

Q_DECLARE_METATYPE(PodEvent)
