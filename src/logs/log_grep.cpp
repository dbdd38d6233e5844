#include "logs/log_grep.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace logview {

LineMatcher::LineMatcher(const GrepOptions &options)
    : m_pattern(options.pattern),
      m_case(options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) {
    if (!options.regex || m_pattern.isEmpty())
        return;
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    m_regex.emplace(m_pattern, flags);
    if (!m_regex->isValid())
        m_error = m_regex->errorString();
    else
        m_regex->optimize();
}

// A match is looked for in one line at a time, so "^" and "$" are the line's ends; PCRE's own
// match limit bounds the work an expression does on one line.
bool LineMatcher::matches(QStringView line) const {
    if (m_regex)
        return m_regex->match(line).hasMatch();
    return line.contains(m_pattern, m_case);
}

GrepStream::GrepStream(const GrepOptions &options)
    : m_matcher(options), m_drop(options.drop),
      m_context(std::clamp(options.context, 0, kMaxGrepContext)) {}

bool GrepStream::append(const QList<QStringView> &lines, const std::atomic<bool> *cancel) {
    for (qsizetype i = 0; i < lines.size(); ++i, ++m_next) {
        if (cancel && (i & 0xfff) == 0 && cancel->load(std::memory_order_relaxed))
            return false;
        const bool matched = m_matcher.matches(lines[i]);
        if (matched)
            ++m_matchCount;
        if (matched != m_drop) {
            // The context before it, down to the line after the last one shown; a gap before
            // that is a break between groups (with context only, as grep -C marks them).
            const qsizetype from = std::max(m_lastShown + 1, m_next - m_context);
            if (m_context > 0 && m_lastShown >= 0 && from > m_lastShown + 1)
                m_rows.append(kGrepSeparator);
            for (qsizetype line = from; line <= m_next; ++line)
                m_rows.append(line);
            m_lastShown = m_next;
            m_afterUntil = m_next + m_context;
        } else if (m_next <= m_afterUntil) {
            m_rows.append(m_next);
            m_lastShown = m_next;
        }
    }
    return true;
}

GrepResult grepLines(const QList<QStringView> &lines, const GrepOptions &options,
                     const std::atomic<bool> *cancel) {
    GrepStream stream(options);
    GrepResult result;
    result.error = stream.error();
    result.off = stream.isOff();
    if (result.off)
        return result;
    stream.append(lines, cancel);
    result.rows = stream.rows();
    result.matchCount = stream.matchCount();
    return result;
}

QString grepRowsText(const QList<QStringView> &lines, const QList<qsizetype> &rows,
                     bool withSeparators) {
    QString out;
    bool first = true;
    for (const qsizetype row : rows) {
        if (row == kGrepSeparator && !withSeparators)
            continue;
        if (!first)
            out += u'\n';
        first = false;
        if (row != kGrepSeparator && row < lines.size())
            out += lines[row];
    }
    return out;
}

QString grepText(const QString &text, const GrepOptions &options) {
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    const GrepResult result = grepLines(lines, options);
    return result.off ? text : grepRowsText(lines, result.rows, false);
}

QFuture<GrepResult> grepInBackground(QString text, GrepOptions options,
                                     std::shared_ptr<std::atomic<bool>> cancel) {
    return QtConcurrent::run(
        [text = std::move(text), options = std::move(options), cancel = std::move(cancel)] {
            return grepLines(QStringView(text).split(u'\n'), options, cancel.get());
        });
}

} // namespace logview
