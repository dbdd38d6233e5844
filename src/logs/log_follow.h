#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The pure side of following a pod's log: turning the stream's bytes into lines, keeping the
// newest lines of the followed text, and working out how the shown text changes when lines
// arrive, so that the log area edits its two ends instead of rebuilding the whole text.
namespace logview {

// How many lines a followed log keeps; older ones are dropped as new ones arrive.
inline constexpr qsizetype kFollowLineCap = 10'000;
// How many characters (line breaks included) a followed log keeps beside that: lines of
// megabytes would otherwise keep gigabytes.
inline constexpr qsizetype kFollowCharCap = 16 * 1024 * 1024;
// The longest line a followed stream may bring, in bytes (never more characters than bytes, so
// it fits the character cap). A longer line, or a stream that never ends its line, ends the
// following.
inline constexpr qsizetype kMaxFollowedLineBytes = 8 * 1024 * 1024;

// A size for the user: "16 MB", "64 KB", "1000 bytes".
[[nodiscard]] QString byteSizeText(qint64 bytes);

// Bytes in, whole lines out. A line is complete at its "\n"; the bytes of a partial last line
// (a multi-byte character may be split between reads too) wait for the rest, up to
// `maxLineBytes`. Decoded as UTF-8 with replacement characters, like every kubectl output.
class LineAssembler {
public:
    explicit LineAssembler(qsizetype maxLineBytes = kMaxFollowedLineBytes)
        : m_maxLineBytes(maxLineBytes) {}

    // The lines completed by `bytes`. Once a line (whole or partial) is longer than the bound,
    // it and everything after it is dropped: overflowed() tells, and the stream should end.
    [[nodiscard]] QStringList feed(QByteArrayView bytes);
    // The partial last line, if there is one, as a line of its own (the stream ended).
    [[nodiscard]] QStringList finish();
    // The same, each line handed to `take` as its bytes (valid during the call), not decoded:
    // for a store of lines, which keeps them as bytes.
    void feed(QByteArrayView bytes, const std::function<void(QByteArrayView)> &take);
    void finish(const std::function<void(QByteArrayView)> &take);
    void clear() {
        m_partial.clear();
        m_overflowed = false;
    }
    [[nodiscard]] bool overflowed() const { return m_overflowed; }
    [[nodiscard]] qsizetype maxLineBytes() const { return m_maxLineBytes; }

private:
    QByteArray m_partial;
    qsizetype m_maxLineBytes;
    bool m_overflowed = false;
};

// What one batch did to a followed text.
struct FollowChange {
    QStringList dropped; // oldest lines taken off the front, oldest first
    QStringList added;   // lines put at the end, oldest first
};

// Appends `lines` to `text`, a followed text of `lineCount` whole lines each ended by "\n", and
// drops the oldest lines beyond `cap` lines or `charCap` characters (line breaks counted).
// Updates both and tells which lines left and arrived (a batch beyond a cap arrives only with
// its newest lines that fit).
FollowChange appendCapped(QString &text, qsizetype &lineCount, QStringList lines, qsizetype cap,
                          qsizetype charCap = kFollowCharCap);

// A line on its way into the followed text of the merged view: as shown (tag and time fields
// first) and the time it is placed by (its kubelet time; a line without one, that of the line
// before it in its pod).
struct TimedLine {
    QString text;
    qint64 timeNs = 0;
    bool ownTime = true; // false: the line has no kubelet time of its own
    bool atEnd = false;  // placed after every other line whatever its time (a stream's error)

    friend bool operator==(const TimedLine &, const TimedLine &) = default;
};

// Puts `lines` into `text` (`lineCount` whole lines each ended by "\n"; `times` holds the time
// of each, in step): each after the last line of the text whose time is <= its own, never before
// the line before it in `lines`; `atEnd` lines after all. A line without a time of its own gets
// the time of the line before it in the result. Then the caps hold as in appendCapped, and
// `times` follows the dropped lines. When every line went to the end, that is appendCapped's
// change; otherwise the text is built anew (O(lines kept)) and the result is empty.
std::optional<FollowChange> placeByTime(QString &text, qsizetype &lineCount, QList<qint64> &times,
                                        const QList<TimedLine> &lines, qsizetype cap,
                                        qsizetype charCap = kFollowCharCap);

// A change of the shown lines at their two ends; the shown text is its lines joined by "\n".
struct ShownEdit {
    qsizetype removeFront = 0; // lines taken off the start...
    QStringList insertFront;   // ...then these put before the rest, in shown order
    qsizetype removeBack = 0;  // lines taken off the end...
    QStringList insertBack;    // ...then these put after the rest

    [[nodiscard]] bool isEmpty() const {
        return removeFront == 0 && removeBack == 0 && insertFront.isEmpty() && insertBack.isEmpty();
    }
    friend bool operator==(const ShownEdit &, const ShownEdit &) = default;
};

// The edit that takes the shown lines of a followed text (each line ended by "\n") from before
// `change` to after it, under the filter of `levels` and the order. `shownLines` is how many
// lines are shown before; the caller has checked that they are log lines, not one of the
// filter's messages. Empty when the view must be built whole instead: no level selected, or
// the edit would leave no line (a message is shown then). `prefixWidth`: every line starts with
// a prefix of that many characters (a merged line's pod tag and time), which the filter skips.
[[nodiscard]] std::optional<ShownEdit> followEdit(const FollowChange &change,
                                                  const QStringList &levels, bool newestFirst,
                                                  qsizetype shownLines, qsizetype prefixWidth = 0);

// `shown` after `edit` (for the find's text and for tests).
[[nodiscard]] QString applyEdit(const QString &shown, const ShownEdit &edit);

} // namespace logview
