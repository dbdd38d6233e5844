#pragma once

#include <QFuture>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <atomic>
#include <memory>

namespace logview {

// One match: its start in the searched text and its length (never 0).
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const TextRange &, const TextRange &) = default;
};

struct FindResult {
    QList<TextRange> ranges; // in text order, never overlapping
    QString error;           // why the pattern cannot be used (an invalid expression)
    bool capped = false;     // more matches than the cap: counting stopped there
};

// Beyond this the count stops: a one-letter pattern over a large log stays cheap.
inline constexpr qsizetype kMaxFindMatches = 100'000;

// The matches of `pattern` in `text`, line by line: a match never spans a line break, so "^" and
// "$" of an expression mean the line's start and end. Plain patterns are found literally.
// Expressions that match the empty string give no empty matches (and cannot loop); an empty
// pattern finds nothing.
[[nodiscard]] FindResult findMatches(QStringView text, const QString &pattern, bool caseSensitive,
                                     bool regex, qsizetype cap = kMaxFindMatches);

// A pattern made ready once for searching line after line (as findMatches does).
class LineFinder {
public:
    LineFinder(const QString &pattern, bool caseSensitive, bool regex);
    [[nodiscard]] const QString &error() const { return m_error; } // an invalid expression
    // Appends the matches in `line`, which starts at `at` of the searched text, to `result`,
    // up to `cap` matches in all; false once the cap is reached (result.capped).
    bool find(QStringView line, qsizetype at, FindResult &result, qsizetype cap) const;

private:
    QString m_pattern;
    bool m_regex;
    QStringMatcher m_literal;
    QRegularExpression m_expression;
    QString m_error;
};

// The matches in a whole text together with where each of its lines starts (the first is 0).
struct TextFind {
    FindResult result;
    QList<qsizetype> lineStarts{0};
};

// findMatches over `text` and its line starts, a big text in chunks of lines on the thread pool
// (the same matches, in the same order, up to the same cap). Returns early, with whatever it
// has, once `cancel` is set.
[[nodiscard]] TextFind findInText(QStringView text, const QString &pattern, bool caseSensitive,
                                  bool regex, qsizetype cap = kMaxFindMatches,
                                  const std::atomic<bool> *cancel = nullptr);
// The same on a worker thread.
[[nodiscard]] QFuture<TextFind> findInBackground(QString text, QString pattern, bool caseSensitive,
                                                 bool regex,
                                                 std::shared_ptr<std::atomic<bool>> cancel);

} // namespace logview
