#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

// Log lines that are records rather than prose: a JSON object per line, or logfmt
// (`key=value key2="quoted value" …`). Their fields let the logs view show a line as time, level
// and message followed by the other keys, and let the level filter use the level the line
// declares.
namespace logview {

struct LogField {
    QString key;
    QString value; // a text as it reads (unquoted, unescaped); other JSON values as compact JSON

    friend bool operator==(const LogField &, const LogField &) = default;
};

struct StructuredLine {
    enum class Format { Json, Logfmt };

    Format format = Format::Json;
    // From the first key present of: time, ts, timestamp, @timestamp, @t, asctime, timeMillis,
    // timeUnixNano, t; a JSON record also from {"t":{"$date":…}} and
    // {"record":{"time":{"repr":…}}}.
    std::optional<QString> time;
    // From level, lvl, severity, log.level, levelname, @l, SeverityText, LogLevel (also
    // {"log":{"level":…}}, {"record":{"level":{"name":…}}}, and "s" beside {"t":{"$date":…}}), as
    // written; "Information" for a record of @t and @m or @mt without @l, which means that level.
    std::optional<QString> level;
    // The level filter's key for `level` ("info", "debug", "error", "fail", "warning"), or empty.
    QString levelKey;
    // From msg, message, @m, @mt (its {Property} holes filled from the record), event, body, log
    // (the last four only as a text; also {"record":{"message":…}}).
    std::optional<QString> message;
    // Every other key, in the order of the line; a value as written (numbers keep their digits).
    QList<LogField> fields;

    friend bool operator==(const StructuredLine &, const StructuredLine &) = default;
};

// What parse() reads of a record: all of it (the fields view), or its time and level alone (the
// filter and the timeline ask every shown line; its message and other keys would be built for
// nothing).
enum class RecordParts { All, TimeAndLevel };

// The level filter's key for a level value as log libraries write it: "WARN", "warning", "W",
// "err", "FATAL", "crit", "information", "INF"/"VRB"/"FTL", "F" and "D1"…"D5", numeric levels
// (10 trace … 60 fatal), … Empty when it names none of the five.
[[nodiscard]] QString levelKeyOf(QStringView level);

// Reads lines one at a time, reusing its parser and buffer between lines (not thread-safe: one
// per thread).
class StructuredLineParser {
public:
    StructuredLineParser();
    ~StructuredLineParser();
    StructuredLineParser(const StructuredLineParser &) = delete;
    StructuredLineParser &operator=(const StructuredLineParser &) = delete;

    // The fields of a JSON object line or a logfmt line (at least two pairs, every word a
    // pair); nothing for any other line, broken JSON and JSON that is not an object included.
    // With TimeAndLevel the record has no message and no fields; its time and level are those
    // of All.
    [[nodiscard]] std::optional<StructuredLine> parse(QStringView line,
                                                      RecordParts parts = RecordParts::All);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One line with a parser of its own: for tests and single lines.
[[nodiscard]] std::optional<StructuredLine> parseStructuredLine(QStringView line);

} // namespace logview
