#include "logs/log_find.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace logview {

namespace {

// A pattern typed into a one-line field holds no line break, so a literal match can never span
// two lines: a whole text may be searched at once. `at`: where `text` starts in the searched
// text.
void findLiteral(QStringView text, qsizetype at, const QStringMatcher &matcher, qsizetype cap,
                 FindResult &result) {
    const qsizetype length = matcher.pattern().size();
    for (qsizetype from = 0;;) {
        const qsizetype found = matcher.indexIn(text, from);
        if (found < 0)
            return;
        if (result.ranges.size() == cap) {
            result.capped = true;
            return;
        }
        result.ranges.append(TextRange{at + found, length});
        from = found + length;
    }
}

void findExpression(QStringView line, qsizetype lineStart, const QRegularExpression &re,
                    qsizetype cap, FindResult &result) {
    // The iterator steps past an empty match by itself; empty matches are not counted.
    QRegularExpressionMatchIterator it = re.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() == 0)
            continue;
        if (result.ranges.size() == cap) {
            result.capped = true;
            return;
        }
        result.ranges.append(TextRange{lineStart + m.capturedStart(), m.capturedLength()});
    }
}

} // namespace

LineFinder::LineFinder(const QString &pattern, bool caseSensitive, bool regex)
    : m_pattern(pattern), m_regex(regex) {
    if (pattern.isEmpty())
        return;
    if (!regex) {
        // Its tables made once, not for every line searched.
        m_literal.setPattern(pattern);
        m_literal.setCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        return;
    }
    m_expression =
        QRegularExpression(pattern, caseSensitive ? QRegularExpression::NoPatternOption
                                                  : QRegularExpression::CaseInsensitiveOption);
    if (!m_expression.isValid())
        m_error = m_expression.errorString();
    else
        m_expression.optimize();
}

bool LineFinder::find(QStringView line, qsizetype at, FindResult &result, qsizetype cap) const {
    if (m_pattern.isEmpty() || !m_error.isEmpty() || result.capped)
        return !result.capped;
    if (m_regex)
        findExpression(line, at, m_expression, cap, result);
    else
        findLiteral(line, at, m_literal, cap, result);
    return !result.capped;
}

FindResult findMatches(QStringView text, const QString &pattern, bool caseSensitive, bool regex,
                       qsizetype cap) {
    const LineFinder finder(pattern, caseSensitive, regex);
    FindResult result;
    result.error = finder.error();
    if (pattern.isEmpty() || !result.error.isEmpty())
        return result;
    if (!regex) {
        finder.find(text, 0, result, cap); // no match spans a line break: the text at once
        return result;
    }
    for (qsizetype lineStart = 0; lineStart <= text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (!finder.find(text.sliced(lineStart, lineEnd - lineStart), lineStart, result, cap))
            break;
        lineStart = lineEnd + 1;
    }
    return result;
}

namespace {
// Characters a task searches at least when a big text is searched on several threads.
constexpr qsizetype kFindChunkCharacters = 1024 * 1024;
} // namespace

TextFind findInText(QStringView text, const QString &pattern, bool caseSensitive, bool regex,
                    qsizetype cap, const std::atomic<bool> *cancel) {
    TextFind found;
    found.result.error = LineFinder(pattern, caseSensitive, regex).error();
    const bool searching = !pattern.isEmpty() && found.result.error.isEmpty();
    // Chunks of whole lines: a chunk ends after a line break (or at the text's end), so that no
    // match, nor a line, is cut between two of them.
    struct Chunk {
        qsizetype from = 0;
        qsizetype to = 0;
        TextFind found; // line starts after the chunk's first, and matches: in the whole text
    };
    QList<Chunk> chunks;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = from + kFindChunkCharacters;
        if (to >= text.size()) {
            to = text.size();
        } else {
            const qsizetype lineEnd = text.indexOf(u'\n', to);
            to = lineEnd < 0 ? text.size() : lineEnd + 1;
        }
        chunks.append(Chunk{from, to, {}});
        from = to;
    }
    const auto searchChunk = [&](Chunk &chunk) {
        chunk.found.lineStarts.clear();
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        const QStringView part = text.sliced(chunk.from, chunk.to - chunk.from);
        for (qsizetype i = part.indexOf(u'\n'); i >= 0; i = part.indexOf(u'\n', i + 1))
            chunk.found.lineStarts.append(chunk.from + i + 1);
        if (!searching)
            return;
        // A finder per chunk: one expression matched from several threads at once shares its
        // state and runs slower than one thread.
        const LineFinder finder(pattern, caseSensitive, regex);
        if (!regex) {
            finder.find(part, chunk.from, chunk.found.result, cap);
            return;
        }
        qsizetype lineStart = chunk.from;
        for (const qsizetype next : std::as_const(chunk.found.lineStarts)) {
            if (!finder.find(text.sliced(lineStart, next - 1 - lineStart), lineStart,
                             chunk.found.result, cap))
                return;
            lineStart = next;
        }
        if (lineStart < chunk.to)
            finder.find(text.sliced(lineStart, chunk.to - lineStart), lineStart, chunk.found.result,
                        cap);
    };
    if (chunks.size() <= 1) {
        for (Chunk &chunk : chunks)
            searchChunk(chunk);
    } else {
        QtConcurrent::blockingMap(chunks, searchChunk);
    }
    // In text order, up to the cap.
    bool full = false;
    for (Chunk &chunk : chunks) {
        found.lineStarts += chunk.found.lineStarts;
        for (const TextRange &range : std::as_const(chunk.found.result.ranges)) {
            if (full)
                break;
            if (found.result.ranges.size() == cap) {
                found.result.capped = full = true;
                break;
            }
            found.result.ranges.append(range);
        }
        if (chunk.found.result.capped)
            found.result.capped = full = true;
    }
    return found;
}

QFuture<TextFind> findInBackground(QString text, QString pattern, bool caseSensitive, bool regex,
                                   std::shared_ptr<std::atomic<bool>> cancel) {
    return QtConcurrent::run([text = std::move(text), pattern = std::move(pattern), caseSensitive,
                              regex, cancel = std::move(cancel)] {
        return findInText(text, pattern, caseSensitive, regex, kMaxFindMatches, cancel.get());
    });
}

} // namespace logview
