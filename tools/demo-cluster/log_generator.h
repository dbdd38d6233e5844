#pragma once

#include "cluster_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

// A container's log as the runtime keeps it: whole lines, and when each was written (ns since
// the epoch; the lines of one multi-line entry, such as a stack trace, share its time).
struct ContainerLog {
    QByteArray text;
    QList<qint64> lineNanos; // one per line of `text`
};

// The log of a pod's container at `now` (`previous`: of its instance before the last restart),
// made on demand and deterministic: the same request always gets the same bytes. A fixed log's
// lines are spread between the pod's creation and `now` (the server's start), an instance that
// crashed ending with its last words; a growing log (pod.lineIntervalMs > 0) holds every line
// written up to `now`.
[[nodiscard]] ContainerLog renderLog(const PodRecord &pod, const ContainerRecord &container,
                                     const QDateTime &now, bool previous = false);

// Growing logs: line i is written at growingLineTime(i), pod.linesPerStep lines together every
// lineIntervalMs or so (each step falls somewhere within its own interval, so lines keep their
// order).
[[nodiscard]] qint64 growingLineCount(const PodRecord &pod, const ContainerRecord &container,
                                      const QDateTime &now);
[[nodiscard]] QDateTime growingLineTime(const PodRecord &pod, const ContainerRecord &container,
                                        qint64 index);
// Lines [from, to) of a growing log.
[[nodiscard]] ContainerLog
renderGrowingLines(const PodRecord &pod, const ContainerRecord &container, qint64 from, qint64 to);

// What a log request asks of a log, applied in this order: lines written at or after a time,
// then the last N of them, each prefixed with its time and a space.
struct LogSelection {
    std::optional<qint64> sinceNanos;
    qint64 tailLines = -1; // negative: all
    bool timestamps = false;
};
[[nodiscard]] QByteArray selectLines(const ContainerLog &log, const LogSelection &selection);

// Times of a log request in nanoseconds since the epoch, saturated instead of overflowing: a
// sinceTime after the year 2262 keeps no line, a sinceSeconds reaching back before 1678 keeps all.
[[nodiscard]] qint64 nanosFromMSecs(qint64 msecs);
[[nodiscard]] qint64 nanosSecondsBefore(const QDateTime &now, qint64 seconds);

// A time as the kubelet prefixes log lines with it: RFC 3339 in UTC with up to nine fraction
// digits, trailing zeros dropped (Go's RFC3339Nano), e.g. 2026-12-16T08:00:01.123456789Z.
[[nodiscard]] QByteArray rfc3339Nano(qint64 nanos);
