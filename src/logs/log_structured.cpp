/*
 * Turns one log line into a StructuredLine. The line is trimmed first, and its first character
 * decides the path: an opening brace goes to simdjson, anything else to a strict key=value reader.
 * Both paths offer their keys in line order to the same role picker, and only when the last key
 * has been seen do they copy out time, level and message and put the rest into fields. The
 * declared level is then mapped to a filter key. Parser, byte buffer and lists live in one State,
 * so successive lines reuse their memory.
 */
#include "logs/log_structured.h"

#include "logs/log_filter.h"

#include <QByteArray>
#include <QStringEncoder>

#include <simdjson.h>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace logview {

namespace {

// Which part of a record a key names, and how strongly: of two keys for the same part the
// one earlier in its list wins ("time" over "ts"); keys are matched in any case.
enum class Role { Other, Time, Level, Message };

constexpr std::array<std::string_view, 5> kTimeKeys{"time", "ts", "timestamp", "@timestamp", "t"};
constexpr std::array<std::string_view, 4> kLevelKeys{"level", "lvl", "severity", "log.level"};
// The order is part of the logic: Picks::consider refers to "log" by its index 2, so a name put
// before it means changing that number too.
constexpr std::array<std::string_view, 3> kMessageKeys{"msg", "message", "log"};
// Larger than any index in the lists, so the first matching key beats an unfilled role, while a
// key that matches nothing never passes the `rank < …` tests.
constexpr int kNone = 1 << 20;

// Char is char for JSON keys (UTF-8) and char16_t for logfmt keys (UTF-16). Only the key is
// folded, so the names in the lists must be lower case ASCII.
template <typename Char> bool sameAscii(std::basic_string_view<Char> key, std::string_view name) {
    if (key.size() != name.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        auto c = char32_t(key[i]);
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
        if (c != char32_t(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

template <typename Char, size_t N>
int rankIn(std::basic_string_view<Char> key, const std::array<std::string_view, N> &names) {
    for (size_t i = 0; i < N; ++i) {
        if (sameAscii(key, names[i]))
            return int(i);
    }
    return kNone;
}

// The fields of one record, by role: `candidates` are the keys of the line in order, and for
// each role the best one is taken out of the other fields.
struct Picks {
    // An index of -1 means no key has taken the role yet; index and rank are always set together.
    int time = -1, timeRank = kNone;
    int level = -1, levelRank = kNone;
    int message = -1, messageRank = kNone;

    // The comparison is strict, so of two equally ranked keys the first stays and the second
    // becomes an ordinary field. In {"ts":1,"time":2}, "ts" takes the role with rank 1, then
    // "time" replaces it with rank 0, and "ts" is no longer taken.
    template <typename Char>
    void consider(int index, std::basic_string_view<Char> key, bool scalar, bool text) {
        if (!scalar)
            return; // objects and arrays stay with the other fields
        if (const int rank = rankIn(key, kTimeKeys); rank < timeRank) {
            time = index;
            timeRank = rank;
            return;
        }
        if (const int rank = rankIn(key, kLevelKeys); rank < levelRank) {
            level = index;
            levelRank = rank;
            return;
        }
        // "log" is a message only as a text; other values under it are context.
        if (const int rank = rankIn(key, kMessageKeys); rank < messageRank && (text || rank != 2)) {
            message = index;
            messageRank = rank;
        }
    }
    // Final only after the last key was considered, since a later key can still displace an
    // earlier one.
    [[nodiscard]] bool taken(int index) const {
        return index == time || index == level || index == message;
    }
};

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A JSON value as the fields view shows it: a text unquoted, anything else as compact JSON.
QString jsonValueText(simdjson::dom::element value) {
    std::string_view text;
    if (value.get_string().get(text) == simdjson::SUCCESS)
        return fromUtf8(text);
    return QString::fromStdString(simdjson::to_string(value));
}

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t';
}

// Gives a view into the caller's text, not a copy. The carriage return of a CRLF line end goes
// too, which isSpace alone would leave; a line of blanks comes out empty.
QStringView trimmedView(QStringView line) {
    qsizetype from = 0, to = line.size();
    while (from < to && (isSpace(line[from]) || line[from] == u'\r'))
        ++from;
    while (to > from && (isSpace(line[to - 1]) || line[to - 1] == u'\r'))
        --to;
    return line.sliced(from, to - from);
}

// No digit or "@" may start a key, so a line that opens with a date such as 2024-01-01 fails at
// once, and "@timestamp" can match only in JSON.
bool isKeyStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

bool isKeyChar(QChar c) {
    const char16_t u = c.unicode();
    return isKeyStart(c) || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
}

// The key borrows from the line and is valid only as long as it; the value is a copy because
// unescaping can change it.
struct LogfmtPair {
    QStringView key;
    QString value;
};

// Every word a key=value pair (the value may be empty, or quoted with \" and \\ escapes), at
// least two of them; otherwise nothing.
bool readLogfmt(QStringView line, std::vector<LogfmtPair> &pairs) {
    pairs.clear();
    const qsizetype n = line.size();
    qsizetype at = 0;
    while (at < n) {
        if (!isKeyStart(line[at]))
            return false;
        const qsizetype keyStart = at;
        while (at < n && isKeyChar(line[at]))
            ++at;
        // One bare word rejects the whole line: in `level=info started` the second word ends
        // without "=".
        if (at == n || line[at] != u'=')
            return false;
        const QStringView key = line.sliced(keyStart, at - keyStart);
        ++at;
        QString value;
        if (at < n && line[at] == u'"') {
            ++at;
            bool closed = false;
            while (at < n) {
                const QChar c = line[at++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                // A backslash that ends the line has nothing to escape. It is appended as it
                // stands, and the line then fails below for want of a closing quote.
                if (c != u'\\' || at == n) {
                    value.append(c);
                    continue;
                }
                const QChar escaped = line[at++];
                switch (escaped.unicode()) {
                case u'n':
                    value.append(u'\n');
                    break;
                case u't':
                    value.append(u'\t');
                    break;
                case u'r':
                    value.append(u'\r');
                    break;
                case u'"':
                case u'\\':
                    value.append(escaped);
                    break;
                default:
                    // An unknown escape keeps its backslash, so \d in a quoted pattern stays \d.
                    value.append(c).append(escaped);
                    break;
                }
            }
            // The closing quote must end the word: a="x"y is not a pair.
            if (!closed || (at < n && !isSpace(line[at])))
                return false;
        } else {
            // Only a blank ends an unquoted value, so a=b=c gives "b=c" and `a= b=1` gives an
            // empty value for a.
            const qsizetype valueStart = at;
            while (at < n && !isSpace(line[at]))
                ++at;
            value = line.sliced(valueStart, at - valueStart).toString();
        }
        pairs.push_back({key, std::move(value)});
        while (at < n && isSpace(line[at]))
            ++at;
    }
    return pairs.size() >= 2;
}

} // namespace

// Tries three readings in turn: a whole number, an exact alias, then a filter word anywhere inside
// the text. A number outside the list, such as 35, ends with an empty key and never reaches the
// words.
QString levelKeyOf(QStringView level) {
    const QString lower = trimmedView(level).toString().toLower();
    if (lower.isEmpty())
        return {};
    bool number = false;
    const int value = lower.toInt(&number);
    if (number) {
        // The numeric levels of the Node.js loggers: 10 trace, 20 debug … 60 fatal.
        switch (value) {
        // The filter has no trace key, so 10 falls in with debug.
        case 10:
        case 20:
            return QStringLiteral("debug");
        case 30:
            return QStringLiteral("info");
        case 40:
            return QStringLiteral("warning");
        case 50:
            return QStringLiteral("error");
        case 60:
            return QStringLiteral("fail");
        default:
            return {};
        }
    }
    // Short and other spellings that hold none of the filter's words.
    static const std::array<std::pair<std::u16string_view, std::u16string_view>, 19> aliases{{
        {u"e", u"error"},       {u"err", u"error"},      {u"eror", u"error"},
        {u"crit", u"fail"},     {u"critical", u"fail"},  {u"alert", u"fail"},
        {u"emerg", u"fail"},    {u"emergency", u"fail"}, {u"panic", u"fail"},
        {u"dpanic", u"fail"},   {u"w", u"warning"},      {u"wrn", u"warning"},
        {u"i", u"info"},        {u"inf", u"info"},       {u"notice", u"info"},
        {u"d", u"debug"},       {u"dbg", u"debug"},      {u"trc", u"debug"},
        {u"verbose", u"debug"},
    }};
    const std::u16string_view word(reinterpret_cast<const char16_t *>(lower.utf16()),
                                   size_t(lower.size()));
    // Aliases must equal the whole word; searched for inside the text, "e" or "d" would match
    // nearly anything.
    for (const auto &[alias, key] : aliases) {
        if (word == alias)
            return QString::fromUtf16(key.data(), qsizetype(key.size()));
    }
    // The first level in logLevels() order with a word contained in the text wins. Only the text
    // is lowered here, so the words have to be lower case to match.
    for (const LogLevel &candidate : logLevels()) {
        for (const QString &levelWord : candidate.words) {
            if (lower.contains(levelWord))
                return candidate.key;
        }
    }
    return {};
}

struct StructuredLineParser::State {
    simdjson::dom::parser parser;
    QByteArray buffer; // the line in UTF-8, with the parser's padding after it
    // Keys and elements point into the parser's document, so they are good only until the next
    // parse.
    std::vector<std::pair<std::string_view, simdjson::dom::element>> members;
    std::vector<LogfmtPair> pairs;

    std::optional<StructuredLine> json(QStringView line);
    std::optional<StructuredLine> logfmt(QStringView line);
};

std::optional<StructuredLine> StructuredLineParser::State::json(QStringView line) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype room = encoder.requiredSpace(line.size());
    // The buffer only grows. It may still hold the tail of a longer line, which is why the length
    // below comes from the encoder's end pointer and not from the buffer's size.
    if (buffer.size() < room + qsizetype(simdjson::SIMDJSON_PADDING))
        buffer.resize(room + qsizetype(simdjson::SIMDJSON_PADDING));
    char *const end = encoder.appendToBuffer(buffer.data(), line);
    const size_t length = size_t(end - buffer.constData());

    simdjson::dom::element root;
    simdjson::dom::object object;
    // The false tells simdjson that the padding is already there, so it makes no padded copy.
    // Errors convert to true, so either a failed parse or a root that is no object ends here.
    if (parser.parse(buffer.constData(), length, false).get(root) || root.get_object().get(object))
        return std::nullopt;

    members.clear();
    Picks picks;
    for (const simdjson::dom::key_value_pair member : object) {
        const bool text = member.value.is_string();
        const bool scalar = !member.value.is_object() && !member.value.is_array();
        // The index is the size before the append, so this call must come before emplace_back. A
        // null takes no role: in {"time":null,"ts":5} the time is "5", and "time" stays a field
        // with the value null.
        picks.consider(int(members.size()), member.key, scalar && !member.value.is_null(), text);
        members.emplace_back(member.key, member.value);
    }

    StructuredLine record;
    record.format = StructuredLine::Format::Json;
    if (picks.time >= 0)
        record.time = jsonValueText(members[size_t(picks.time)].second);
    if (picks.level >= 0) {
        record.level = jsonValueText(members[size_t(picks.level)].second);
    } else {
        // {"log":{"level":…}}, as structured loggers that nest their own fields write it.
        for (const auto &[key, value] : members) {
            simdjson::dom::object nested;
            std::string_view level;
            // get() returns an error code, so "!" means success. The inner "level" must be a text
            // in exactly this case. The "log" object took no role, so it is also listed whole
            // among the fields.
            if (sameAscii(key, "log") && !value.get_object().get(nested) &&
                !nested["level"].get_string().get(level)) {
                record.level = fromUtf8(level);
                break;
            }
        }
    }
    if (record.level)
        record.levelKey = levelKeyOf(*record.level);
    if (picks.message >= 0)
        record.message = jsonValueText(members[size_t(picks.message)].second);
    record.fields.reserve(qsizetype(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        if (!picks.taken(int(i)))
            record.fields.append({fromUtf8(members[i].first), jsonValueText(members[i].second)});
    }
    return record;
}

std::optional<StructuredLine> StructuredLineParser::State::logfmt(QStringView line) {
    if (!readLogfmt(line, pairs))
        return std::nullopt;
    Picks picks;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::u16string_view key(reinterpret_cast<const char16_t *>(pairs[i].key.utf16()),
                                      size_t(pairs[i].key.size()));
        // Logfmt values are all plain text, so any of them may take a role, even an empty one:
        // `level=` sets the level to an empty string and leaves levelKey empty.
        picks.consider(int(i), key, true, true);
    }
    StructuredLine record;
    record.format = StructuredLine::Format::Logfmt;
    if (picks.time >= 0)
        record.time = pairs[size_t(picks.time)].value;
    if (picks.level >= 0) {
        record.level = pairs[size_t(picks.level)].value;
        record.levelKey = levelKeyOf(*record.level);
    }
    if (picks.message >= 0)
        record.message = pairs[size_t(picks.message)].value;
    record.fields.reserve(qsizetype(pairs.size()));
    // Moving the values out is fine here because the picked ones were copied above and are
    // skipped; the next readLogfmt clears the list.
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (!picks.taken(int(i)))
            record.fields.append({pairs[i].key.toString(), std::move(pairs[i].value)});
    }
    return record;
}

StructuredLineParser::StructuredLineParser() : m_state(std::make_unique<State>()) {}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
StructuredLineParser::~StructuredLineParser() = default;

std::optional<StructuredLine> StructuredLineParser::parse(QStringView line) {
    const QStringView text = trimmedView(line);
    // front() and back() below need at least one character.
    if (text.isEmpty())
        return std::nullopt;
    // Only an object: a line that is a JSON array, string or number is prose to the reader.
    if (text.front() == u'{')
        return text.back() == u'}' ? m_state->json(text) : std::nullopt;
    return m_state->logfmt(text);
}

// The result owns its strings, so it outlives the parser destroyed on return.
std::optional<StructuredLine> parseStructuredLine(QStringView line) {
    StructuredLineParser parser;
    return parser.parse(line);
}

} // namespace logview
