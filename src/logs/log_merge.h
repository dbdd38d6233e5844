#pragma once

#include "services/workload_logs.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The logs of several pods as one, in time order, for the logs view of a workload.
namespace logview {

// One line of the merged logs.
struct MergedLogLine {
    qsizetype pod = 0; // index into the fetched pods
    QString text;      // the line as the pod wrote it, without the kubelet's time
    // The kubelet's time of the line, in nanoseconds since 1970 (UTC); none for a line that
    // came without one, and for the line that stands for a failed fetch.
    std::optional<qint64> timeNs;
    bool error = false; // the line stands for a failed fetch: "Error: {error}"

    friend bool operator==(const MergedLogLine &, const MergedLogLine &) = default;
};

// The time that leads a line of `kubectl logs --timestamps`: an RFC 3339 time (with up to nine
// fraction digits and a "Z" or numeric zone) followed by one space or the end of the line.
struct KubeletTime {
    qint64 nanos = 0;     // since 1970, UTC
    qsizetype length = 0; // of the time and its space: where the pod's text begins
};
[[nodiscard]] std::optional<KubeletTime> kubeletTimePrefix(QStringView line);

// A kubelet time as the merged view shows it: UTC to the millisecond, always 24 characters
// ("2026-12-16T11:00:00.123Z"), so the lines' texts start in one column. Nanoseconds in 64 bits
// never leave years 1677–2262, so the year always has four digits.
inline constexpr qsizetype kKubeletTimeTextLength = 24;
[[nodiscard]] QString kubeletTimeText(qint64 nanos);

// Merges the pods' lines by their kubelet time. Each pod's lines keep their order; lines of
// equal time come in pod order; a line without a time stays right after the line before it in
// its pod (a stack trace stays in one piece), and those before any timed line come first. A
// pod whose fetch failed gives one error line, before all others.
[[nodiscard]] QList<MergedLogLine> mergeLogsByTime(const QList<PodLogFetch> &pods);

} // namespace logview
