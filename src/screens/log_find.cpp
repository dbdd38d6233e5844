/*
 * Finds the pattern in the shown log text and colours the matches in the document. Changes to the
 * text, the pattern or an option lead to search(), which runs findMatches over the text, sorts the
 * ranges into lists per line, picks the current match and restyles the lines that differ. The
 * highlighter keeps no matches of its own: highlightBlock asks LogFind for them, so m_lineMatches
 * and m_current must be final before a block is restyled. A line's number in the text serves as
 * its block number in the document.
 */
#include "screens/log_find.h"

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace logview {

namespace {

// A pattern typed into a one-line field holds no line break, so a literal match can never span
// two lines: the whole text is searched at once.
void findLiteral(QStringView text, const QString &pattern, Qt::CaseSensitivity cs, qsizetype cap,
                 FindResult &result) {
    // The pattern must not be empty here, or the search would stay at one position; findMatches
    // returns before that.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(pattern, from, cs);
        if (at < 0)
            return;
        // Checked only once a further match is found, so exactly `cap` matches do not count as
        // capped.
        if (result.ranges.size() == cap) {
            result.capped = true;
            return;
        }
        result.ranges.append(TextRange{at, pattern.size()});
        // Going on behind the match keeps ranges from overlapping: "aa" in "aaaaa" gives starts 0
        // and 2.
        from = at + pattern.size();
    }
}

void findExpression(QStringView text, const QRegularExpression &re, qsizetype cap,
                    FindResult &result) {
    qsizetype lineStart = 0;
    // The "<=" also visits the empty line after a final line break: "a\n" has size 2, and its
    // second line starts at 2.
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
            // The expression sees one line alone, so its offsets need the line's start added to
            // become text positions.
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
    // An invalid expression gives its message and no ranges, so callers see an error instead of a
    // plain "no matches".
    if (!re.isValid()) {
        result.error = re.errorString();
        return result;
    }
    // The same expression runs once per line, so it is worth preparing it before the loop.
    re.optimize();
    findExpression(text, re, cap, result);
    return result;
}

} // namespace logview

// Lays the match backgrounds over the document's own formats: the layout merges these
// additional formats with the characters' colours and weights, which are left untouched.
class FindHighlighter : public QSyntaxHighlighter {
public:
    // Made a child of the LogFind, which deletes it; it has no document until attachHighlighter
    // gives it one.
    explicit FindHighlighter(LogFind *find)
        : QSyntaxHighlighter(static_cast<QObject *>(find)), m_find(find) {
        m_match.setBackground(QColor(QStringLiteral("#5C4813")));
        m_current.setBackground(QColor(QStringLiteral("#B7791F")));
        m_current.setForeground(QColor(QStringLiteral("#0D1117")));
    }

protected:
    void highlightBlock(const QString &) override {
        const int block = currentBlock().blockNumber();
        const QList<logview::TextRange> ranges = m_find->blockRanges(block);
        if (ranges.isEmpty())
            return;
        // This is -1 when the current match is in another block; no range starts there, so all get
        // the ordinary match format.
        const qsizetype current = m_find->currentOffsetInBlock(block);
        for (const logview::TextRange &r : ranges)
            setFormat(int(r.start), int(r.length), r.start == current ? m_current : m_match);
    }

private:
    LogFind *m_find;
    QTextCharFormat m_match;
    QTextCharFormat m_current;
};

LogFind::LogFind(QObject *parent) : QObject(parent), m_highlighter(new FindHighlighter(this)) {}

LogFind::~LogFind() = default;

void LogFind::setDocument(QQuickTextDocument *document) {
    if (m_document == document)
        return;
    // Detaching clears the backgrounds from the old document before the new one takes its place.
    m_highlighter->setDocument(nullptr);
    m_document = document;
    attachHighlighter();
    Q_EMIT documentChanged();
}

void LogFind::setText(const QString &text) {
    if (m_text == text)
        return;
    m_text = text;
    m_linesStale = true;
    // While inactive only the stale mark is set; the search on activation then rebuilds the line
    // starts.
    if (m_active)
        search(true);
    Q_EMIT textChanged();
}

void LogFind::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    // Searching comes before attaching: on opening, the first full styling already has the
    // matches; on closing, the result becomes empty while the highlighter is still attached.
    search(false);
    attachHighlighter();
    Q_EMIT activeChanged();
    if (m_active && m_current >= 0)
        Q_EMIT currentMoved();
}

void LogFind::setPattern(const QString &pattern) {
    if (m_pattern == pattern)
        return;
    m_pattern = pattern;
    search(true);
    Q_EMIT optionsChanged();
    if (m_current >= 0)
        Q_EMIT currentMoved();
}

void LogFind::setCaseSensitive(bool on) {
    if (m_caseSensitive == on)
        return;
    m_caseSensitive = on;
    search(true);
    Q_EMIT optionsChanged();
    if (m_current >= 0)
        Q_EMIT currentMoved();
}

void LogFind::setRegex(bool on) {
    if (m_regex == on)
        return;
    m_regex = on;
    search(true);
    Q_EMIT optionsChanged();
    if (m_current >= 0)
        Q_EMIT currentMoved();
}

// Empty without a pattern or with an invalid one. No matches read "0 / 0", since m_current is -1
// then; a capped count ends in "+".
QString LogFind::counterText() const {
    if (m_pattern.isEmpty() || !m_result.error.isEmpty())
        return {};
    return QStringLiteral("%1 / %2%3")
        .arg(m_current + 1)
        .arg(count())
        .arg(m_result.capped ? QStringLiteral("+") : QString());
}

int LogFind::currentStart() const {
    return m_current >= 0 ? int(m_result.ranges[m_current].start) : -1;
}

void LogFind::next() {
    if (count() > 0)
        setCurrent((m_current + 1) % count());
}

void LogFind::previous() {
    // Adding the count keeps the left side from going negative: from match 0 of 5, (0 - 1 + 5) % 5
    // is 4.
    if (count() > 0)
        setCurrent((m_current - 1 + count()) % count());
}

// m_lineMatches ends at the last line with a match, so blocks beyond it get an empty list.
QList<logview::TextRange> LogFind::blockRanges(int block) const {
    return block >= 0 && block < m_lineMatches.size() ? m_lineMatches[block]
                                                      : QList<logview::TextRange>();
}

qsizetype LogFind::currentOffsetInBlock(int block) const {
    if (m_current < 0)
        return -1;
    const qsizetype start = m_result.ranges[m_current].start;
    const int line = lineOf(start);
    return line == block ? start - m_lineStarts[line] : -1;
}

int LogFind::lineOf(qsizetype position) const {
    const auto it = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), position);
    return int(it - m_lineStarts.cbegin()) - 1;
}

// Searches again. With `keepPlace` the current match stays where it was (the first match from
// its start on), so typing one more letter or a new shown text does not jump to the top.
void LogFind::search(bool keepPlace) {
    const QList<QList<logview::TextRange>> before = m_lineMatches;
    // Must be read before m_lineStarts is rebuilt below: the old match's position belongs to the
    // old text.
    const int oldCurrentLine = m_current >= 0 ? lineOf(m_result.ranges[m_current].start) : -1;
    const qsizetype anchor = keepPlace && m_current >= 0 ? m_result.ranges[m_current].start : 0;

    m_result = m_active ? logview::findMatches(m_text, m_pattern, m_caseSensitive, m_regex)
                        : logview::FindResult{};
    // Rebuilt only after a text change, and before the loop below, whose lineOf calls depend on
    // it.
    if (m_linesStale) {
        m_linesStale = false;
        m_lineStarts = {0};
        for (qsizetype i = m_text.indexOf(u'\n'); i >= 0; i = m_text.indexOf(u'\n', i + 1))
            m_lineStarts.append(i + 1);
    }
    m_lineMatches.clear();
    for (const logview::TextRange &r : std::as_const(m_result.ranges)) {
        const int line = lineOf(r.start);
        if (m_lineMatches.size() <= line)
            m_lineMatches.resize(line + 1);
        m_lineMatches[line].append(logview::TextRange{r.start - m_lineStarts[line], r.length});
    }
    m_current = -1;
    if (!m_result.ranges.isEmpty()) {
        // Takes the first match at or after the anchor, or the first of all when none follows.
        // With matches at 10 and 60, anchor 50 picks the second and anchor 70 the first.
        const auto it = std::lower_bound(
            m_result.ranges.cbegin(), m_result.ranges.cend(), anchor,
            [](const logview::TextRange &r, qsizetype pos) { return r.start < pos; });
        m_current = it == m_result.ranges.cend() ? 0 : int(it - m_result.ranges.cbegin());
    }
    rehighlightLines(before, oldCurrentLine);
    Q_EMIT resultsChanged();
}

void LogFind::setCurrent(int index) {
    if (index == m_current)
        return;
    // Relies on a current match being set, which search() ensures whenever there are matches;
    // next() and previous() do nothing without any.
    const int oldLine = lineOf(m_result.ranges[m_current].start);
    m_current = index;
    // The match lists are the same before and after, so just the old and new current lines are
    // restyled.
    rehighlightLines(m_lineMatches, oldLine);
    Q_EMIT resultsChanged();
    Q_EMIT currentMoved();
}

// Re-styles only the lines whose matches changed, and the lines of the old and new current
// match: a keystroke costs the lines it touches, not the whole document.
void LogFind::rehighlightLines(const QList<QList<logview::TextRange>> &before, int oldCurrentLine) {
    if (!m_highlighter->document())
        return;
    QTextDocument *doc = m_highlighter->document();
    // The longer list counts, so that lines which lost their last match are visited and cleared
    // too.
    const qsizetype lines = std::max(before.size(), m_lineMatches.size());
    auto redo = [&](int line) {
        const QTextBlock block = doc->findBlockByNumber(line);
        if (block.isValid())
            m_highlighter->rehighlightBlock(block);
    };
    const int newCurrentLine = m_current >= 0 ? lineOf(m_result.ranges[m_current].start) : -1;
    for (qsizetype i = 0; i < lines; ++i) {
        const bool changed =
            (i < before.size() ? before[i] : QList<logview::TextRange>()) !=
            (i < m_lineMatches.size() ? m_lineMatches[i] : QList<logview::TextRange>());
        if (changed || i == oldCurrentLine || i == newCurrentLine)
            redo(int(i));
    }
}

void LogFind::attachHighlighter() {
    QTextDocument *target = m_active && m_document ? m_document->textDocument() : nullptr;
    // Returning here spares a restyling of the whole document when nothing about the target
    // changed.
    if (m_highlighter->document() == target)
        return;
    m_highlighter->setDocument(target);
    if (target)
        m_highlighter->rehighlight();
}
