#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

// The log viewer's pure logic: the level filter, the ordering, and the highlighter that turns the
// shown text into styled runs (the log area builds its document from them). No state, no
// GUI types, so every rule is testable as a table and measurable in the benchmarks.
namespace logview {

// A line is drawn, highlighted and given its level from its first kMaxShownLineLength characters
// (a marker counts the rest, "… N more characters"): laying out a line of megabytes would hold
// the GUI thread for seconds. Find, copy and save still take the whole line.
inline constexpr qsizetype kMaxShownLineLength = 10'000;

// How much of `line` is drawn: up to kMaxShownLineLength characters, never half of a surrogate
// pair.
[[nodiscard]] inline qsizetype shownLength(QStringView line) {
    if (line.size() <= kMaxShownLineLength)
        return line.size();
    return line[kMaxShownLineLength - 1].isHighSurrogate() ? kMaxShownLineLength - 1
                                                           : kMaxShownLineLength;
}

class StructuredLineParser;

// Whether two shown texts are the same: a pointer test first, as the same shared string is
// handed on again and again (a comparison of megabytes otherwise).
[[nodiscard]] inline bool sameText(const QString &a, const QString &b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// One level of the filter, in chip order.
struct LogLevel {
    QString key;       // "info", "debug", "error", "fail", "warning"
    QString label;     // chip label, e.g. "INFO"
    QString chipColor; // "#RRGGBB"
    QStringList words; // a line belongs to the level when, lower-cased, it contains one of these
};

[[nodiscard]] const QList<LogLevel> &logLevels();

// Whether the line (as shown: its drawn part, not lower-cased) belongs to the level with this key.
[[nodiscard]] bool lineHasLevel(const QString &line, const QString &key);

// The texts shown in place of log text; they pass through the highlighter like any line.
[[nodiscard]] QString noLogsAvailableText();      // "No logs available"
[[nodiscard]] QString noLogLevelsSelectedText();  // "No log levels selected"
[[nodiscard]] QString noMatchingLogEntriesText(); // "No matching log entries found"

// The colour a level of the filter takes where a line names it: the colour of its level words.
[[nodiscard]] QString levelColour(const QString &key);

// The text to show for `source` (the current logs or a checkpoint's; empty when absent): the
// lines of the selected levels, in fetch order or newest first. With all five levels on, the
// text is shown whole (empty lines included). A JSON or logfmt line that declares a level the
// filter knows belongs to that level alone; of the other lines, with exactly four levels on,
// those that start like a structured log record (a date, "[" and a digit, "time=", "level=") are
// kept as well.
// `prefixWidth`: every line starts with that many characters that are not the line's own (the
// pod tag and kubelet time of a workload's merged logs), which the filter skips.
[[nodiscard]] QString filteredLogs(const QString &source, const QStringList &selectedLevels,
                                   bool newestFirst, qsizetype prefixWidth = 0);

// filteredLogs' text with its lines as a list (the text cut at "\n"; a message is one line),
// made in pieces of about `pieceCharacters` on the thread pool for a big text. Without
// `wantLines` only the text is made.
struct FilteredLines {
    QString text;
    QStringList lines;
};
inline constexpr qsizetype kFilterPieceCharacters = 256 * 1024;
[[nodiscard]] FilteredLines filteredLines(const QString &source, const QStringList &selectedLevels,
                                          bool newestFirst, qsizetype prefixWidth = 0,
                                          bool wantLines = true,
                                          qsizetype pieceCharacters = kFilterPieceCharacters);
// `text` cut at "\n", as text.split(u'\n') does, in pieces on the thread pool for a big text.
[[nodiscard]] QStringList splitLines(const QString &text,
                                     qsizetype pieceCharacters = kFilterPieceCharacters);

// One bit per level of logLevels(), all five set.
inline constexpr quint8 kAllLevelBits = 0x1f;

// What the level filter reads of one line (without its escapes), worked out once: a store of
// lines keeps it with each line, so that a change of the chips reads no text.
struct LevelFacts {
    quint8 words = 0;        // bit i: the words of logLevels()[i] stand in the line's drawn part
    qint8 recordLevel = -1;  // logLevels() index of the level a record line declares; -1: none
    bool empty = true;       // nothing is drawn after the prefix
    bool likeRecord = false; // it starts like a structured log record

    friend bool operator==(const LevelFacts &, const LevelFacts &) = default;
};
// The facts of `line`, whose first `prefixWidth` characters are not its own (as the filter
// skips them). Only its drawn part (shownLength) counts. `levels`: the bits of the levels whose
// words are looked for (a record's declared level makes the words moot: none are looked for).
[[nodiscard]] LevelFacts levelFacts(QStringView line, qsizetype prefixWidth,
                                    StructuredLineParser &parser, quint8 levels = kAllLevelBits);

// The filter's rule for one line, for text that arrives line by line (a followed log): with one
// to four levels on, whether filteredLogs would keep the line. With all five on every line is
// shown as it is; with none, no line. Only the part of a line that is drawn (shownLength) decides.
class LineFilter {
public:
    explicit LineFilter(const QStringList &selectedLevels, qsizetype prefixWidth = 0);
    [[nodiscard]] bool showsAll() const { return m_all; }
    [[nodiscard]] bool showsNone() const { return m_active.isEmpty(); }
    [[nodiscard]] bool keeps(QStringView line) const;
    // The same rule over the line's facts (levelFacts, with this filter's prefix width).
    [[nodiscard]] bool keeps(const LevelFacts &facts) const;

private:
    QList<const LogLevel *> m_active;
    quint8 m_activeWords = 0; // bit i: logLevels()[i] is on
    bool m_all = false;
    bool m_keepRecords = false;
    qsizetype m_prefixWidth = 0; // skipped at the start of every line, as in filteredLogs
    // Reads the lines that look like records; shared by the copies of a filter.
    std::shared_ptr<StructuredLineParser> m_parser;
};

// One piece of styled text. A run without a colour takes the log area's base style.
struct HighlightRun {
    QString text;
    QString color; // "#RRGGBB", or empty for the base style
    bool bold = false;

    friend bool operator==(const HighlightRun &, const HighlightRun &) = default;
};

// Length of the timestamp prefix at the start of `line` (0 when there is none). The first of
// four forms that matches wins: ISO date-time with optional fraction and zone, a bracketed
// date-time, a bare hh:mm:ss, and time="…".
[[nodiscard]] qsizetype timestampPrefixLength(QStringView line);

// The runs of `text`: per line an optional timestamp run, then plain runs and coloured bold
// level words (whole words only, ASCII word characters, any case); "\n" runs between lines and
// one "\n" run for each empty line.
[[nodiscard]] QList<HighlightRun> highlightedRuns(const QString &text);

} // namespace logview
