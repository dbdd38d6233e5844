#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QRegularExpression>
#include <QStringMatcher>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The log viewer's pattern row ("grep"): which of the shown lines stay, with how many lines of
// context around them, and where the groups of lines break. Pure and line by line, so a followed
// log's new lines go through the same rule as a whole text.
namespace logview {

class LogStore;

// The most lines of context asked for on either side of a kept line.
inline constexpr int kMaxGrepContext = 10;

struct GrepOptions {
    QString pattern; // empty: the grep is off
    bool regex = false;
    bool caseSensitive = false;
    bool drop = false; // the matching lines go (and the others stay) instead of the reverse
    int context = 0;   // lines shown before and after each kept line, 0..kMaxGrepContext

    friend bool operator==(const GrepOptions &, const GrepOptions &) = default;
};

// Whether a line matches the pattern: literally, or as an expression anywhere in the line.
class LineMatcher {
public:
    explicit LineMatcher(const GrepOptions &options);
    // No pattern, or an expression that does not compile: the lines stay as they are.
    [[nodiscard]] bool isOff() const { return m_pattern.isEmpty() || !m_error.isEmpty(); }
    [[nodiscard]] const QString &error() const { return m_error; } // the expression's error
    [[nodiscard]] bool matches(QStringView line) const;
    [[nodiscard]] bool isExpression() const { return m_regex.has_value(); }

private:
    QString m_pattern;
    QStringMatcher m_plain;
    std::optional<QRegularExpression> m_regex;
    QString m_error;
};

// A row of the grep's result that is no line but the break between two groups.
inline constexpr qsizetype kGrepSeparator = -1;

// The grep over lines that come in batches (a whole text is one batch): the shown rows, each the
// index of its line among all lines given so far, or (with context) kGrepSeparator between two
// groups that are not next to each other. A line kept later shows the lines before it as context
// even when they came in an earlier batch, and the context after a kept line takes the lines of
// later batches, so any cut into batches gives the rows of the whole text at once.
class GrepStream {
public:
    explicit GrepStream(const GrepOptions &options);
    [[nodiscard]] bool isOff() const { return m_matcher.isOff(); }
    [[nodiscard]] const QString &error() const { return m_matcher.error(); }
    // False when `cancel` was set before all lines were read (the rows are then incomplete). A
    // big batch is matched on several threads; the rows are then put together in order.
    bool append(const QList<QStringView> &lines, const std::atomic<bool> *cancel = nullptr);
    // The same for lines of a store (their text without escapes), by their numbers.
    bool append(const LogStore &store, const QList<qint64> &lines,
                const std::atomic<bool> *cancel = nullptr);
    [[nodiscard]] const QList<qsizetype> &rows() const { return m_rows; }
    [[nodiscard]] qsizetype matchCount() const { return m_matchCount; } // lines the pattern matches
    [[nodiscard]] qsizetype lineCount() const { return m_next; }

private:
    // Whether line i of `count` matches, asked of `test` with a matcher and a buffer of the
    // thread's own.
    using LineTest = std::function<bool(const LineMatcher &, qsizetype, QString &)>;
    [[nodiscard]] QList<bool> matchLines(qsizetype count, const LineTest &test,
                                         const std::atomic<bool> *cancel) const;
    // The rows of the lines after those given so far, each matched or not as `matched` says.
    bool take(const QList<bool> &matched, const std::atomic<bool> *cancel);

    GrepOptions m_options;
    LineMatcher m_matcher;
    bool m_drop = false;
    qsizetype m_context = 0;
    QList<qsizetype> m_rows;
    qsizetype m_matchCount = 0;
    qsizetype m_next = 0;        // index of the next line to come
    qsizetype m_lastShown = -1;  // the last line put in the rows
    qsizetype m_afterUntil = -1; // lines up to this one are context after a kept line
};

struct GrepResult {
    QList<qsizetype> rows; // as GrepStream::rows
    qsizetype matchCount = 0;
    QString error;
    bool off = true; // no pattern or an invalid one: every line shows
    // Filled by grepShown only: the rows as the log area takes them (separators as empty lines),
    // and that text cut into lines, so that a worker does that part of the work too.
    QString shown;
    QStringList shownLines;
};

[[nodiscard]] GrepResult grepLines(const QList<QStringView> &lines, const GrepOptions &options,
                                   const std::atomic<bool> *cancel = nullptr);

// grepLines over lines of a store, by their numbers (the rows index into `lines`).
[[nodiscard]] GrepResult grepLines(const LogStore &store, const QList<qint64> &lines,
                                   const GrepOptions &options,
                                   const std::atomic<bool> *cancel = nullptr);

// The rows as text: separators as empty lines (`withSeparators`), or left out (what is copied and
// saved).
[[nodiscard]] QString grepRowsText(const QList<QStringView> &lines, const QList<qsizetype> &rows,
                                   bool withSeparators);

// `text` as the grep shows it, without separators; `text` itself when the grep is off.
[[nodiscard]] QString grepText(const QString &text, const GrepOptions &options);

// grepLines over the lines of `text`, with `shown` and `shownLines` made.
[[nodiscard]] GrepResult grepShown(const QString &text, const GrepOptions &options,
                                   const std::atomic<bool> *cancel = nullptr);

// Lets go of `lines` on the thread pool when there are many: freeing a million strings would
// hold the GUI thread for tens of milliseconds.
void releaseInBackground(QStringList lines);

// grepShown over `text` on a worker thread; setting `cancel` ends it early (with an incomplete
// result, to be dropped).
[[nodiscard]] QFuture<GrepResult> grepInBackground(QString text, GrepOptions options,
                                                   std::shared_ptr<std::atomic<bool>> cancel);

} // namespace logview
