/*
 * Merges the logs of several pods into one list by the time each line starts with, and converts
 * between that time text and nanoseconds since 1970. mergeLogsByTime puts the error lines of
 * failed pods first, then keeps a heap with at most one unread line per pod: taking a line pushes
 * that pod's next one. kubeletTimePrefix yields a line's sort time and the length of text to
 * strip, while kubeletTimeText turns nanoseconds back into UTC text cut to milliseconds. Both rest
 * on calendar helpers that count in 400-year eras starting on 1 March.
 */
#include "screens/log_merge.h"

#include <limits>
#include <queue>
#include <vector>

namespace logview {

namespace {

// Sorts before any time kubeletTimePrefix returns, so lines ahead of a pod's first time come out
// first.
constexpr qint64 kBeforeAll = std::numeric_limits<qint64>::min();

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
qint64 daysFromCivil(int year, int month, int day) {
    // January and February belong to the year before, which puts the leap day last in the shifted
    // year.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // 1970-01-01 is shifted to year 1969, era 4, dayOfYear 306 and dayOfEra 135080, and 4 * 146097
    // + 135080 - 719468 = 0.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// The number of `count` ASCII digits at `at`, or -1.
int digits(QStringView text, qsizetype at, qsizetype count) {
    // Covers an `at` past the end too, so callers can probe fixed columns of a short line.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype at, char16_t c) {
    return at < text.size() && text[at].unicode() == c;
}

// Rounds down where `/` rounds towards zero, which times before 1970 need: floorDiv(-1, 1000000)
// is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return a % b != 0 && (a < 0) != (b < 0) ? q - 1 : q;
}

// The proleptic Gregorian date of a day since 1970-01-01 (H. Hinnant's civil_from_days).
void civilFromDays(qint64 days, int &year, int &month, int &day) {
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    // Leap days are taken out before dividing, or an era's last day would land in year 400: 146096
    // - 100 + 4 - 1 = 145999, and 145999 / 365 = 399.
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153; // March is 0
    day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// `value` as `count` digits at `out`.
void putDigits(QChar *out, qint64 value, int count) {
    // Goes from the last digit back, so short values get leading zeros; `value` must not be
    // negative.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + char16_t(value % 10));
        value /= 10;
    }
}

} // namespace

std::optional<KubeletTime> kubeletTimePrefix(QStringView line) {
    // YYYY-MM-DDTHH:MM:SS
    const int year = digits(line, 0, 4), month = digits(line, 5, 2), day = digits(line, 8, 2);
    const int hour = digits(line, 11, 2), minute = digits(line, 14, 2),
              second = digits(line, 17, 2);
    // A column that failed to parse is -1 and drops out through the same range checks. Second 60
    // admits a leap second, which counts as the start of the next minute.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60 || !charAt(line, 4, u'-') ||
        !charAt(line, 7, u'-') || !charAt(line, 10, u'T') || !charAt(line, 13, u':') ||
        !charAt(line, 16, u':'))
        return std::nullopt;
    qsizetype at = 19;
    qint64 fraction = 0;
    if (charAt(line, at, u'.')) {
        ++at;
        int places = 0;
        while (at < line.size() && line[at].unicode() >= u'0' && line[at].unicode() <= u'9') {
            // Digits after the ninth are dropped but still stepped over, so that the zone is found
            // behind them. Shorter fractions are scaled up below: .25 becomes 250000000.
            if (places < 9) {
                fraction = fraction * 10 + (line[at].unicode() - u'0');
                ++places;
            }
            ++at;
        }
        if (places == 0)
            return std::nullopt;
        for (; places < 9; ++places)
            fraction *= 10;
    }
    qint64 offsetSeconds = 0;
    if (charAt(line, at, u'Z')) {
        ++at;
    } else if (charAt(line, at, u'+') || charAt(line, at, u'-')) {
        const int zoneHours = digits(line, at + 1, 2), zoneMinutes = digits(line, at + 4, 2);
        if (zoneHours < 0 || zoneMinutes < 0 || !charAt(line, at + 3, u':'))
            return std::nullopt;
        // Subtracted below to reach UTC: +02:00 gives 7200, so 12:00:00+02:00 is 10:00:00Z.
        offsetSeconds = (zoneHours * 60 + zoneMinutes) * 60 * (line[at] == u'-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at < line.size()) {
        if (line[at] != u' ')
            return std::nullopt;
        // Just one blank counts into the returned length; further blanks are the message's own
        // indentation.
        ++at;
    }
    const qint64 seconds =
        ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60 + second - offsetSeconds;
    // Nanoseconds since 1970 fit 64 bits for about 292 years either way; a kubelet writes no
    // time beyond that.
    constexpr qint64 kSecondsInRange = 9'000'000'000;
    // The bound leaves room for the fraction: 9.0e18 plus less than 1e9 stays under the 64-bit
    // limit of about 9.22e18.
    if (seconds < -kSecondsInRange || seconds > kSecondsInRange)
        return std::nullopt;
    return KubeletTime{seconds * 1'000'000'000 + fraction, at};
}

QString kubeletTimeText(qint64 nanos) {
    constexpr qint64 kMsPerDay = 86'400'000;
    // With both divisions rounding down, msOfDay stays within 0 to 86399999: -1 ns reads
    // 1969-12-31T23:59:59.999Z.
    const qint64 ms = floorDiv(nanos, 1'000'000);
    const qint64 days = floorDiv(ms, kMsPerDay);
    const qint64 msOfDay = ms - days * kMsPerDay;
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    // Written digit by digit: the merged view formats up to 50,000 of these at once.
    QString text(kKubeletTimeTextLength, u'-');
    QChar *out = text.data();
    putDigits(out, year, 4);
    putDigits(out + 5, month, 2);
    putDigits(out + 8, day, 2);
    out[10] = u'T';
    putDigits(out + 11, msOfDay / 3'600'000, 2);
    out[13] = u':';
    putDigits(out + 14, msOfDay / 60'000 % 60, 2);
    out[16] = u':';
    putDigits(out + 17, msOfDay / 1000 % 60, 2);
    out[19] = u'.';
    putDigits(out + 20, msOfDay % 1000, 3);
    out[23] = u'Z';
    return text;
}

QList<MergedLogLine> mergeLogsByTime(const QList<PodLogFetch> &pods) {
    QList<MergedLogLine> merged;
    qsizetype total = 0;
    for (const PodLogFetch &pod : pods)
        total += pod.error ? 1 : pod.lines.size();
    merged.reserve(total);

    for (qsizetype p = 0; p < pods.size(); ++p) {
        if (pods[p].error)
            merged.append(
                MergedLogLine{p, QStringLiteral("Error: ") + *pods[p].error, std::nullopt, true});
    }

    // The next line of each pod, ordered by (sort time, pod): the sort time of a line without a
    // time of its own is that of the line before it.
    struct Head {
        qint64 key;
        qsizetype pod;
        qsizetype line;
        std::optional<KubeletTime> time;
    };
    const auto later = [](const Head &a, const Head &b) {
        // The queue keeps its greatest element on top, so "later" as the order brings up the
        // earliest line. Equal times go to the lower pod index, which makes the order repeatable.
        return a.key != b.key ? a.key > b.key : a.pod > b.pod;
    };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    const auto push = [&](qsizetype pod, qsizetype line, qint64 previousKey) {
        const QStringList &lines = pods[pod].lines;
        // An empty or finished pod pushes nothing, which is how the heap drains and the loop below
        // ends.
        if (line >= lines.size())
            return;
        const auto time = kubeletTimePrefix(lines[line]);
        heads.push(Head{time ? time->nanos : previousKey, pod, line, time});
    };
    for (qsizetype p = 0; p < pods.size(); ++p) {
        if (!pods[p].error)
            push(p, 0, kBeforeAll);
    }
    while (!heads.empty()) {
        // A copy, because pop() destroys the element that top() refers to.
        const Head head = heads.top();
        heads.pop();
        const QString &line = pods[head.pod].lines[head.line];
        if (head.time)
            merged.append(
                MergedLogLine{head.pod, line.mid(head.time->length), head.time->nanos, false});
        else
            merged.append(MergedLogLine{head.pod, line, std::nullopt, false});
        // Passing the key on lets a run of untimed lines stay with its timed one: if pod 0 has
        // times 5, none, 9 and pod 1 has 6, the untimed line follows 5 and precedes 6.
        push(head.pod, head.line + 1, head.key);
    }
    return merged;
}

} // namespace logview
