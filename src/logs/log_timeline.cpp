#include "logs/log_timeline.h"

#include "logs/log_filter.h"
#include "logs/log_structured.h"
#include "utils/rfc3339.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace logview {

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kHour = 3600 * kSecond;
constexpr qint64 kDay = 24 * kHour;

qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The prefix was accepted by the highlighter's scanner, so the fields sit at fixed places and
// are digits; only their ranges are left to check.
int number(QStringView s, qsizetype pos, qsizetype count) {
    int value = 0;
    for (qsizetype i = 0; i < count; ++i)
        value = value * 10 + (s[pos + i].unicode() - u'0');
    return value;
}

// hh:mm:ss at `pos` as ms of the day; -1 when out of range (a leap second is let through).
qint64 timeOfDay(QStringView s, qsizetype pos) {
    const int h = number(s, pos, 2), m = number(s, pos + 3, 2), sec = number(s, pos + 6, 2);
    if (h > 23 || m > 59 || sec > 60)
        return -1;
    return (h * 3600 + m * 60 + sec) * kSecond;
}

// yyyy-mm-dd at `pos` as ms since the epoch; nullopt when no such day.
std::optional<qint64> dayStart(QStringView s, qsizetype pos) {
    const int y = number(s, pos, 4), m = number(s, pos + 5, 2), d = number(s, pos + 8, 2);
    if (!rfc3339::validDate(y, m, d))
        return std::nullopt;
    return rfc3339::daysFromCivil(y, m, d) * kDay;
}

std::optional<LineTime> dated(QStringView s, qsizetype datePos, qsizetype timePos) {
    const std::optional<qint64> day = dayStart(s, datePos);
    const qint64 tod = timeOfDay(s, timePos);
    if (!day || tod < 0)
        return std::nullopt;
    return LineTime{*day + tod, true, std::nullopt};
}

// ISO: date, "T" or a blank, time, optional fraction (read to the millisecond), optional zone.
// Read from the text after the prefix as well: a zone without colon ("+0900") or a decimal comma
// falls outside the highlighter's prefix, yet tells the time.
std::optional<LineTime> isoTime(QStringView s) {
    const std::optional<rfc3339::Reading> t =
        rfc3339::read(s, {.blankSeparator = true, .zoneRequired = false});
    if (!t)
        return std::nullopt;
    return LineTime{t->wallSeconds * kSecond + t->nanos / 1'000'000, true, t->offsetSeconds};
}

// One recognised prefix of `length` at the start of `s` (which runs on to the line's end); a
// time="…" field holds one of the other forms.
std::optional<LineTime> prefixTime(QStringView s, qsizetype length, bool inField) {
    const QStringView p = s.first(length);
    if (p.startsWith(u"time=\"")) {
        if (inField)
            return std::nullopt;
        const QStringView value = p.sliced(6, p.size() - 7);
        const qsizetype valueLength = timestampPrefixLength(value);
        return valueLength > 0 ? prefixTime(value, valueLength, true) : std::nullopt;
    }
    if (p.startsWith(u'[')) {
        qsizetype timePos = 11;
        while (p[timePos].isSpace())
            ++timePos;
        return dated(p, 1, timePos);
    }
    if (p.size() > 4 && p[4] == u'-')
        return isoTime(s);
    const qint64 tod = timeOfDay(p, 0);
    if (tod < 0)
        return std::nullopt;
    return LineTime{tod, false, std::nullopt};
}

// The local zone's offset at a wall-clock time, looked up once per hour of wall time: lines come
// mostly in order, so a log needs few lookups.
class LocalOffsets {
public:
    int at(qint64 wallMsecs) {
        const qint64 hour = floorDiv(wallMsecs, kHour);
        if (hour != m_hour) {
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(wallMsecs, Qt::UTC);
            m_offset = QDateTime(utc.date(), utc.time(), Qt::LocalTime).offsetFromUtc();
            m_hour = hour;
        }
        return m_offset;
    }

private:
    qint64 m_hour = std::numeric_limits<qint64>::min();
    int m_offset = 0;
};

struct Entry {
    qint64 msecs; // UTC
    int line;
    int offsetSeconds; // of the zone the line was read in
    TimelineLevel level;
};

// The steps below a day; past them whole days.
constexpr qint64 kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                             600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

qint64 barsFor(qint64 first, qint64 last, qint64 step) {
    return floorDiv(last, step) - floorDiv(first, step) + 1;
}

qint64 chooseStep(qint64 first, qint64 last) {
    for (const qint64 seconds : kSteps) {
        if (barsFor(first, last, seconds * kSecond) <= kMaxTimelineBars)
            return seconds * kSecond;
    }
    qint64 days = std::max<qint64>(1, (last - first) / (kDay * (kMaxTimelineBars - 1)));
    while (barsFor(first, last, days * kDay) > kMaxTimelineBars)
        ++days;
    return days * kDay;
}

// The chips' level words by their first letter, each with the bar level it counts for. Qt's
// case-insensitive search folds every character through Unicode tables and was most of the
// timeline's cost; one pass with ASCII folding finds the same words (no character outside ASCII
// folds to a letter of them).
struct LevelWord {
    QString word; // lower case
    TimelineLevel level;
};
using LevelWords = std::array<std::vector<LevelWord>, 128>;

const LevelWords &levelWords() {
    static const LevelWords table = [] {
        LevelWords t;
        for (const LogLevel &level : logLevels()) {
            const TimelineLevel bar = level.key == u"error" || level.key == u"fail"
                                          ? TimelineLevel::Error
                                      : level.key == u"warning" ? TimelineLevel::Warning
                                      : level.key == u"info"    ? TimelineLevel::Info
                                                                : TimelineLevel::Debug;
            for (const QString &word : level.words)
                t[word.front().unicode() & 0x7f].push_back(LevelWord{word.toLower(), bar});
        }
        return t;
    }();
    return table;
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

bool matchesAt(QStringView line, qsizetype pos, const QString &word) {
    for (qsizetype k = 0; k < word.size(); ++k) {
        if (asciiLower(line[pos + k].unicode()) != word[k].unicode())
            return false;
    }
    return true;
}

bool isPodNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
}

// The pod tag field that leads each line of a workload's merged logs: "[tag]" (a pod name's
// characters: lower-case letters, digits, "-" and ".") and the blanks after it; its length,
// or 0 when the line has none.
qsizetype podTagFieldLength(QStringView line) {
    constexpr qsizetype kLongestName = 253;
    if (!line.startsWith(u'['))
        return 0;
    qsizetype p = 1;
    while (p < line.size() && p <= kLongestName && isPodNameChar(line[p]))
        ++p;
    if (p == 1 || p >= line.size() || line[p] != u']')
        return 0;
    const qsizetype tagEnd = ++p;
    while (p < line.size() && line[p] == u' ')
        ++p;
    return p > tagEnd ? p : 0;
}

} // namespace

TimelineLevel timelineLevelOf(QStringView line) {
    const LevelWords &words = levelWords();
    auto best = TimelineLevel::Other;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = asciiLower(line[i].unicode());
        if (c >= 128)
            continue;
        for (const LevelWord &w : words[c]) {
            if (w.level < best && w.word.size() <= n - i && matchesAt(line, i, w.word)) {
                best = w.level;
                if (best == TimelineLevel::Error)
                    return best;
            }
        }
    }
    return best;
}

namespace {

// A count since the epoch as structured loggers write it, told apart by its size: seconds (with
// a fraction), milliseconds, microseconds or nanoseconds, each from 2001 on to 2286 (2262 for
// nanoseconds, the most 64 bits hold).
std::optional<LineTime> epochTime(QStringView value) {
    qsizetype dot = value.indexOf(u'.');
    if (dot < 0)
        dot = value.size();
    const QStringView whole = value.first(dot);
    const QStringView fraction = value.sliced(std::min(dot + 1, value.size()));
    const auto digits = [](QStringView v) {
        return std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() || whole.size() > 19 || !digits(whole) || !digits(fraction) ||
        (dot < value.size() && fraction.isEmpty()))
        return std::nullopt;
    const qint64 count = whole.toLongLong();
    const qint64 s = 1'000'000'000; // 2001-09-09 in seconds
    qint64 msecs = 0;
    if (count >= s && count < 10 * s) {
        qint64 millis = 0;
        for (qsizetype i = 0; i < 3; ++i)
            millis = millis * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
        msecs = count * kSecond + millis;
    } else if (count >= s * 1000 && count < 10 * s * 1000) {
        msecs = count;
    } else if (count >= s * 1'000'000 && count < 10 * s * 1'000'000) {
        msecs = count / 1000;
    } else if (count >= s * 1'000'000'000) { // 19 digits fit no further than 9.2e18
        msecs = count / 1'000'000;
    } else {
        return std::nullopt;
    }
    return LineTime{msecs, true, 0};
}

// A record's time as the record reader has it (the one the fields view shows): a count since
// the epoch, a timestamp of the highlighter's forms or one it does not take whole ("…,123",
// "…+0900").
std::optional<LineTime> valueTime(QStringView value) {
    value = value.trimmed();
    if (const std::optional<LineTime> epoch = epochTime(value))
        return epoch;
    const qsizetype length = timestampPrefixLength(value);
    if (length > 0)
        return prefixTime(value, length, true);
    return isoTime(value);
}

// The time of a klog header ("I1216 10:00:00.123456 1 file.go:12] …", whose day has no year:
// taken as a bare time).
std::optional<LineTime> klogTime(QStringView line) {
    if (line.size() > 6 && QStringView(u"IWEF").contains(line[0]) && line[5] == u' ' &&
        std::all_of(line.begin() + 1, line.begin() + 5, [](QChar c) { return c.isDigit(); })) {
        const QStringView rest = line.sliced(6);
        const qsizetype length = timestampPrefixLength(rest);
        return length > 0 ? prefixTime(rest, length, false) : std::nullopt;
    }
    return std::nullopt;
}

// How one line is placed: its time and the record it is, when it is one.
struct LineReading {
    std::optional<LineTime> time;
    std::optional<StructuredLine> record; // its time and level only
    qsizetype ownStart = 0;               // where the line's own text starts (after a pod tag)
};

// The instant of a line's timestamp prefix (after a pod tag field), else of the time of the
// record it is (wherever the key stands, read as the fields view reads it), else of a klog
// header. The record is read either way: its level is the line's.
LineReading readLine(QStringView line, StructuredLineParser &parser) {
    LineReading reading;
    qsizetype start = 0;
    qsizetype length = timestampPrefixLength(line);
    if (length == 0) {
        start = podTagFieldLength(line);
        if (start > 0)
            length = timestampPrefixLength(line.sliced(start));
    }
    // The line's own text: in a workload's merged logs it follows the pod tag and time fields.
    if (start > 0)
        reading.ownStart = start + length;
    const QStringView own = line.sliced(reading.ownStart);
    reading.record = parser.parse(own, RecordParts::TimeAndLevel);
    if (length > 0)
        reading.time = prefixTime(line.sliced(start), length, false);
    else if (reading.record && reading.record->time)
        reading.time = valueTime(*reading.record->time);
    else if (!reading.record)
        reading.time = klogTime(own);
    return reading;
}

TimelineLevel timelineLevelOfKey(const QString &key) {
    if (key == u"error" || key == u"fail")
        return TimelineLevel::Error;
    if (key == u"warning")
        return TimelineLevel::Warning;
    if (key == u"info")
        return TimelineLevel::Info;
    return TimelineLevel::Debug;
}

// The level the line shows with, as the filter has it: a record's declared level, else the
// chips' words in its drawn part. The filter reads the drawn part only, so a longer line's
// record is read again as cut.
TimelineLevel lineLevel(QStringView line, const LineReading &reading,
                        StructuredLineParser &parser) {
    const QStringView shown = line.first(shownLength(line));
    if (shown.size() == line.size()) {
        if (reading.record && !reading.record->levelKey.isEmpty())
            return timelineLevelOfKey(reading.record->levelKey);
    } else if (const std::optional<StructuredLine> cut =
                   parser.parse(shown.sliced(std::min(reading.ownStart, shown.size())),
                                RecordParts::TimeAndLevel);
               cut && !cut->levelKey.isEmpty()) {
        return timelineLevelOfKey(cut->levelKey);
    }
    return timelineLevelOf(shown);
}

} // namespace

std::optional<LineTime> lineTime(QStringView line) {
    StructuredLineParser parser;
    return readLine(line, parser).time;
}

TimelineReading timelineReading(QStringView line, StructuredLineParser &parser) {
    TimelineReading out;
    if (line.trimmed().isEmpty())
        return out;
    out.blank = false;
    const LineReading reading = readLine(line, parser);
    out.time = reading.time;
    if (out.time)
        out.level = lineLevel(line, reading, parser);
    return out;
}

Timeline computeTimeline(QStringView text) {
    StructuredLineParser parser;
    qsizetype pos = 0;
    return computeTimeline([&](TimelineReading &reading) {
        if (pos > text.size())
            return false;
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = text.size();
        reading = timelineReading(text.sliced(pos, end - pos), parser);
        pos = end + 1;
        return true;
    });
}

Timeline computeTimeline(const std::function<bool(TimelineReading &)> &next) {
    Timeline timeline;
    std::vector<Entry> entries;
    LocalOffsets local;
    auto offsetOf = [&](qint64 wall, const std::optional<int> &written) {
        return written ? *written : local.at(wall);
    };

    // A bare time of day takes the zone of the nearest dated line before it in the shown order
    // (or of the first dated line, for bare times before any) and the day that puts it nearest
    // that line's time: a log that passes midnight in bare times goes on into the next day
    // (or back into the previous one, newest first).
    struct Dated {
        qint64 wall; // as written
        std::optional<int> offsetSeconds;
    };
    std::optional<Dated> dated;
    auto place = [&](Entry &e, qint64 timeOfDay, const Dated &near) {
        qint64 wall = floorDiv(near.wall, kDay) * kDay + timeOfDay;
        if (wall - near.wall > kDay / 2)
            wall -= kDay;
        else if (near.wall - wall > kDay / 2)
            wall += kDay;
        e.offsetSeconds = offsetOf(wall, near.offsetSeconds);
        e.msecs = wall - e.offsetSeconds * kSecond;
    };
    std::vector<std::pair<size_t, qint64>> undated; // entry, time of day, waiting for a day

    int lineIndex = 0;
    for (TimelineReading reading; next(reading); ++lineIndex) {
        if (reading.blank)
            continue;
        const std::optional<LineTime> &t = reading.time;
        if (!t) {
            ++timeline.linesWithoutTime;
            continue;
        }
        Entry entry{0, lineIndex, 0, reading.level};
        if (t->hasDate) {
            timeline.datesKnown = true;
            dated = Dated{t->msecs, t->offsetSeconds};
            for (const auto &[index, timeOfDay] : undated)
                place(entries[index], timeOfDay, *dated);
            undated.clear();
            entry.offsetSeconds = offsetOf(t->msecs, t->offsetSeconds);
            entry.msecs = t->msecs - entry.offsetSeconds * kSecond;
        } else if (dated) {
            place(entry, t->msecs, *dated);
        } else {
            // Times of day only so far: kept as written until a dated line says which day.
            entry.msecs = t->msecs;
            undated.emplace_back(entries.size(), t->msecs);
        }
        entries.push_back(entry);
    }

    timeline.timedLines = int(entries.size());
    if (!timeline.shown())
        return timeline;

    timeline.displayOffsetSeconds = entries.front().offsetSeconds;
    const qint64 shift = timeline.displayOffsetSeconds * kSecond;
    const auto [lo, hi] =
        std::minmax_element(entries.cbegin(), entries.cend(),
                            [](const Entry &a, const Entry &b) { return a.msecs < b.msecs; });
    const qint64 first = lo->msecs + shift, last = hi->msecs + shift;
    const qint64 step = chooseStep(first, last);
    const qint64 base = floorDiv(first, step);
    timeline.bucketMsecs = step;
    timeline.buckets.resize(barsFor(first, last, step));
    for (qsizetype i = 0; i < timeline.buckets.size(); ++i)
        timeline.buckets[i].startMsecs = (base + i) * step - shift;
    for (const Entry &e : entries) {
        TimelineBucket &b = timeline.buckets[floorDiv(e.msecs + shift, step) - base];
        ++b.counts[size_t(e.level)];
        ++b.total;
        if (b.firstLine < 0) // entries come in line order
            b.firstLine = e.line;
    }
    for (const TimelineBucket &b : std::as_const(timeline.buckets))
        timeline.maxTotal = std::max(timeline.maxTotal, b.total);
    return timeline;
}

QString bucketRangeText(const Timeline &timeline, int bucket) {
    if (bucket < 0 || bucket >= timeline.buckets.size())
        return QString();
    const qint64 shift = timeline.displayOffsetSeconds * kSecond;
    const qint64 start = timeline.buckets[bucket].startMsecs + shift;
    const qint64 end = start + timeline.bucketMsecs;
    // Dates only when the strip covers more than one day; a bare time of day has none to show.
    const qint64 firstDay = floorDiv(timeline.buckets.front().startMsecs + shift, kDay);
    const qint64 lastDay =
        floorDiv(timeline.buckets.back().startMsecs + shift + timeline.bucketMsecs - 1, kDay);
    const bool withDates = timeline.datesKnown && firstDay != lastDay;
    auto format = [&](qint64 msecs, bool date) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        return t.toString(date ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                               : QStringLiteral("HH:mm:ss"));
    };
    const bool endDate = withDates && floorDiv(start, kDay) != floorDiv(end, kDay);
    return format(start, withDates) + QStringLiteral(" – ") + format(end, endDate);
}

QString bucketCountsText(const TimelineBucket &bucket) {
    if (bucket.total == 0)
        return QStringLiteral("No lines");
    static const char *const names[] = {"error", "warning", "info", "debug", "other"};
    QStringList parts;
    for (int i = 0; i < kTimelineLevelCount; ++i) {
        if (bucket.counts[size_t(i)] > 0)
            parts << QStringLiteral("%1 %2")
                         .arg(bucket.counts[size_t(i)])
                         .arg(QLatin1StringView(names[i]));
    }
    return QStringLiteral("%1 %2: %3")
        .arg(bucket.total)
        .arg(bucket.total == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(parts.join(QStringLiteral(", ")));
}

} // namespace logview
