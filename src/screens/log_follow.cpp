/*
 * Carries newly arrived log bytes through to the edit of the shown view. LineAssembler cuts bytes
 * into lines, appendCapped adds lines to the text and drops the oldest beyond its caps, followEdit
 * turns that change into lines removed and inserted at the view's two ends, and applyEdit performs
 * the edit on the shown string. The stored text ends each line with "\n" while the shown text only
 * separates lines with it, which is why an empty last line needs care.
 */
#include "screens/log_follow.h"

#include "screens/log_filter.h"

#include <algorithm>

namespace logview {

// Uses the largest unit that divides evenly, so nothing is rounded: 2048 gives "2 KB", 1536 stays
// "1536 bytes". Zero and negative values are given in bytes.
QString byteSizeText(qint64 bytes) {
    if (bytes > 0 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes > 0 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Returns the lines completed by these bytes and holds the rest for the next call. Decoding waits
// for the whole line, so a UTF-8 character split between two calls stays intact.
QStringList LineAssembler::feed(QByteArrayView bytes) {
    QStringList lines;
    if (m_overflowed)
        return lines;
    qsizetype from = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', from)) {
        const QByteArrayView piece = bytes.sliced(from, end - from);
        // The limit covers the held bytes plus this piece, without the line break. Overflow is
        // final: later calls return nothing, though lines completed earlier in this call are still
        // delivered.
        if (m_partial.size() + piece.size() > m_maxLineBytes) {
            m_overflowed = true;
            m_partial.clear();
            return lines;
        }
        if (m_partial.isEmpty()) {
            lines.append(QString::fromUtf8(piece));
        } else {
            m_partial.append(piece);
            lines.append(QString::fromUtf8(m_partial));
            m_partial.clear();
        }
        from = end + 1;
    }
    // The unfinished rest is checked as well, so a line that never ends cannot grow the buffer
    // without bound.
    if (m_partial.size() + bytes.size() - from > m_maxLineBytes) {
        m_overflowed = true;
        m_partial.clear();
        return lines;
    }
    m_partial.append(bytes.sliced(from));
    return lines;
}

// Delivers a last line that had no line break; after a closing "\n" nothing is held and the list
// is empty.
QStringList LineAssembler::finish() {
    if (m_partial.isEmpty())
        return {};
    const QString last = QString::fromUtf8(m_partial);
    m_partial.clear();
    return {last};
}

FollowChange appendCapped(QString &text, qsizetype &lineCount, QStringList lines, qsizetype cap,
                          qsizetype charCap) {
    FollowChange change;
    cap = std::max<qsizetype>(cap, 1);
    // The batch's newest lines that fit both caps on their own.
    qsizetype size = 0;
    qsizetype first = lines.size();
    // Counts back from the newest line, each with its "\n". With charCap 10, "aaaa", "bbb", "cccc"
    // keep the last two (5 + 4 = 9). Lines skipped here appear in neither `added` nor `dropped`.
    while (first > 0 && lines.size() - first < cap && size + lines[first - 1].size() + 1 <= charCap)
        size += lines[--first].size() + 1;
    lines.remove(0, first);
    // Then the oldest lines of the text (at its front, each ended by "\n") that no longer fit.
    const qsizetype overflow = lineCount + lines.size() - cap;
    qsizetype cut = 0;
    qsizetype dropped = 0;
    // `cut` only advances here and the text is shortened once afterwards. With 5 lines, 3 new ones
    // and a cap of 6, two old lines go.
    while (cut < text.size() && (dropped < overflow || text.size() - cut + size > charCap)) {
        qsizetype end = text.indexOf(u'\n', cut);
        if (end < 0)
            end = text.size() - 1;
        change.dropped.append(text.sliced(cut, end - cut));
        cut = end + 1;
        ++dropped;
    }
    if (cut > 0) {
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

// No value means the view must be built whole; an empty edit means the view stays as it is.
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
        // For example "a", "b", "" with "c" added and "a" dropped: one line goes at each end, "c"
        // and "" come in, leaving "b", "c", "".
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
        // Only dropped lines that pass the filter were in the view, so only those are counted for
        // removal.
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

QString applyEdit(const QString &shown, const ShownEdit &edit) {
    // The pieces are views into `shown`, so no line is copied until the result is put together.
    QList<QStringView> lines = QStringView(shown).split(u'\n');
    lines.remove(0, std::min(edit.removeFront, lines.size()));
    lines.resize(std::max<qsizetype>(0, lines.size() - edit.removeBack));
    QString out;
    const auto add = [&out](QStringView line) {
        // A null `out` marks that no line was added yet. Testing for empty instead would lose the
        // break after an empty first line: "" and "a" must give "\na".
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
