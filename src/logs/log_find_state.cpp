#include "logs/log_find_state.h"

#include <algorithm>

LogFind::LogFind(QObject *parent) : QObject(parent) {}

LogFind::~LogFind() = default;

void LogFind::setText(const QString &text) {
    if (m_text == text)
        return;
    m_text = text;
    m_linesStale = true;
    if (m_active)
        search(true);
    Q_EMIT textChanged();
}

void LogFind::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    search(false);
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

QString LogFind::counterText() const {
    if (m_pattern.isEmpty() || !m_result.error.isEmpty())
        return {};
    if (count() == 0)
        return QStringLiteral("No matches");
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
    if (count() > 0)
        setCurrent((m_current - 1 + count()) % count());
}

int LogFind::currentLine() const {
    if (m_current < 0)
        return -1;
    if (m_linesStale)
        const_cast<LogFind *>(this)->buildLineStarts();
    return lineOf(m_result.ranges[m_current].start);
}

int LogFind::currentColumn() const {
    const int line = currentLine(); // builds the line starts when stale
    return line < 0 ? -1 : int(m_result.ranges[m_current].start - m_lineStarts[line]);
}

int LogFind::currentLength() const {
    return m_current >= 0 ? int(m_result.ranges[m_current].length) : 0;
}

QList<logview::TextRange> LogFind::lineMatches(int line) const {
    return line >= 0 && line < m_lineMatches.size() ? m_lineMatches[line]
                                                    : QList<logview::TextRange>();
}

qsizetype LogFind::currentOffsetInLine(int line) const {
    if (m_current < 0 || m_linesStale)
        return -1;
    const qsizetype start = m_result.ranges[m_current].start;
    return lineOf(start) == line ? start - m_lineStarts[line] : -1;
}

void LogFind::buildLineStarts() {
    m_lineStarts = {0};
    for (qsizetype i = m_text.indexOf(u'\n'); i >= 0; i = m_text.indexOf(u'\n', i + 1))
        m_lineStarts.append(i + 1);
    m_linesStale = false;
}

int LogFind::lineOf(qsizetype position) const {
    const auto it = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), position);
    return int(it - m_lineStarts.cbegin()) - 1;
}

// Searches again. With `keepPlace` the current match stays where it was (the first match from
// its start on), so typing one more letter or a new shown text does not jump to the top.
void LogFind::search(bool keepPlace) {
    const qsizetype anchor = keepPlace && m_current >= 0 ? m_result.ranges[m_current].start : 0;

    m_result = m_active ? logview::findMatches(m_text, m_pattern, m_caseSensitive, m_regex)
                        : logview::FindResult{};
    if (m_linesStale)
        buildLineStarts();
    m_lineMatches.clear();
    for (const logview::TextRange &r : std::as_const(m_result.ranges)) {
        const int line = lineOf(r.start);
        if (m_lineMatches.size() <= line)
            m_lineMatches.resize(line + 1);
        m_lineMatches[line].append(logview::TextRange{r.start - m_lineStarts[line], r.length});
    }
    m_current = -1;
    if (!m_result.ranges.isEmpty()) {
        const auto it = std::lower_bound(
            m_result.ranges.cbegin(), m_result.ranges.cend(), anchor,
            [](const logview::TextRange &r, qsizetype pos) { return r.start < pos; });
        m_current = it == m_result.ranges.cend() ? 0 : int(it - m_result.ranges.cbegin());
    }
    Q_EMIT resultsChanged();
}

void LogFind::setCurrent(int index) {
    if (index == m_current)
        return;
    m_current = index;
    Q_EMIT resultsChanged();
    Q_EMIT currentMoved();
}

namespace {

// The matches of `lines` joined by "\n", each line's relative to its start, and the same as
// absolute ranges from `base`.
struct InsertedMatches {
    QList<QList<logview::TextRange>> perLine;
    QList<logview::TextRange> ranges;
    QString error;
};

InsertedMatches matchesOf(const QStringList &lines, qsizetype base, const QString &pattern,
                          bool caseSensitive, bool regex) {
    InsertedMatches found;
    found.perLine.resize(lines.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        logview::FindResult result = logview::findMatches(lines[i], pattern, caseSensitive, regex);
        if (!result.error.isEmpty()) {
            found.error = result.error;
            return found;
        }
        for (const logview::TextRange &r : std::as_const(result.ranges))
            found.ranges.append(logview::TextRange{base + start + r.start, r.length});
        found.perLine[i] = std::move(result.ranges);
        start += lines[i].size() + 1;
    }
    return found;
}

} // namespace

void LogFind::applyEdit(const logview::ShownEdit &edit, const QString &text) {
    // A text set while the bar was closed has no line table yet.
    if (m_linesStale)
        buildLineStarts();
    const qsizetype oldLines = m_lineStarts.size();
    const qsizetype keepFirst = std::min(edit.removeFront, oldLines);
    const qsizetype keepEnd = std::max(keepFirst, oldLines - edit.removeBack);
    const qsizetype cutFront = keepFirst < oldLines ? m_lineStarts[keepFirst] : m_text.size();
    const qsizetype cutBack = keepEnd < oldLines ? m_lineStarts[keepEnd] - 1 : m_text.size();
    const qsizetype currentStartBefore = m_current >= 0 ? m_result.ranges[m_current].start : -1;
    const bool incremental =
        m_active && !m_pattern.isEmpty() && m_result.error.isEmpty() && !m_result.capped;

    // The lines that stay: their starts and matches move to the front.
    m_lineMatches.resize(std::max(m_lineMatches.size(), oldLines));
    QList<qsizetype> starts;
    starts.reserve(keepEnd - keepFirst + edit.insertFront.size() + edit.insertBack.size());
    QList<QList<logview::TextRange>> lineMatches;

    const qsizetype frontSize =
        edit.insertFront.isEmpty() ? 0 : edit.insertFront.join(u'\n').size() + 1;
    InsertedMatches front;
    if (incremental)
        front = matchesOf(edit.insertFront, 0, m_pattern, m_caseSensitive, m_regex);
    qsizetype at = 0;
    for (const QString &line : edit.insertFront) {
        starts.append(at);
        at += line.size() + 1;
    }
    lineMatches += front.perLine;
    lineMatches.resize(edit.insertFront.size());
    for (qsizetype i = keepFirst; i < keepEnd; ++i)
        starts.append(m_lineStarts[i] - cutFront + frontSize);
    lineMatches += m_lineMatches.mid(keepFirst, keepEnd - keepFirst);
    lineMatches.resize(edit.insertFront.size() + keepEnd - keepFirst);

    const qsizetype backBase = frontSize + (cutBack - cutFront) + 1;
    InsertedMatches back;
    if (incremental)
        back = matchesOf(edit.insertBack, backBase, m_pattern, m_caseSensitive, m_regex);
    at = backBase;
    for (const QString &line : edit.insertBack) {
        starts.append(at);
        at += line.size() + 1;
    }
    lineMatches += back.perLine;
    lineMatches.resize(starts.size());

    QList<logview::TextRange> ranges = std::move(front.ranges);
    int current = -1;
    if (incremental) {
        for (const logview::TextRange &r : std::as_const(m_result.ranges)) {
            if (r.start < cutFront || r.start >= cutBack)
                continue;
            if (r.start == currentStartBefore)
                current = int(ranges.size());
            ranges.append(logview::TextRange{r.start - cutFront + frontSize, r.length});
        }
        ranges += back.ranges;
    }
    m_text = text;
    m_lineStarts = std::move(starts);
    m_lineMatches = std::move(lineMatches);
    if (!incremental) {
        m_lineMatches.clear(); // rebuilt by the search (none while the bar is closed)
        if (m_active)
            search(true);
        Q_EMIT textChanged();
        return;
    }
    m_result.ranges = std::move(ranges);
    if (m_result.ranges.size() > logview::kMaxFindMatches) {
        m_result.ranges.resize(logview::kMaxFindMatches);
        m_result.capped = true;
    }
    // The current match stays on the same text; when it left, the oldest one shown takes over.
    if (current < 0 || current >= m_result.ranges.size())
        current = m_result.ranges.isEmpty() ? -1 : 0;
    m_current = current;
    Q_EMIT textChanged();
    Q_EMIT resultsChanged();
}
