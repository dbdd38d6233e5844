#include "logs/log_grep.h"

#include "logs/log_store.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace logview {

LineMatcher::LineMatcher(const GrepOptions &options) : m_pattern(options.pattern) {
    if (!options.regex) {
        m_plain = QStringMatcher(m_pattern,
                                 options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        return;
    }
    if (m_pattern.isEmpty())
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
    return m_plain.indexIn(line) >= 0;
}

GrepStream::GrepStream(const GrepOptions &options)
    : m_options(options), m_matcher(options), m_drop(options.drop),
      m_context(std::clamp(options.context, 0, kMaxGrepContext)) {}

namespace {

// Lines matched per task when a batch is matched on several threads.
constexpr qsizetype kChunkLines = 16 * 1024;

} // namespace

bool GrepStream::append(const QList<QStringView> &lines, const std::atomic<bool> *cancel) {
    return take(matchLines(
                    lines.size(),
                    [&lines](const LineMatcher &matcher, qsizetype i, QString &) {
                        return matcher.matches(lines[i]);
                    },
                    cancel),
                cancel);
}

bool GrepStream::append(const LogStore &store, const QList<qint64> &lines,
                        const std::atomic<bool> *cancel) {
    return take(matchLines(
                    lines.size(),
                    [&](const LineMatcher &matcher, qsizetype i, QString &buffer) {
                        return matcher.matches(store.text(lines[i], buffer));
                    },
                    cancel),
                cancel);
}

QList<bool> GrepStream::matchLines(qsizetype count, const LineTest &test,
                                   const std::atomic<bool> *cancel) const {
    // Whether each line matches; a big batch in chunks on the thread pool. An expression gets a
    // compiled copy per chunk: one QRegularExpression matched from several threads at once
    // shares its state and runs slower than one thread.
    QList<bool> matched(count);
    const auto matchChunk = [&](qsizetype from) {
        const qsizetype to = std::min(count, from + kChunkLines);
        std::optional<LineMatcher> own;
        if (m_matcher.isExpression() && count > kChunkLines)
            own.emplace(m_options);
        const LineMatcher &matcher = own ? *own : m_matcher;
        QString buffer;
        for (qsizetype i = from; i < to; ++i) {
            if ((i & 0xfff) == 0 && cancel && cancel->load(std::memory_order_relaxed))
                return;
            matched[i] = test(matcher, i, buffer);
        }
    };
    if (count <= kChunkLines) {
        matchChunk(0);
    } else {
        QList<qsizetype> chunks;
        for (qsizetype from = 0; from < count; from += kChunkLines)
            chunks.append(from);
        QtConcurrent::blockingMap(chunks, [&](qsizetype from) { matchChunk(from); });
    }
    return matched;
}

bool GrepStream::take(const QList<bool> &matched, const std::atomic<bool> *cancel) {
    if (cancel && cancel->load())
        return false;
    for (qsizetype i = 0; i < matched.size(); ++i, ++m_next) {
        if (matched[i])
            ++m_matchCount;
        if (matched[i] != m_drop) {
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

namespace {
// One pass of the pattern row over lines that `append` hands to the stream.
template <typename Append>
GrepResult grepWith(const GrepOptions &options, Append &&append) {
    GrepStream stream(options);
    GrepResult result;
    result.error = stream.error();
    result.off = stream.isOff();
    if (result.off)
        return result;
    append(stream);
    result.rows = stream.rows();
    result.matchCount = stream.matchCount();
    return result;
}
} // namespace

GrepResult grepLines(const QList<QStringView> &lines, const GrepOptions &options,
                     const std::atomic<bool> *cancel) {
    return grepWith(options, [&](GrepStream &stream) { stream.append(lines, cancel); });
}

GrepResult grepLines(const LogStore &store, const QList<qint64> &lines, const GrepOptions &options,
                     const std::atomic<bool> *cancel) {
    return grepWith(options, [&](GrepStream &stream) { stream.append(store, lines, cancel); });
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

GrepResult grepShown(const QString &text, const GrepOptions &options,
                     const std::atomic<bool> *cancel) {
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    GrepResult result = grepLines(lines, options, cancel);
    if (result.off || (cancel && cancel->load()))
        return result;
    result.shown = grepRowsText(lines, result.rows, true);
    // The rows' strings, in chunks on the thread pool: a million of them take a while to make.
    const qsizetype rows = result.rows.size();
    QList<QStringList> chunks((rows + kChunkLines - 1) / kChunkLines);
    const QStringList *first = chunks.data();
    const auto makeChunk = [&](QStringList &chunk) {
        const qsizetype from = (&chunk - first) * kChunkLines;
        const qsizetype to = std::min(rows, from + kChunkLines);
        chunk.reserve(to - from);
        for (qsizetype row = from; row < to; ++row) {
            const qsizetype line = result.rows[row];
            chunk.append(line == kGrepSeparator ? QString() : lines[line].toString());
        }
    };
    if (chunks.size() > 1)
        QtConcurrent::blockingMap(chunks, makeChunk);
    else if (!chunks.isEmpty())
        makeChunk(chunks.first());
    result.shownLines.reserve(rows);
    for (QStringList &chunk : chunks)
        result.shownLines.append(std::move(chunk));
    return result;
}

void releaseInBackground(QStringList lines) {
    if (lines.size() < kChunkLines)
        return; // freed here, at once
    // Nothing waits for it: the future is dropped.
    static_cast<void>(
        QtConcurrent::run([lines = std::move(lines)]() mutable { lines = QStringList(); }));
}

QFuture<GrepResult> grepInBackground(QString text, GrepOptions options,
                                     std::shared_ptr<std::atomic<bool>> cancel) {
    return QtConcurrent::run(
        [text = std::move(text), options = std::move(options), cancel = std::move(cancel)] {
            return grepShown(text, options, cancel.get());
        });
}

} // namespace logview
