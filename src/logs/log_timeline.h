#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

// The log timeline: the shown lines counted per time bucket and level, from the timestamps the
// highlighter recognises. Pure computation over the shown text; the strip item draws the result.
namespace logview {

// The stacked levels of a bar, bottom first. A line counts once, in the first of these that it
// belongs to by the chips' level words ("error" and "fail" both count as errors).
enum class TimelineLevel { Error, Warning, Info, Debug, Other };
inline constexpr int kTimelineLevelCount = 5;

[[nodiscard]] TimelineLevel timelineLevelOf(QStringView line);

// The instant of the line's timestamp prefix (the highlighter's forms: ISO date-time with
// optional fraction and zone, a bracketed date-time, a bare hh:mm:ss, time="…" holding one of
// the first or the third). In a workload's merged logs the time follows the pod tag field
// ("[x7k2p] 2026-12-16T11:00:00.123Z …"), which is skipped. A line without such a prefix may
// still carry its time: a JSON or logfmt record's time as the record reader picks it, wherever
// it stands (a timestamp, or a count since the epoch in seconds, milliseconds, microseconds or
// nanoseconds), or a klog header's time of day. A record's declared level is its bar's level.
struct LineTime {
    qint64 msecs = 0; // ms since the epoch as written (zone not applied); a bare time: of its day
    bool hasDate = false;             // false for a bare time
    std::optional<int> offsetSeconds; // the written zone (Z = 0); absent: local time
};
[[nodiscard]] std::optional<LineTime> lineTime(QStringView line);

struct TimelineBucket {
    qint64 startMsecs = 0; // UTC
    std::array<int, kTimelineLevelCount> counts{};
    int total = 0;
    int firstLine = -1; // the lowest index in the shown order of a line in this bucket
};

struct Timeline {
    qint64 bucketMsecs = 0;
    QList<TimelineBucket> buckets; // consecutive, oldest first; empty buckets included
    int timedLines = 0;
    int linesWithoutTime = 0; // non-empty lines without a timestamp
    int maxTotal = 0;
    // Times are shown in the zone of the first timed line, so they read as the lines do.
    int displayOffsetSeconds = 0;
    bool datesKnown = false; // false when every timestamp is a bare time of day

    // Fewer than two timed lines make no timeline.
    [[nodiscard]] bool shown() const { return timedLines >= 2; }
};

// The bucket sizes, smallest first; the first that gives at most kMaxTimelineBars bars wins.
// Past an hour the steps go on to whole days so that a log spanning weeks stays a strip.
inline constexpr int kMaxTimelineBars = 120;

// What the timeline takes of one line: nothing of a blank line; else its time, if it has
// one, and the level its bar counts it in.
struct TimelineReading {
    bool blank = true;
    std::optional<LineTime> time;
    TimelineLevel level = TimelineLevel::Other;
};
class StructuredLineParser;
[[nodiscard]] TimelineReading timelineReading(QStringView line, StructuredLineParser &parser);

// `text`: the lines as shown (after the filter, in the shown order); line i of it is line i of
// the log area.
[[nodiscard]] Timeline computeTimeline(QStringView text);
// The same over readings: `next` fills in the reading of the next shown line, or is false
// past the last one (a store of lines keeps each line's reading).
[[nodiscard]] Timeline computeTimeline(const std::function<bool(TimelineReading &)> &next);

// "10:00:05 – 10:00:10" in the timeline's display zone, with dates when the timeline spans days.
[[nodiscard]] QString bucketRangeText(const Timeline &timeline, int bucket);
// "12 lines: 3 error, 1 warning, 8 info" (levels without lines left out), or "No lines".
[[nodiscard]] QString bucketCountsText(const TimelineBucket &bucket);

} // namespace logview
