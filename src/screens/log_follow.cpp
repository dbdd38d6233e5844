#include "screens/log_follow.h"

#include "screens/log_filter.h"

#include <algorithm>

namespace logview {

QStringList LineAssembler::feed(QByteArrayView bytes) {
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', from)) {
        const QByteArrayView piece = bytes.sliced(from, end - from);
        if (m_partial.isEmpty()) {
            lines.append(QString::fromUtf8(piece));
        } else {
            m_partial.append(piece);
            lines.append(QString::fromUtf8(m_partial));
            m_partial.clear();
        }
        from = end + 1;
    }
    m_partial.append(bytes.sliced(from));
    return lines;
}

QStringList LineAssembler::finish() {
    if (m_partial.isEmpty())
        return {};
    const QString last = QString::fromUtf8(m_partial);
    m_partial.clear();
    return {last};
}

FollowChange appendCapped(QString &text, qsizetype &lineCount, QStringList lines, qsizetype cap) {
    FollowChange change;
    cap = std::max<qsizetype>(cap, 1);
    if (lines.size() > cap)
        lines.remove(0, lines.size() - cap);
    const qsizetype overflow = lineCount + lines.size() - cap;
    if (overflow > 0) {
        // The oldest lines sit at the front, each ended by "\n".
        qsizetype cut = 0;
        change.dropped.reserve(overflow);
        for (qsizetype i = 0; i < overflow; ++i) {
            const qsizetype end = text.indexOf(u'\n', cut);
            change.dropped.append(text.sliced(cut, end - cut));
            cut = end + 1;
        }
        text.remove(0, cut);
        lineCount -= overflow;
    }
    qsizetype size = 0;
    for (const QString &line : std::as_const(lines))
        size += line.size() + 1;
    text.reserve(text.size() + size);
    for (const QString &line : std::as_const(lines)) {
        text += line;
        text += u'\n';
    }
    lineCount += lines.size();
    change.added = std::move(lines);
    return change;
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
    QList<QStringView> lines = QStringView(shown).split(u'\n');
    lines.remove(0, std::min(edit.removeFront, lines.size()));
    lines.resize(std::max<qsizetype>(0, lines.size() - edit.removeBack));
    QString out;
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
