/*
 * Merges the fetched logs of several pods into one list by the time that leads each line, and
 * writes such times at a fixed width. mergeLogsByTime puts the failed fetches first, then keeps
 * the next line of each remaining pod in a heap and takes out the earliest until none is left.
 * kubeletTimePrefix gives it both the sort key and the place where the pod's own text begins.
 */
#include "logs/log_merge.h"

#include "utils/rfc3339.h"

#include <limits>
#include <queue>
#include <vector>

namespace logview {

namespace {

// Lower than the keys of timed lines, which stay near ±9·10^18, so lines before a pod's first time
// sort first.
constexpr qint64 kBeforeAll = std::numeric_limits<qint64>::min();

// Rounds down where C++ division rounds towards zero: -1 by 1000 gives -1, not 0. Times before
// 1970 thus fall on the day before, with a rest that is not negative.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return a % b != 0 && (a < 0) != (b < 0) ? q - 1 : q;
}

// `value` as `count` digits at `out`.
void putDigits(QChar *out, qint64 value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + char16_t(value % 10));
        value /= 10;
    }
}

} // namespace

std::optional<KubeletTime> kubeletTimePrefix(QStringView line) {
    const std::optional<rfc3339::Reading> time = rfc3339::read(line);
    if (!time)
        return std::nullopt;
    qsizetype at = time->length;
    if (at < line.size()) {
        if (line[at] != u' ')
            return std::nullopt;
        ++at;
    }
    // Nanoseconds since 1970 fit 64 bits for about 292 years either way; a kubelet writes no
    // time beyond that.
    constexpr qint64 kSecondsInRange = 9'000'000'000;
    const qint64 seconds = time->utcSeconds();
    // Keeps the product below within 64 bits: at most 9·10^18, under the limit of about
    // 9.22·10^18.
    if (seconds < -kSecondsInRange || seconds > kSecondsInRange)
        return std::nullopt;
    return KubeletTime{seconds * 1'000'000'000 + time->nanos, at};
}

QString kubeletTimeText(qint64 nanos) {
    constexpr qint64 kMsPerDay = 86'400'000;
    const qint64 ms = floorDiv(nanos, 1'000'000);
    const qint64 days = floorDiv(ms, kMsPerDay);
    const qint64 msOfDay = ms - days * kMsPerDay;
    int year = 0, month = 0, day = 0;
    rfc3339::civilFromDays(days, year, month, day);
    // Written digit by digit: the merged view formats up to 50,000 of these at once.
    QString text(kKubeletTimeTextLength, u'-');
    // The dashes at 4 and 7 are already there from the fill; the other separators are written over
    // it.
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
        // priority_queue keeps its greatest element on top, so comparing by "later" brings up the
        // earliest, and the lower pod on a tie.
        return a.key != b.key ? a.key > b.key : a.pod > b.pod;
    };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    const auto push = [&](qsizetype pod, qsizetype line, qint64 previousKey) {
        const QStringList &lines = pods[pod].lines;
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
        const Head head = heads.top();
        heads.pop();
        const QString &line = pods[head.pod].lines[head.line];
        if (head.time)
            merged.append(
                MergedLogLine{head.pod, line.mid(head.time->length), head.time->nanos, false});
        else
            merged.append(MergedLogLine{head.pod, line, std::nullopt, false});
        // Pushed only after its predecessor is out, so a pod's order holds even where its times
        // run backwards. An untimed line inherits the key that was just the least, so it comes out
        // next.
        push(head.pod, head.line + 1, head.key);
    }
    return merged;
}

} // namespace logview
