/*
 * Cuts a byte stream into lines, keeps a text of the newest lines within a line cap and a
 * character cap, and expresses each change as an edit at the ends of the shown view. The text, its
 * line count and, for timed lines, the list of times are the caller's and are updated together. A
 * FollowChange from appendCapped or placeByTime goes into followEdit, and applyEdit carries the
 * resulting ShownEdit out on a string. An empty optional from placeByTime or followEdit means no
 * end edit describes the change, so the view has to be built whole.
 */
#include "logs/log_follow.h"

#include "logs/log_filter.h"

#include <algorithm>
#include <limits>

namespace logview {

// Uses the largest unit that divides the size exactly, so nothing is rounded: 2048 gives "2 KB",
// 1536 stays "1536 bytes". Zero and negative sizes are given in bytes.
QString byteSizeText(qint64 bytes) {
    if (bytes > 0 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes > 0 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Decodes whole lines only, so a UTF-8 character split between two calls is joined before it is
// converted.
QStringList LineAssembler::feed(QByteArrayView bytes) {
    QStringList lines;
    feed(bytes, [&lines](QByteArrayView line) { lines.append(QString::fromUtf8(line)); });
    return lines;
}

// Bytes after the last "\n" wait in m_partial for the next call: "ab", then "c\nd", hands over
// "abc" and keeps "d". A line longer than m_maxLineBytes sets m_overflowed, and while that is set
// every call returns at once; lines handed over earlier stand.
void LineAssembler::feed(QByteArrayView bytes, const std::function<void(QByteArrayView)> &take) {
    if (m_overflowed)
        return;
    qsizetype from = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', from)) {
        const QByteArrayView piece = bytes.sliced(from, end - from);
        if (m_partial.size() + piece.size() > m_maxLineBytes) {
            m_overflowed = true;
            m_partial.clear();
            return;
        }
        // The view given to `take` points into `bytes` or into m_partial, which is cleared right
        // after, so `take` must copy what it wants to keep.
        if (m_partial.isEmpty()) {
            take(piece);
        } else {
            m_partial.append(piece);
            take(m_partial);
            m_partial.clear();
        }
        from = end + 1;
    }
    // The unfinished tail is held to the limit too, else input without a "\n" would grow m_partial
    // without bound.
    if (m_partial.size() + bytes.size() - from > m_maxLineBytes) {
        m_overflowed = true;
        m_partial.clear();
        return;
    }
    m_partial.append(bytes.sliced(from));
}

QStringList LineAssembler::finish() {
    QStringList lines;
    finish([&lines](QByteArrayView line) { lines.append(QString::fromUtf8(line)); });
    return lines;
}

// Hands over a last line that had no "\n". Input that ended with one leaves m_partial empty and
// gives no extra empty line.
void LineAssembler::finish(const std::function<void(QByteArrayView)> &take) {
    if (m_partial.isEmpty())
        return;
    take(m_partial);
    m_partial.clear();
}

// With cap 3, "a\nb\n" and the lines c, d, the overflow is 2 + 2 - 3 = 1: "a" is dropped and the
// text becomes "b\nc\nd\n". Batch lines that don't fit themselves are in neither `dropped` nor
// `added`.
FollowChange appendCapped(QString &text, qsizetype &lineCount, QStringList lines, qsizetype cap,
                          qsizetype charCap) {
    FollowChange change;
    cap = std::max<qsizetype>(cap, 1);
    // The batch's newest lines that fit both caps on their own.
    qsizetype size = 0;
    qsizetype first = lines.size();
    while (first > 0 && lines.size() - first < cap && size + lines[first - 1].size() + 1 <= charCap)
        size += lines[--first].size() + 1;
    lines.remove(0, first);
    // Then the oldest lines of the text (at its front, each ended by "\n") that no longer fit.
    const qsizetype overflow = lineCount + lines.size() - cap;
    qsizetype cut = 0;
    qsizetype dropped = 0;
    while (cut < text.size() && (dropped < overflow || text.size() - cut + size > charCap)) {
        qsizetype end = text.indexOf(u'\n', cut);
        if (end < 0)
            end = text.size() - 1;
        change.dropped.append(text.sliced(cut, end - cut));
        cut = end + 1;
        ++dropped;
    }
    if (cut > 0) {
        // The loop only moves `cut`, so the front is removed once rather than line by line.
        text.remove(0, cut);
        lineCount -= dropped;
    }
    text.reserve(text.size() + size);
    for (const QString &line : std::as_const(lines)) {
        text += line;
        text += u'\n';
    }
    lineCount += lines.size();
    change.added = std::move(lines);
    return change;
}

// Returns the change when all lines went to the end, and nothing when some were merged among older
// ones. `text`, `lineCount` and `times` are updated either way.
std::optional<FollowChange> placeByTime(QString &text, qsizetype &lineCount, QList<qint64> &times,
                                        const QList<TimedLine> &lines, qsizetype cap,
                                        qsizetype charCap) {
    constexpr qint64 kBeforeAll = std::numeric_limits<qint64>::min();
    // The times stay in step with the text's lines: the newest lines have theirs.
    if (times.size() > lineCount)
        times.remove(0, times.size() - lineCount);
    else if (times.size() < lineCount)
        times.insert(0, lineCount - times.size(), kBeforeAll);
    const qint64 newest = times.isEmpty() ? kBeforeAll : times.last();
    // A time equal to the last line's still appends. No suffix minimum exceeds the last time, so
    // the search below would put such a line at the end as well.
    const bool inPlace = std::any_of(lines.cbegin(), lines.cend(), [newest](const TimedLine &line) {
        return !line.atEnd && line.timeNs < newest;
    });
    if (!inPlace) {
        QStringList texts;
        QList<qint64> added;
        texts.reserve(lines.size());
        added.reserve(lines.size());
        qint64 previous = newest;
        for (const TimedLine &line : lines) {
            // A line without its own time takes that of the line before it.
            previous = line.ownTime ? line.timeNs : previous;
            texts.append(line.text);
            added.append(previous);
        }
        FollowChange change = appendCapped(text, lineCount, std::move(texts), cap, charCap);
        times.remove(0, std::min(change.dropped.size(), times.size()));
        // appendCapped may have left out the batch's first lines, so only the times of those added
        // are taken.
        times += added.last(change.added.size());
        return change;
    }

    // Where each line goes: before the text's line of that index. The last line of time <= t
    // is the one before the first suffix minimum above t, and the suffix minima never decrease.
    QList<qint64> suffixMin(times.size());
    // Times 10, 30, 20, 40 give the minima 10, 20, 20, 40; a line of time 25 gets index 3, before
    // the 40. The times themselves may be unsorted, which a binary search can't take.
    qint64 low = std::numeric_limits<qint64>::max();
    for (qsizetype i = times.size() - 1; i >= 0; --i)
        suffixMin[i] = low = std::min(low, times[i]);
    QList<qsizetype> at(lines.size());
    qsizetype least = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype place =
            lines[i].atEnd
                ? times.size()
                : std::upper_bound(suffixMin.cbegin(), suffixMin.cend(), lines[i].timeNs) -
                      suffixMin.cbegin();
        // Places never decrease, which keeps the batch in its order and lets the merge below pass
        // over it once: places 3, 1 become 3, 3.
        least = at[i] = std::max(place, least);
    }
    QStringList shown = text.split(u'\n');
    // Cuts off the empty piece that split gives after the final "\n".
    shown.resize(std::min(lineCount, shown.size()));
    QStringList all;
    QList<qint64> allTimes;
    all.reserve(shown.size() + lines.size());
    allTimes.reserve(shown.size() + lines.size());
    qsizetype next = 0;
    qint64 previous = kBeforeAll;
    // Runs one step past the last line to place the lines that go at the end.
    for (qsizetype j = 0; j <= shown.size(); ++j) {
        for (; next < lines.size() && at[next] == j; ++next) {
            previous = lines[next].ownTime ? lines[next].timeNs : previous;
            all.append(lines[next].text);
            allTimes.append(previous);
        }
        if (j < shown.size()) {
            previous = j < times.size() ? times[j] : previous;
            all.append(std::move(shown[j]));
            allTimes.append(previous);
        }
    }
    // Starting from an empty text, appendCapped applies both caps to the merged lines and keeps
    // the newest.
    text = QString();
    lineCount = 0;
    const FollowChange change = appendCapped(text, lineCount, std::move(all), cap, charCap);
    times = allTimes.last(change.added.size());
    return std::nullopt;
}

std::optional<ShownEdit> followEdit(const FollowChange &change, const QStringList &levels,
                                    bool newestFirst, qsizetype shownLines, qsizetype prefixWidth) {
    const LineFilter filter(levels, prefixWidth);
    if (filter.showsNone())
        return std::nullopt;
    ShownEdit edit;
    if (change.dropped.isEmpty() && change.added.isEmpty())
        return edit;
    if (filter.showsAll()) {
        // Shown whole: the text's final "\n" shows as an empty last line (first when reversed),
        // which moves behind the new lines.
        QStringList tail = change.added;
        // Showing a, b and the empty line, an added c removes one line at the back and inserts c
        // and a new empty line.
        tail.append(QString());
        if (!newestFirst) {
            edit.removeFront = change.dropped.size();
            edit.removeBack = 1;
            edit.insertBack = std::move(tail);
        } else {
            std::reverse(tail.begin(), tail.end());
            edit.removeFront = 1;
            edit.insertFront = std::move(tail);
            edit.removeBack = change.dropped.size();
        }
    } else {
        // Dropped lines the filter hides were not in the view; counting them would remove lines
        // that stay.
        const qsizetype droppedShown =
            std::count_if(change.dropped.cbegin(), change.dropped.cend(),
                          [&](const QString &line) { return filter.keeps(line); });
        QStringList kept;
        for (const QString &line : change.added) {
            if (filter.keeps(line))
                kept.append(line);
        }
        if (!newestFirst) {
            edit.removeFront = droppedShown;
            edit.insertBack = std::move(kept);
        } else {
            std::reverse(kept.begin(), kept.end());
            edit.insertFront = std::move(kept);
            edit.removeBack = droppedShown;
        }
    }
    // Nothing of the old view would stay: the view is built whole (it may show a message).
    if (edit.removeFront + edit.removeBack >= shownLines)
        return std::nullopt;
    return edit;
}

// Removal counts beyond the lines there are get clamped, the front being taken first.
QString applyEdit(const QString &shown, const ShownEdit &edit) {
    QList<QStringView> lines = QStringView(shown).split(u'\n');
    lines.remove(0, std::min(edit.removeFront, lines.size()));
    lines.resize(std::max<qsizetype>(0, lines.size() - edit.removeBack));
    QString out;
    // A null `out` means no line yet, while an empty one already holds an empty line: "" and "b"
    // give "\nb", not "b".
    const auto add = [&out](QStringView line) {
        if (!out.isNull())
            out += u'\n';
        else
            out = QStringLiteral("");
        out += line;
    };
    for (const QString &line : edit.insertFront)
        add(line);
    for (const QStringView line : std::as_const(lines))
        add(line);
    for (const QString &line : edit.insertBack)
        add(line);
    return out;
}

} // namespace logview
