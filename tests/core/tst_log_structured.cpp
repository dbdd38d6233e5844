// Structured log lines: JSON objects and logfmt read into time, level, message and the other
// fields; everything else stays a plain line.
#include "logs/log_structured.h"

#include <QtTest>

using logview::StructuredLine;

namespace {

// "json|time|level (key)|message|k=v;k=v", "-" for a part the line lacks; "raw" for no fields.
QString describe(const std::optional<StructuredLine> &line) {
    if (!line)
        return QStringLiteral("raw");
    // An absent part prints as "-", while one that is present but empty prints as nothing between
    // the bars, so the two cases stay apart in the expected texts.
    const auto part = [](const std::optional<QString> &text) {
        return text ? *text : QStringLiteral("-");
    };
    QStringList fields;
    // Fields go out in the order the parser stored them, so the comparison checks order as well as
    // content. Values are not escaped: a value holding ';' or '|' would make the expected text
    // ambiguous.
    for (const logview::LogField &field : line->fields)
        fields << field.key + QLatin1Char('=') + field.value;
    // The level appears twice, as written in the line and as its normalised key in brackets. An
    // absent level gives "- ()", and one without a known key gives, say, "chatty ()".
    return QStringList{line->format == StructuredLine::Format::Json ? QStringLiteral("json")
                                                                    : QStringLiteral("logfmt"),
                       part(line->time),
                       part(line->level) + QStringLiteral(" (") + line->levelKey + QLatin1Char(')'),
                       part(line->message), fields.join(QLatin1Char(';'))}
        .join(QLatin1Char('|'));
}

} // namespace

// Qt Test fills a table from the slot ending in _data, then runs the slot of the same name once
// per row. The rows state the accepted formats, so a change in parsing rules starts with a row
// here.
class TestLogStructured : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");

        // A nested object stays one field whose value is its compact JSON text; numbers and
        // booleans are kept as text too.
        QTest::newRow("json")
            << R"({"ts":"2026-12-16T08:53:42.390Z","level":"info","msg":"Configuration reloaded","user":{"id":3140,"name":"margaret","roles":["dev","oncall"]},"request_id":"9f1c04c6","latency_ms":217.2,"cached":false})"
            << R"(json|2026-12-16T08:53:42.390Z|info (info)|Configuration reloaded|user={"id":3140,"name":"margaret","roles":["dev","oncall"]};request_id=9f1c04c6;latency_ms=217.2;cached=false)";
        QTest::newRow("json spaced, nested values compact")
            << R"(  { "message" : "disk low", "severity": "WARNING", "ctx": { "free" : [1, 2] } }  )"
            << R"(json|-|WARNING (warning)|disk low|ctx={"free":[1,2]})";
        // A null level is no level: the part stays "-" and the key remains among the fields as
        // level=null. The large number needs more than 32 bits and must come out in full, without
        // an exponent.
        QTest::newRow("json numbers, bools, null")
            << R"({"msg":"counts","n":-12,"big":12345678901234,"ratio":0.25,"ok":true,"none":null,"level":null})"
            << "json|-|- "
               "()|counts|n=-12;big=12345678901234;ratio=0.25;ok=true;none=null;level=null";
        // These literals pass through C++ escaping before JSON sees them, so the path arrives as
        // C:\\tmp and is read as C:\tmp. The message keeps its final line break.
        QTest::newRow("json escapes and non-ASCII")
            << "{\"msg\":\"said \\\"hi\\\" to Grüße 日本\\n\",\"lvl\":\"E\",\"path\":\"C:\\\\tmp\"}"
            << "json|-|E (error)|said \"hi\" to Grüße 日本\n|path=C:\\tmp";
        QTest::newRow("json numeric level and time")
            << R"({"level":50,"time":1700000000000,"msg":"boom","pid":7})"
            << "json|1700000000000|50 (error)|boom|pid=7";
        // The level is found inside the log object, but that object still appears whole among the
        // fields, since it carries more than the level.
        QTest::newRow("json nested log level")
            << R"({"@timestamp":"2026-12-16T08:00:00Z","log":{"level":"FATAL","logger":"db"},"message":"gone"})"
            << R"(json|2026-12-16T08:00:00Z|FATAL (fail)|gone|log={"level":"FATAL","logger":"db"})";
        // Here log is an ordinary field, because message already supplies the text.
        QTest::newRow("json flat log.level") << R"({"log.level":"debug","message":"m","log":"x"})"
                                             << "json|-|debug (debug)|m|log=x";
        // With neither message nor msg present, a textual log becomes the message and is then not
        // repeated as a field.
        QTest::newRow("json container runtime form: log is the message")
            << R"({"log":"hello\n","stream":"stdout","time":"2026-12-16T08:00:00.1Z"})"
            << "json|2026-12-16T08:00:00.1Z|- ()|hello\n|stream=stdout";
        // Precedence comes from the key lists, not from the position in the line: TIME beats the
        // earlier t, and msg beats the earlier message. The losing keys stay as fields.
        QTest::newRow("json first key of each list wins, keys in any case")
            << R"({"t":"1","TIME":"2","Level":"Warn","lvl":"error","message":"a","msg":"b"})"
            << "json|2|Warn (warning)|b|t=1;lvl=error;message=a";
        // An object cannot serve as the message, so it is kept as a field rather than lost.
        QTest::newRow("json message not a text") << R"({"msg":{"code":7},"level":"info"})"
                                                 << R"(json|-|info (info)|-|msg={"code":7})";
        // An object without fields still counts as structured, unlike an empty line, which is raw.
        QTest::newRow("json empty object") << "{}"
                                           << "json|-|- ()|-|";
        QTest::newRow("broken json") << R"({"msg":"cut off", "level":)"
                                     << "raw";
        QTest::newRow("json with trailing brace") << R"({"a":1}})"
                                                  << "raw";
        QTest::newRow("json object then text") << R"({"a":1} and more)"
                                               << "raw";
        QTest::newRow("json array") << R"([{"msg":"x"},{"level":"info"}])"
                                    << "raw";
        // The text inside the quotes would pass as logfmt, but a JSON string at the top level is
        // not unwrapped.
        QTest::newRow("json string") << R"("level=info msg=x")"
                                     << "raw";

        QTest::newRow("logfmt")
            << R"(time=2026-12-16T08:53:39.243Z level=debug msg="Resolved payments-svc to 10.96.14.7" request_id=5e7a03c8 latency=1307ms status=200)"
            << "logfmt|2026-12-16T08:53:39.243Z|debug (debug)|Resolved payments-svc to "
               "10.96.14.7|request_id=5e7a03c8;latency=1307ms;status=200";
        // The key ends at the first '=', so path=/a=b gives the value /a=b. An empty value and a
        // quoted empty one read the same, and \t inside quotes turns into a real tab.
        QTest::newRow("logfmt quoted values, escapes, empty values")
            << "lvl=warn msg=\"said \\\"no\\\" \\\\ twice\" empty= quoted=\"\" path=/a=b "
               "err=\"x\\ty\""
            << "logfmt|-|warn (warning)|said \"no\" \\ twice|empty=;quoted=;path=/a=b;err=x\ty";
        // Runs of spaces separate pairs without producing empty fields.
        QTest::newRow("logfmt dotted and dashed keys, extra spaces")
            << "  log.level=ERROR   request-id=42  message=failed "
            << "logfmt|-|ERROR (error)|failed|request-id=42";
        QTest::newRow("logfmt without known keys") << "a=1 b=2"
                                                   << "logfmt|-|- ()|-|a=1;b=2";
        QTest::newRow("logfmt level the filter does not know") << "level=chatty msg=hi"
                                                               << "logfmt|-|chatty ()|hi|";
        // One pair is too weak a sign of logfmt, even with a known key. Two pairs are enough, even
        // with unknown keys, as the a=1 b=2 row shows.
        QTest::newRow("a single pair") << "level=info"
                                       << "raw";
        // A single word that is not a pair makes the whole line raw; the pairs after it are not
        // picked out.
        QTest::newRow("prose with pairs") << "Connecting to db host=db port=5432"
                                          << "raw";
        QTest::newRow("unterminated quote") << "level=info msg=\"oops"
                                            << "raw";
        // A closing quote has to be followed by a space or the end of the line. Text stuck to it
        // rejects the line, including the good pair before it.
        QTest::newRow("text after a quote") << R"(level=info msg="a"b)"
                                            << "raw";
        QTest::newRow("key starting with a digit") << "1a=x b=y"
                                                   << "raw";
        QTest::newRow("plain text") << "2026-12-16T08:53:36.138Z WARN Slow query detected"
                                    << "raw";
        QTest::newRow("empty") << ""
                               << "raw";
        QTest::newRow("spaces") << "   "
                                << "raw";
    }

    void readsLines() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(describe(logview::parseStructuredLine(line)), expected);
    }

    // One parser over many lines gives what a fresh one gives for each: nothing of a line
    // stays behind for the next (a long line before a short one, JSON before logfmt).
    void reusesItsParserBetweenLines() {
        // The broken object sits between good lines to show that a failed read leaves nothing
        // behind either. The last line has no message, so a leftover one would show up in place of
        // "-".
        const QStringList lines{
            QStringLiteral(R"({"msg":"%1","level":"info","a":[1,2,3]})").arg(QString(5000, u'x')),
            QStringLiteral(R"({"msg":"short"})"),
            QStringLiteral("level=warn msg=\"two words\""),
            QStringLiteral(R"({"broken":)"),
            QStringLiteral(R"({"level":"error"})"),
        };
        // The parser is created outside the loop on purpose: one made per line would have no
        // earlier state to carry over.
        logview::StructuredLineParser parser;
        for (const QString &line : lines)
            QCOMPARE(describe(parser.parse(line)), describe(logview::parseStructuredLine(line)));
    }

    void normalisesLevels_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("key");

        // Letter case and surrounding spaces do not matter. Numbers match exactly: 35 lies between
        // 30 (info) and 40 (warning) and gives an empty key instead of being rounded to either.
        const QList<std::pair<const char *, const char *>> rows{
            {"info", "info"},        {"INFO", "info"},
            {"Information", "info"}, {"I", "info"},
            {"notice", "info"},      {"debug", "debug"},
            {"TRACE", "debug"},      {"dbg", "debug"},
            {"warn", "warning"},     {"WARNING", "warning"},
            {"W", "warning"},        {"error", "error"},
            {"ERR", "error"},        {"e", "error"},
            {"fatal", "fail"},       {"CRITICAL", "fail"},
            {"panic", "fail"},       {"failure", "fail"},
            {" Info ", "info"},      {"10", "debug"},
            {"20", "debug"},         {"30", "info"},
            {"40", "warning"},       {"50", "error"},
            {"60", "fail"},          {"35", ""},
            {"chatty", ""},          {"", ""},
        };
        // The level text doubles as the row name, so a failure report shows which spelling broke.
        for (const auto &[level, key] : rows)
            QTest::newRow(level) << QString::fromUtf8(level) << QString::fromUtf8(key);
    }

    void normalisesLevels() {
        QFETCH(QString, level);
        QFETCH(QString, key);
        QCOMPARE(logview::levelKeyOf(level), key);
    }
};

// No GUI is needed, so this main creates just a core application. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLogStructured)
#include "tst_log_structured.moc"
