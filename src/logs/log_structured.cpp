#include "logs/log_structured.h"

#include "logs/log_filter.h"

#include <QByteArray>
#include <QStringEncoder>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace logview {

namespace {

// Which part of a record a key names, and how strongly: of two keys for the same part the
// one earlier in its list wins ("time" over "ts"); keys are matched in any case.
enum class Role { Other, Time, Level, Message };

constexpr std::array<std::string_view, 9> kTimeKeys{
    "time", "ts", "timestamp", "@timestamp", "@t", "asctime", "timemillis", "timeunixnano", "t"};
constexpr std::array<std::string_view, 8> kLevelKeys{
    "level", "lvl", "severity", "log.level", "levelname", "@l", "severitytext", "loglevel"};
constexpr std::array<std::string_view, 7> kMessageKeys{"msg",   "message", "@m", "@mt",
                                                       "event", "body",    "log"};
constexpr int kRenderedMessageRank = 2; // @m
constexpr int kTemplateRank = 3;        // @mt
constexpr int kFirstTextOnlyRank = 3;   // @mt, event, body, log: messages only as texts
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
        // "log", "event" and "body" are messages only as texts; other values under them are
        // context.
        if (const int rank = rankIn(key, kMessageKeys);
            rank < messageRank && (text || rank < kFirstTextOnlyRank)) {
            message = index;
            messageRank = rank;
        }
    }
    [[nodiscard]] bool taken(int index) const {
        return index == time || index == level || index == message;
    }
};

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The values of a JSON object's members as written, read one member at a time and only as far
// as asked: the line is an object that the parser accepted, so the scan only steps over strings
// and brackets.
class MemberSpans {
public:
    void start(std::string_view json) {
        m_json = json;
        m_spans.clear();
        m_at = json.find('{');
        m_done = m_at == std::string_view::npos;
        ++m_at;
    }
    // The value of member `index`, or nothing past the last one.
    std::optional<std::string_view> at(size_t index) {
        while (m_spans.size() <= index && !m_done)
            next();
        if (index >= m_spans.size())
            return std::nullopt;
        return m_spans[index];
    }

private:
    void blanks() {
        while (m_at < m_json.size() && isJsonBlank(m_json[m_at]))
            ++m_at;
    }
    static bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // From a string's opening quote to after its closing one: the next quote behind an even
    // number of backslashes.
    void string() {
        size_t from = m_at + 1;
        while (true) {
            const size_t quote = m_json.find('"', from);
            if (quote == std::string_view::npos) {
                m_at = m_json.size();
                return;
            }
            size_t backslashes = 0;
            while (quote - backslashes > m_at && m_json[quote - backslashes - 1] == '\\')
                ++backslashes;
            from = quote + 1;
            if (backslashes % 2 == 0) {
                m_at = from;
                return;
            }
        }
    }
    void next() {
        const size_t n = m_json.size();
        blanks();
        if (m_at >= n || m_json[m_at] != '"') {
            m_done = true;
            return;
        }
        string(); // the key
        blanks();
        ++m_at; // ':'
        blanks();
        const size_t from = m_at;
        if (m_at < n && m_json[m_at] == '"') {
            string();
        } else if (m_at < n && (m_json[m_at] == '{' || m_json[m_at] == '[')) {
            int depth = 0;
            while (m_at < n) {
                const char c = m_json[m_at];
                if (c == '"') {
                    string();
                    continue;
                }
                ++m_at;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    break;
            }
        } else {
            while (m_at < n && m_json[m_at] != ',' && m_json[m_at] != '}' &&
                   !isJsonBlank(m_json[m_at]))
                ++m_at;
        }
        m_at = std::min(m_at, n);
        m_spans.push_back(m_json.substr(from, m_at - from));
        blanks();
        if (m_at >= n || m_json[m_at] != ',')
            m_done = true;
        else
            ++m_at;
    }

    std::string_view m_json;
    std::vector<std::string_view> m_spans;
    size_t m_at = 0;
    bool m_done = true;
};

// A JSON value as written without the blanks between its tokens.
void appendCompact(std::string &out, std::string_view raw) {
    bool inString = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < raw.size())
                out += raw[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        inString = c == '"';
        out += c;
    }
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

bool isLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

// "@" as well: "@timestamp" and the like, as loggers that follow the Elastic names write them.
bool isKeyStart(QChar c) {
    return isLetter(c) || c == u'@';
}

bool isKeyChar(QChar c) {
    const char16_t u = c.unicode();
    return isLetter(c) || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
}

struct LogfmtPair {
    QStringView key;
    QStringView raw; // inside the quotes for a quoted value, escapes as written
    bool quoted = false;
};

// A pair's value, unquoted and unescaped.
QString logfmtValue(const LogfmtPair &pair) {
    if (!pair.quoted)
        return pair.raw.toString();
    QString value;
    value.reserve(pair.raw.size());
    const QStringView raw = pair.raw;
    for (qsizetype at = 0; at < raw.size();) {
        const QChar c = raw[at++];
        if (c != u'\\' || at == raw.size()) {
            value.append(c);
            continue;
        }
        const QChar escaped = raw[at++];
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
            value.append(c).append(escaped);
            break;
        }
    }
    return value;
}

// Every word a key=value pair (the value may be empty, or quoted with \" and \\ escapes), at
// least two of them; otherwise nothing.
bool readLogfmt(QStringView line, std::vector<LogfmtPair> &pairs) {
    pairs.clear();
    const qsizetype n = line.size();
    qsizetype at = 0;
    while (at < n) {
        if (!isKeyStart(line[at]))
            return false;
        const qsizetype keyStart = at++;
        while (at < n && isKeyChar(line[at]))
            ++at;
        if (at == n || line[at] != u'=')
            return false;
        const QStringView key = line.sliced(keyStart, at - keyStart);
        ++at;
        LogfmtPair pair{key, {}, false};
        if (at < n && line[at] == u'"') {
            const qsizetype valueStart = ++at;
            bool closed = false;
            while (at < n) {
                const QChar c = line[at++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                if (c == u'\\' && at < n)
                    ++at;
            }
            if (!closed || (at < n && !isSpace(line[at])))
                return false;
            pair.raw = line.sliced(valueStart, at - 1 - valueStart);
            pair.quoted = true;
        } else {
            const qsizetype valueStart = at;
            while (at < n && !isSpace(line[at]))
                ++at;
            pair.raw = line.sliced(valueStart, at - valueStart);
        }
        pairs.push_back(pair);
        while (at < n && isSpace(line[at]))
            ++at;
    }
    return pairs.size() >= 2;
}

} // namespace

QString levelKeyOf(QStringView level) {
    const QString lower = trimmedView(level).toString().toLower();
    if (lower.isEmpty())
        return {};
    bool number = false;
    const int value = lower.toInt(&number);
    if (number) {
        // The numeric levels of the Node.js loggers: 10 trace, 20 debug … 60 fatal.
        switch (value) {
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
    static const std::array<std::pair<std::u16string_view, std::u16string_view>, 28> aliases{{
        {u"e", u"error"},     {u"err", u"error"},      {u"eror", u"error"},    {u"f", u"fail"},
        {u"ftl", u"fail"},    {u"crit", u"fail"},      {u"critical", u"fail"}, {u"alert", u"fail"},
        {u"emerg", u"fail"},  {u"emergency", u"fail"}, {u"panic", u"fail"},    {u"dpanic", u"fail"},
        {u"w", u"warning"},   {u"wrn", u"warning"},    {u"i", u"info"},        {u"inf", u"info"},
        {u"notice", u"info"}, {u"d", u"debug"},        {u"dbg", u"debug"},     {u"dbug", u"debug"},
        {u"trc", u"debug"},   {u"vrb", u"debug"},      {u"verbose", u"debug"}, {u"d1", u"debug"},
        {u"d2", u"debug"},    {u"d3", u"debug"},       {u"d4", u"debug"},      {u"d5", u"debug"},
    }};
    const std::u16string_view word(reinterpret_cast<const char16_t *>(lower.utf16()),
                                   size_t(lower.size()));
    for (const auto &[alias, key] : aliases) {
        if (word == alias)
            return QString::fromUtf16(key.data(), qsizetype(key.size()));
    }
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
    QByteArray buffer;     // the line in UTF-8, with the parser's padding after it
    std::string_view utf8; // the line's UTF-8 in `buffer`
    std::vector<std::pair<std::string_view, simdjson::dom::element>> members;
    MemberSpans spans; // the members' values as written, as far as asked for
    std::string scratch;
    std::vector<LogfmtPair> pairs;

    std::optional<StructuredLine> json(QStringView line, RecordParts parts);
    std::optional<StructuredLine> logfmt(QStringView line, RecordParts parts);

    // A member's value as the fields view shows it: a text unquoted and unescaped, anything else
    // as written (numbers keep their digits: 0.00007314, not 7.314e-05), objects and arrays
    // without blanks.
    QString memberText(size_t index);
    void appendMemberText(std::string &out, size_t index);
    size_t memberTextBound(size_t index); // at least what appendMemberText adds
    QString rendered(std::string_view messageTemplate);
};

void StructuredLineParser::State::appendMemberText(std::string &out, size_t index) {
    const simdjson::dom::element value = members[index].second;
    std::string_view text;
    if (value.get_string().get(text) == simdjson::SUCCESS) {
        out += text;
        return;
    }
    // An integer reads back as its digits (JSON writes no leading zeros or signs but "-"); a
    // fraction or an exponent is taken from the line, as its parsed double would print otherwise
    // (0.00007314 as 7.314e-05).
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    std::array<char, 24> digits{};
    const bool signedInteger = value.get_int64().get(integer) == simdjson::SUCCESS;
    if (signedInteger && integer != 0) { // zero may be written "-0"
        out.append(digits.data(), std::to_chars(digits.begin(), digits.end(), integer).ptr);
    } else if (!signedInteger && value.get_uint64().get(unsignedInteger) == simdjson::SUCCESS) {
        out.append(digits.data(), std::to_chars(digits.begin(), digits.end(), unsignedInteger).ptr);
    } else if (const std::optional<std::string_view> raw = spans.at(index)) {
        appendCompact(out, *raw);
    } else { // not met for an object the parser accepted; kept so that a value always shows
        out += simdjson::to_string(value);
    }
}

size_t StructuredLineParser::State::memberTextBound(size_t index) {
    std::string_view text;
    if (members[index].second.get_string().get(text) == simdjson::SUCCESS)
        return text.size();
    const std::optional<std::string_view> raw = spans.at(index);
    return raw ? raw->size() : utf8.size();
}

QString StructuredLineParser::State::memberText(size_t index) {
    std::string_view text;
    if (members[index].second.get_string().get(text) == simdjson::SUCCESS)
        return fromUtf8(text);
    scratch.clear();
    appendMemberText(scratch, index);
    return fromUtf8(scratch);
}

// A message template as Serilog writes it (@mt) with the record's properties in its holes:
// "{User}", "{@User}", "{$User}", "{User:l}", "{User,8}"; "{{" and "}}" stand for braces. A hole
// whose property the record lacks stays as written. The properties put in add up to at most the
// line's size: a template of many holes over one long property stays as long as its line, twice.
QString StructuredLineParser::State::rendered(std::string_view messageTemplate) {
    std::unordered_map<std::string_view, size_t> byKey;
    for (size_t i = 0; i < members.size(); ++i)
        byKey.emplace(members[i].first, i);
    std::string out;
    size_t budget = utf8.size();
    const size_t n = messageTemplate.size();
    for (size_t i = 0; i < n;) {
        const char c = messageTemplate[i];
        if ((c == '{' || c == '}') && i + 1 < n && messageTemplate[i + 1] == c) {
            out += c;
            i += 2;
            continue;
        }
        const size_t next = messageTemplate.find_first_of("{}", i + 1);
        if (c != '{' || next == std::string_view::npos || messageTemplate[next] == '{') {
            // Text up to the next brace; a "{" without its "}" is text too.
            const size_t to = next == std::string_view::npos ? n : next;
            out.append(messageTemplate.substr(i, to - i));
            i = to;
            continue;
        }
        std::string_view name = messageTemplate.substr(i + 1, next - i - 1);
        if (!name.empty() && (name.front() == '@' || name.front() == '$'))
            name.remove_prefix(1);
        name = name.substr(0, name.find_first_of(",:"));
        const auto property = byKey.find(name);
        if (property != byKey.end() && memberTextBound(property->second) <= budget) {
            const size_t before = out.size();
            appendMemberText(out, property->second);
            budget -= out.size() - before;
        } else {
            out.append(messageTemplate.substr(i, next + 1 - i));
        }
        i = next + 1;
    }
    return fromUtf8(out);
}

std::optional<StructuredLine> StructuredLineParser::State::json(QStringView line,
                                                                RecordParts parts) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype room = encoder.requiredSpace(line.size());
    if (buffer.size() < room + qsizetype(simdjson::SIMDJSON_PADDING))
        buffer.resize(room + qsizetype(simdjson::SIMDJSON_PADDING));
    char *const end = encoder.appendToBuffer(buffer.data(), line);
    utf8 = std::string_view(buffer.constData(), size_t(end - buffer.constData()));
    spans.start(utf8);

    simdjson::dom::element root;
    simdjson::dom::object object;
    if (parser.parse(utf8.data(), utf8.size(), false).get(root) || root.get_object().get(object))
        return std::nullopt;

    members.clear();
    Picks picks;
    // Objects that stand for a time, level or message in some loggers' records.
    int dated = -1;     // {"t":{"$date":…}} (MongoDB), whose level is "s"
    int severity = -1;  // "s"
    int nested = -1;    // {"record":{…}} (loguru's serialized records)
    int logObject = -1; // {"log":{"level":…}}
    for (const simdjson::dom::key_value_pair member : object) {
        const int index = int(members.size());
        const bool text = member.value.is_string();
        const bool isObject = member.value.is_object();
        const bool scalar = !isObject && !member.value.is_array();
        picks.consider(index, member.key, scalar && !member.value.is_null(), text);
        if (isObject) {
            if (dated < 0 && sameAscii(member.key, "t"))
                dated = index;
            else if (nested < 0 && sameAscii(member.key, "record"))
                nested = index;
            else if (logObject < 0 && sameAscii(member.key, "log"))
                logObject = index;
        } else if (text && severity < 0 && sameAscii(member.key, "s")) {
            severity = index;
        }
        members.emplace_back(member.key, member.value);
    }

    StructuredLine record;
    record.format = StructuredLine::Format::Json;
    simdjson::dom::object inner;
    const bool hasInner = nested >= 0 && !members[size_t(nested)].second.get_object().get(inner);
    std::string_view text;
    if (picks.time >= 0) {
        record.time = memberText(size_t(picks.time));
    } else if (dated >= 0) {
        const simdjson::simdjson_result<simdjson::dom::element> date =
            members[size_t(dated)].second["$date"];
        if (!date.get_string().get(text) || !date["$numberLong"].get_string().get(text)) {
            record.time = fromUtf8(text);
            picks.time = dated;
            if (picks.level < 0 && severity >= 0)
                picks.level = severity;
        }
    } else if (hasInner && !inner.at_pointer("/time/repr").get_string().get(text)) {
        record.time = fromUtf8(text);
    }
    if (picks.level >= 0) {
        record.level = memberText(size_t(picks.level));
    } else if (logObject >= 0 &&
               !members[size_t(logObject)].second["level"].get_string().get(text)) {
        record.level = fromUtf8(text);
    } else if (hasInner && !inner.at_pointer("/level/name").get_string().get(text)) {
        record.level = fromUtf8(text);
    } else if (picks.messageRank == kRenderedMessageRank || picks.messageRank == kTemplateRank) {
        // Serilog leaves @l out for its default level.
        record.level = QStringLiteral("Information");
    }
    if (record.level)
        record.levelKey = levelKeyOf(*record.level);
    if (parts == RecordParts::TimeAndLevel)
        return record;

    if (picks.message >= 0) {
        if (picks.messageRank == kTemplateRank &&
            !members[size_t(picks.message)].second.get_string().get(text))
            record.message = rendered(text);
        else
            record.message = memberText(size_t(picks.message));
    } else if (hasInner && !inner["message"].get_string().get(text)) {
        record.message = fromUtf8(text);
    }
    record.fields.reserve(qsizetype(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        if (!picks.taken(int(i)))
            record.fields.append({fromUtf8(members[i].first), memberText(i)});
    }
    return record;
}

std::optional<StructuredLine> StructuredLineParser::State::logfmt(QStringView line,
                                                                  RecordParts parts) {
    if (!readLogfmt(line, pairs))
        return std::nullopt;
    Picks picks;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::u16string_view key(reinterpret_cast<const char16_t *>(pairs[i].key.utf16()),
                                      size_t(pairs[i].key.size()));
        picks.consider(int(i), key, true, true);
    }
    StructuredLine record;
    record.format = StructuredLine::Format::Logfmt;
    if (picks.time >= 0)
        record.time = logfmtValue(pairs[size_t(picks.time)]);
    if (picks.level >= 0) {
        record.level = logfmtValue(pairs[size_t(picks.level)]);
        record.levelKey = levelKeyOf(*record.level);
    }
    if (parts == RecordParts::TimeAndLevel)
        return record;
    if (picks.message >= 0)
        record.message = logfmtValue(pairs[size_t(picks.message)]);
    record.fields.reserve(qsizetype(pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (!picks.taken(int(i)))
            record.fields.append({pairs[i].key.toString(), logfmtValue(pairs[i])});
    }
    return record;
}

StructuredLineParser::StructuredLineParser() : m_state(std::make_unique<State>()) {}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
StructuredLineParser::~StructuredLineParser() = default;

std::optional<StructuredLine> StructuredLineParser::parse(QStringView line, RecordParts parts) {
    const QStringView text = trimmedView(line);
    if (text.isEmpty())
        return std::nullopt;
    // Only an object: a line that is a JSON array, string or number is prose to the reader.
    if (text.front() == u'{')
        return text.back() == u'}' ? m_state->json(text, parts) : std::nullopt;
    return m_state->logfmt(text, parts);
}

// The result owns its strings, so it outlives the parser destroyed on return.
std::optional<StructuredLine> parseStructuredLine(QStringView line) {
    StructuredLineParser parser;
    return parser.parse(line);
}

} // namespace logview
