#include "logs/log_find_state.h"

#include "logs/log_filter.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <limits>

LogFind::LogFind(QObject *parent) : QObject(parent) {}

LogFind::~LogFind() {
    if (m_pass)
        m_pass->cancel->store(true);
}

void LogFind::setText(const QString &text) {
    if (logview::sameText(m_text, text))
        return;
    m_text = text;
    m_linesStale = true;
    if (m_active) {
        m_resultStale = true; // until it is searched again
        search(true, false);
    }
    Q_EMIT textChanged();
}

void LogFind::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    const bool done = search(false, true);
    Q_EMIT activeChanged();
    if (done && m_active && m_current >= 0)
        Q_EMIT currentMoved();
}

void LogFind::setPattern(const QString &pattern) {
    if (m_pattern == pattern)
        return;
    m_pattern = pattern;
    const bool done = search(true, true);
    Q_EMIT optionsChanged();
    if (done && m_current >= 0)
        Q_EMIT currentMoved();
}

void LogFind::setCaseSensitive(bool on) {
    if (m_caseSensitive == on)
        return;
    m_caseSensitive = on;
    const bool done = search(true, true);
    Q_EMIT optionsChanged();
    if (done && m_current >= 0)
        Q_EMIT currentMoved();
}

void LogFind::setRegex(bool on) {
    if (m_regex == on)
        return;
    m_regex = on;
    const bool done = search(true, true);
    Q_EMIT optionsChanged();
    if (done && m_current >= 0)
        Q_EMIT currentMoved();
}

QString LogFind::error() const {
    // A pass runs only for an expression that compiles.
    return m_pass ? QString() : m_result.error;
}

QString LogFind::counterText() const {
    if (m_pattern.isEmpty() || !error().isEmpty())
        return {};
    if (count() == 0)
        return QStringLiteral("No matches");
    return QStringLiteral("%1 / %2%3")
        .arg(m_current + 1)
        .arg(count())
        .arg(m_result.capped ? QStringLiteral("+") : QString());
}

int LogFind::currentStart() const {
    return m_current >= 0 && inSync() ? int(m_result.ranges[m_current].start) : -1;
}

void LogFind::next() {
    if (count() > 0 && inSync())
        setCurrent((m_current + 1) % count());
}

void LogFind::previous() {
    if (count() > 0 && inSync())
        setCurrent((m_current - 1 + count()) % count());
}

int LogFind::currentLine() const {
    if (m_current < 0 || !inSync())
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
    return m_current >= 0 && inSync() ? int(m_result.ranges[m_current].length) : 0;
}

// The matches are in text order: a line's are found by a binary search, for the rows drawn only.
QList<logview::TextRange> LogFind::lineMatches(int line) const {
    if (line < 0 || m_result.ranges.isEmpty() || !inSync())
        return {};
    if (m_linesStale)
        const_cast<LogFind *>(this)->buildLineStarts();
    if (line >= m_lineStarts.size())
        return {};
    const qsizetype from = m_lineStarts[line];
    const qsizetype to =
        line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : m_text.size() + 1;
    auto it =
        std::lower_bound(m_result.ranges.cbegin(), m_result.ranges.cend(), from,
                         [](const logview::TextRange &r, qsizetype pos) { return r.start < pos; });
    QList<logview::TextRange> matches;
    for (; it != m_result.ranges.cend() && it->start < to; ++it)
        matches.append(logview::TextRange{it->start - from, it->length});
    return matches;
}

qsizetype LogFind::currentOffsetInLine(int line) const {
    if (m_current < 0 || !inSync())
        return -1;
    if (m_linesStale)
        const_cast<LogFind *>(this)->buildLineStarts();
    const qsizetype start = m_result.ranges[m_current].start;
    return lineOf(start) == line ? start - m_lineStarts[line] : -1;
}

void LogFind::buildLineStarts() {
    // The first line starts at 0 even in an empty text, so the table is never empty once built.
    // "a\nbc" gives {0, 2}, and a final "\n" adds the start of an empty last line.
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
// its start on), so typing one more letter or a new shown text does not jump to the top; with
// `reveal` the view scrolls to it once a worker's result is in (the caller does it for a result
// in at once). A small text, a pattern that finds nothing and an invalid expression are answered
// at once; a big text goes to a worker, cancelling the pass under way.
bool LogFind::search(bool keepPlace, bool reveal) {
    qsizetype anchor = 0;
    if (keepPlace && m_pass)
        anchor = m_pass->anchor; // the place before the pass under way
    else if (keepPlace && m_current >= 0)
        anchor = m_result.ranges[m_current].start; // of the text before, when it was replaced
    const bool hadPass = m_pass.has_value();
    const bool revealBefore = hadPass && m_pass->reveal;
    if (m_pass)
        m_pass->cancel->store(true);
    m_pass.reset();

    const Options wanted = options();
    const bool big = m_active && !m_pattern.isEmpty() && m_text.size() > m_inlineLimit &&
                     logview::LineFinder(m_pattern, m_caseSensitive, m_regex).error().isEmpty();
    if (big) {
        m_pass = Pass{m_text, wanted,
                      anchor, reveal || revealBefore,
                      {},     std::make_shared<std::atomic<bool>>(false)};
        runInBackground(m_text, wanted, ++m_ticket);
        if (!hadPass)
            Q_EMIT busyChanged();
        return false;
    }
    ++m_ticket;
    logview::FindResult result =
        m_active ? logview::findMatches(m_text, m_pattern, m_caseSensitive, m_regex)
                 : logview::FindResult{};
    // The line table is needed for matches only (and is built when asked for otherwise).
    if (m_linesStale && !result.ranges.isEmpty())
        buildLineStarts();
    m_resultStale = false;
    m_resultOptions = wanted;
    install(std::move(result), anchor);
    if (hadPass)
        Q_EMIT busyChanged();
    Q_EMIT resultsChanged();
    if (revealBefore && !reveal && m_current >= 0)
        Q_EMIT currentMoved();
    return true;
}

// `result` (of m_text) becomes the one shown; the current match is the first from `anchor` on.
void LogFind::install(logview::FindResult result, qsizetype anchor) {
    m_result = std::move(result);
    m_current = -1;
    if (!m_result.ranges.isEmpty()) {
        const auto it = std::lower_bound(
            m_result.ranges.cbegin(), m_result.ranges.cend(), anchor,
            [](const logview::TextRange &r, qsizetype pos) { return r.start < pos; });
        m_current = it == m_result.ranges.cend() ? 0 : int(it - m_result.ranges.cbegin());
    }
}

QCoro::Task<> LogFind::runInBackground(QString text, Options options, quint64 ticket) {
    const QPointer<LogFind> self(this);
    const std::shared_ptr<std::atomic<bool>> cancel = m_pass->cancel;
    logview::TextFind found = co_await logview::findInBackground(
        text, options.pattern, options.caseSensitive, options.regex, cancel);
    if (!self || ticket != m_ticket || cancel->load() || !m_pass)
        co_return; // a newer pass, or a closed bar, took over
    Pass pass = std::move(*m_pass);
    m_pass.reset();
    // The result is of the pass's text; the lines that arrived since move it to the one shown.
    m_text = std::move(text);
    m_lineStarts = std::move(found.lineStarts);
    m_linesStale = false;
    m_resultStale = false;
    m_resultOptions = std::move(options);
    install(std::move(found.result), pass.anchor);
    for (const auto &[edit, shown] : std::as_const(pass.edits))
        moveWithEdit(edit, shown);
    Q_EMIT busyChanged();
    Q_EMIT resultsChanged();
    if (pass.reveal && m_current >= 0)
        Q_EMIT currentMoved();
    // Moved lines keep the matches before the cap, not those the cap now lets in: search again.
    if (m_result.capped && !pass.edits.isEmpty())
        search(true, false);
}

void LogFind::setCurrent(int index) {
    if (index == m_current)
        return;
    m_current = index;
    Q_EMIT resultsChanged();
    Q_EMIT currentMoved();
}

namespace {

// The matches of `lines` joined by "\n", as ranges from `base`.
QList<logview::TextRange> matchesOf(const QStringList &lines, qsizetype base,
                                    const QString &pattern, bool caseSensitive, bool regex) {
    const logview::LineFinder finder(pattern, caseSensitive, regex);
    logview::FindResult found;
    qsizetype start = base;
    for (const QString &line : lines) {
        // The cap is applied to the whole result by the caller.
        finder.find(line, start, found, std::numeric_limits<qsizetype>::max());
        start += line.size() + 1;
    }
    return found.ranges;
}

} // namespace

void LogFind::applyEdit(const logview::ShownEdit &edit, const QString &text) {
    if (m_pass) {
        // Replayed over the pass's result once it is in; the result shown moves now, if it is
        // of the text that was shown.
        m_pass->edits.append({edit, text});
        if (inSync()) {
            moveWithEdit(edit, text);
        } else {
            m_text = text;
            m_linesStale = true;
        }
        Q_EMIT textChanged();
        if (inSync())
            Q_EMIT resultsChanged();
        return;
    }
    const bool capped = m_result.capped;
    moveWithEdit(edit, text);
    Q_EMIT textChanged();
    // Moved lines keep the matches before the cap, not those the cap now lets in.
    if (m_active && capped)
        search(true, false);
    else
        Q_EMIT resultsChanged();
}

// The shown text was edited at its ends and is now `text`: the line starts and matches of the
// lines that stay move with them, and the inserted lines are searched (with the options of the
// result), up to the cap.
void LogFind::moveWithEdit(const logview::ShownEdit &edit, const QString &text) {
    // A text set while the bar was closed has no line table yet.
    if (m_linesStale)
        buildLineStarts();
    const qsizetype oldLines = m_lineStarts.size();
    const qsizetype keepFirst = std::min(edit.removeFront, oldLines);
    const qsizetype keepEnd = std::max(keepFirst, oldLines - edit.removeBack);
    const qsizetype cutFront = keepFirst < oldLines ? m_lineStarts[keepFirst] : m_text.size();
    const qsizetype cutBack = keepEnd < oldLines ? m_lineStarts[keepEnd] - 1 : m_text.size();
    const qsizetype currentStartBefore = m_current >= 0 ? m_result.ranges[m_current].start : -1;
    const bool searching =
        m_active && !m_resultOptions.pattern.isEmpty() && m_result.error.isEmpty();

    QList<qsizetype> starts;
    starts.reserve(keepEnd - keepFirst + edit.insertFront.size() + edit.insertBack.size());
    const qsizetype frontSize =
        edit.insertFront.isEmpty() ? 0 : edit.insertFront.join(u'\n').size() + 1;
    QList<logview::TextRange> ranges;
    if (searching)
        ranges = matchesOf(edit.insertFront, 0, m_resultOptions.pattern,
                           m_resultOptions.caseSensitive, m_resultOptions.regex);
    qsizetype at = 0;
    for (const QString &line : edit.insertFront) {
        starts.append(at);
        at += line.size() + 1;
    }
    for (qsizetype i = keepFirst; i < keepEnd; ++i)
        starts.append(m_lineStarts[i] - cutFront + frontSize);

    const qsizetype backBase = frontSize + (cutBack - cutFront) + 1;
    at = backBase;
    for (const QString &line : edit.insertBack) {
        starts.append(at);
        at += line.size() + 1;
    }

    int current = -1;
    if (searching) {
        for (const logview::TextRange &r : std::as_const(m_result.ranges)) {
            if (r.start < cutFront || r.start >= cutBack)
                continue;
            if (r.start == currentStartBefore)
                current = int(ranges.size());
            ranges.append(logview::TextRange{r.start - cutFront + frontSize, r.length});
        }
        ranges += matchesOf(edit.insertBack, backBase, m_resultOptions.pattern,
                            m_resultOptions.caseSensitive, m_resultOptions.regex);
    }
    m_text = text;
    m_lineStarts = std::move(starts);
    m_linesStale = false;
    m_result.ranges = std::move(ranges);
    if (m_result.ranges.size() > logview::kMaxFindMatches) {
        m_result.ranges.resize(logview::kMaxFindMatches);
        m_result.capped = true;
    }
    // The current match stays on the same text; when it left, the oldest one shown takes over.
    if (current < 0 || current >= m_result.ranges.size())
        current = m_result.ranges.isEmpty() ? -1 : 0;
    m_current = current;
}
