#include "logs/log_find.h"

#include <QRegularExpression>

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

} // namespace logview
