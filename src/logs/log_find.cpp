/*
 * Searches text for a pattern and gives back match positions as offsets into the whole text, in
 * ascending order. An empty pattern ends the search early; otherwise findMatches hands over to a
 * literal scan of the whole text or a regular expression run on one line at a time. Both append to
 * the same result and stop at the cap.
 */
#include "logs/log_find.h"

#include <QRegularExpression>

#include <algorithm>

namespace logview {

namespace {

// A pattern typed into a one-line field holds no line break, so a literal match can never span
// two lines: the whole text is searched at once.
void findLiteral(QStringView text, const QString &pattern, Qt::CaseSensitivity cs, qsizetype cap,
                 FindResult &result) {
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(pattern, from, cs);
        if (at < 0)
            return;
        // Tested only once a further match is found, so a text with exactly `cap` matches is not
        // reported as capped.
        if (result.ranges.size() == cap) {
            result.capped = true;
            return;
        }
        result.ranges.append(TextRange{at, pattern.size()});
        // Resuming after the match keeps ranges apart: "aa" in "aaaa" gives starts 0 and 2. The
        // step is never zero, since findMatches turns away empty patterns.
        from = at + pattern.size();
    }
}

void findExpression(QStringView text, const QRegularExpression &re, qsizetype cap,
                    FindResult &result) {
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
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
            // Captured offsets count from the line's start: "d" in "ab\ncd" is at 1 in its line,
            // so 3 + 1 = 4.
            result.ranges.append(TextRange{lineStart + m.capturedStart(), m.capturedLength()});
        }
        lineStart = lineEnd + 1;
    }
}

} // namespace

FindResult findMatches(QStringView text, const QString &pattern, bool caseSensitive, bool regex,
                       qsizetype cap) {
    FindResult result;
    if (pattern.isEmpty())
        return result;
    if (!regex) {
        findLiteral(text, pattern, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive, cap,
                    result);
        return result;
    }
    QRegularExpression re(pattern, caseSensitive ? QRegularExpression::NoPatternOption
                                                 : QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) {
        result.error = re.errorString();
        return result;
    }
    re.optimize();
    findExpression(text, re, cap, result);
    return result;
}

} // namespace logview
