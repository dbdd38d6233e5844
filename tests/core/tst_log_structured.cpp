// Structured log lines: JSON objects and logfmt read into time, level, message and the other
// fields; everything else stays a plain line.
#include "logs/log_structured.h"

#include <QtTest>

using logview::StructuredLine;

namespace {

// "json|time|level (key)|message|k=v;k=v", "-" for a part the line lacks; "raw" for no fields.
QString describe(const std::optional<StructuredLine> &line) {
    // Having no value is kept apart from having an empty record: `{}` gives "json|-|- ()|-|",
    // while a line that is neither format gives "raw".
    if (!line)
        return QStringLiteral("raw");
    // An absent part becomes "-", but a part that is present and empty stays an empty string, so
    // the two can be told apart in an expected value.
    const auto part = [](const std::optional<QString> &text) {
        return text ? *text : QStringLiteral("-");
    };
    // Fields keep the order the parser returned them in, so the tables check order as well as
    // content. Nothing is escaped: a value holding "=", ";" or "|" goes in as it is, which is fine
    // because the result is only compared as a whole and never split again.
    QStringList fields;
    for (const logview::LogField &field : line->fields)
        fields << field.key + QLatin1Char('=') + field.value;
    // The level appears twice: as the line wrote it, then in parentheses as its normalised key. A
    // line without a level therefore shows "- ()", and a level the parser can't map shows its text
    // followed by "()". With no fields the string ends in a bare "|".
    return QStringList{line->format == StructuredLine::Format::Json ? QStringLiteral("json")
                                                                    : QStringLiteral("logfmt"),
                       part(line->time),
                       part(line->level) + QStringLiteral(" (") + line->levelKey + QLatin1Char(')'),
                       part(line->message), fields.join(QLatin1Char(';'))}
        .join(QLatin1Char('|'));
}

// The table of a family of libraries: each line as one of them writes it, read as a whole and
// for its time and level alone, which must agree.
void readsAsWritten() {
    // QFETCH finds columns by name and type, so this works only for data slots that declared
    // "line" and "expected" as QString, as addColumns() does. A failing check returns from this
    // helper, not from the slot that called it, so callers should do nothing after the call.
    QFETCH(QString, line);
    QFETCH(QString, expected);
    logview::StructuredLineParser parser;
    // The full read comes first and the brief one reuses the same parser, so the second call also
    // shows that nothing of the full read, such as its message or fields, leaks into a brief
    // result.
    const std::optional<StructuredLine> all = parser.parse(line);
    QCOMPARE(describe(all), expected);
    const std::optional<StructuredLine> brief =
        parser.parse(line, logview::RecordParts::TimeAndLevel);
    // This has to come before the comparisons below: it returns when the two reads disagree about
    // the line being structured, so `brief` surely holds a value wherever `all` does.
    QCOMPARE(brief.has_value(), all.has_value());
    if (all) {
        QCOMPARE(brief->time, all->time);
        QCOMPARE(brief->level, all->level);
        QCOMPARE(brief->levelKey, all->levelKey);
        // Without this check a brief read that ignored its argument and collected everything would
        // still pass, since its time and level would agree with the full read.
        QVERIFY(!brief->message && brief->fields.isEmpty());
    }
}

// Has to run before the first newRow() of a data slot, because Qt Test refuses rows in a table
// that has no columns yet.
void addColumns() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with "_data" first
// to fill its table, so a renamed test needs its data slot renamed with it. The logger families go
// through readsAsWritten() and so check the brief read too; readsLines() checks the full read
// alone.
class TestLogStructured : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows for the general rules of both formats, including the lines that must be refused. The
    // expected text is what describe() builds, so a change to its layout touches all the tables
    // that use it.
    void readsLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");

        // The keys used for time, level and message are taken out of the field list; what is left
        // stays in line order. A nested object becomes a single field whose value is its JSON
        // text.
        QTest::newRow("json")
            << R"({"ts":"2026-12-16T08:53:42.390Z","level":"info","msg":"Configuration reloaded","user":{"id":3140,"name":"margaret","roles":["dev","oncall"]},"request_id":"9f1c04c6","latency_ms":217.2,"cached":false})"
            << R"(json|2026-12-16T08:53:42.390Z|info (info)|Configuration reloaded|user={"id":3140,"name":"margaret","roles":["dev","oncall"]};request_id=9f1c04c6;latency_ms=217.2;cached=false)";
        // Spaces around the object and between its tokens are accepted, and the nested value loses
        // its own: `{ "free" : [1, 2] }` is reported as `{"free":[1,2]}`.
        QTest::newRow("json spaced, nested values compact")
            << R"(  { "message" : "disk low", "severity": "WARNING", "ctx": { "free" : [1, 2] } }  )"
            << R"(json|-|WARNING (warning)|disk low|ctx={"free":[1,2]})";
        // A null under a level key does not count as a level. The key is then not used up and
        // stays in the list as `level=null`.
        QTest::newRow("json numbers, bools, null")
            << R"({"msg":"counts","n":-12,"big":12345678901234,"ratio":0.25,"ok":true,"none":null,"level":null})"
            << "json|-|- "
               "()|counts|n=-12;big=12345678901234;ratio=0.25;ok=true;none=null;level=null";
        // Two layers of escaping meet here. The C++ literal `C:\\\\tmp` is `C:\\tmp` in the JSON
        // and `C:\tmp` once read; likewise `\\n` reaches the parser as an escape and comes out as
        // a real line break in the message.
        QTest::newRow("json escapes and non-ASCII")
            << "{\"msg\":\"said \\\"hi\\\" to Grüße 日本\\n\",\"lvl\":\"E\",\"path\":\"C:\\\\tmp\"}"
            << "json|-|E (error)|said \"hi\" to Grüße 日本\n|path=C:\\tmp";
        // A number serves as level and as time. The level keeps its digits as text, and only the
        // key in parentheses is mapped, here 50 to "error".
        QTest::newRow("json numeric level and time")
            << R"({"level":50,"time":1700000000000,"msg":"boom","pid":7})"
            << "json|1700000000000|50 (error)|boom|pid=7";
        // When the level comes from inside `log`, the object still stays whole among the fields,
        // so nothing else it holds, such as `logger`, is lost.
        QTest::newRow("json nested log level")
            << R"({"@timestamp":"2026-12-16T08:00:00Z","log":{"level":"FATAL","logger":"db"},"message":"gone"})"
            << R"(json|2026-12-16T08:00:00Z|FATAL (fail)|gone|log={"level":"FATAL","logger":"db"})";
        // The dotted key is one flat key, not a path. As `message` is there too, `log` is not
        // needed for the message and remains a field.
        QTest::newRow("json flat log.level") << R"({"log.level":"debug","message":"m","log":"x"})"
                                             << "json|-|debug (debug)|m|log=x";
        // With no better message key, a text under `log` becomes the message, and its trailing
        // line break is kept rather than trimmed.
        QTest::newRow("json container runtime form: log is the message")
            << R"({"log":"hello\n","stream":"stdout","time":"2026-12-16T08:00:00.1Z"})"
            << "json|2026-12-16T08:00:00.1Z|- ()|hello\n|stream=stdout";
        // Rank among the known keys decides, not position: `TIME` wins over the earlier `t`, and
        // `msg` over the earlier `message`. The losers are not dropped but stay as fields.
        QTest::newRow("json first key of each list wins, keys in any case")
            << R"({"t":"1","TIME":"2","Level":"Warn","lvl":"error","message":"a","msg":"b"})"
            << "json|2|Warn (warning)|b|t=1;lvl=error;message=a";
        // Only a text can be the message. An object under `msg` stays a field and the message is
        // reported as absent.
        QTest::newRow("json message not a text") << R"({"msg":{"code":7},"level":"info"})"
                                                 << R"(json|-|info (info)|-|msg={"code":7})";
        QTest::newRow("json empty object") << "{}"
                                           << "json|-|- ()|-|";
        // From here to the JSON string row the whole line is refused, with nothing salvaged: a
        // cut-off object, anything after the closing brace, and a top-level value that is not an
        // object. The last one also shows that pairs inside a JSON string are not picked up as
        // logfmt.
        QTest::newRow("broken json") << R"({"msg":"cut off", "level":)"
                                     << "raw";
        QTest::newRow("json with trailing brace") << R"({"a":1}})"
                                                  << "raw";
        QTest::newRow("json object then text") << R"({"a":1} and more)"
                                               << "raw";
        QTest::newRow("json array") << R"([{"msg":"x"},{"level":"info"}])"
                                    << "raw";
        QTest::newRow("json string") << R"("level=info msg=x")"
                                     << "raw";

        QTest::newRow("logfmt")
            << R"(time=2026-12-16T08:53:39.243Z level=debug msg="Resolved payments-svc to 10.96.14.7" request_id=5e7a03c8 latency=1307ms status=200)"
            << "logfmt|2026-12-16T08:53:39.243Z|debug (debug)|Resolved payments-svc to "
               "10.96.14.7|request_id=5e7a03c8;latency=1307ms;status=200";
        // A pair splits at its first "=", so `path=/a=b` has the value `/a=b`. `empty=` and
        // `quoted=""` both give an empty value, and escapes are resolved only as part of reading
        // the quotes, e.g. `\t` to a tab.
        QTest::newRow("logfmt quoted values, escapes, empty values")
            << "lvl=warn msg=\"said \\\"no\\\" \\\\ twice\" empty= quoted=\"\" path=/a=b "
               "err=\"x\\ty\""
            << "logfmt|-|warn (warning)|said \"no\" \\ twice|empty=;quoted=;path=/a=b;err=x\ty";
        QTest::newRow("logfmt dotted and dashed keys, extra spaces")
            << "  log.level=ERROR   request-id=42  message=failed "
            << "logfmt|-|ERROR (error)|failed|request-id=42";
        // Known keys are not required. Two well-formed pairs are enough, whereas the row "a single
        // pair" is refused even though its key is a known one.
        QTest::newRow("logfmt without known keys") << "a=1 b=2"
                                                   << "logfmt|-|- ()|-|a=1;b=2";
        // An unknown level keeps its text but gets an empty key, so the word can still be shown
        // although it maps to no group.
        QTest::newRow("logfmt level the filter does not know") << "level=chatty msg=hi"
                                                               << "logfmt|-|chatty ()|hi|";
        QTest::newRow("a single pair") << "level=info"
                                       << "raw";
        // One word that is not a pair makes the whole line plain, even with two good pairs after
        // it. This keeps ordinary sentences that mention settings from being taken apart.
        QTest::newRow("prose with pairs") << "Connecting to db host=db port=5432"
                                          << "raw";
        // A quote must close, and must be followed by a space or the line's end. In the next row
        // `"a"b` breaks that, and the good pair before it does not save the line.
        QTest::newRow("unterminated quote") << "level=info msg=\"oops"
                                            << "raw";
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

    // Goes through the free function instead of a parser object, so each row is read independently
    // of the others.
    void readsLines() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(describe(logview::parseStructuredLine(line)), expected);
    }

    void goLoggers_data() {
        addColumns();
        // The time is the line's own digits, `1731388416.5741234`, with no conversion to a date.
        // Interpreting the unit is left to whoever uses the text.
        QTest::newRow("zap, epoch seconds")
            << R"({"level":"info","ts":1731388416.5741234,"caller":"server/main.go:42","msg":"listening","addr":":8080"})"
            << "json|1731388416.5741234|info (info)|listening|caller=server/main.go:42;addr=:8080";
        // The small number guards against a round trip through a double: formatted again,
        // 0.00007314 would usually come back as 7.314e-05.
        QTest::newRow("zap, ISO 8601 encoder: zone without colon, a small number")
            << R"({"level":"warn","ts":"2024-11-12T14:13:36.574+0900","caller":"db/pool.go:88","msg":"slow query","elapsed":0.00007314})"
            << "json|2024-11-12T14:13:36.574+0900|warn (warning)|slow "
               "query|caller=db/pool.go:88;elapsed=0.00007314";
        QTest::newRow("zap, dpanic") << R"({"level":"dpanic","ts":1731388416,"msg":"bad state"})"
                                     << "json|1731388416|dpanic (fail)|bad state|";
        QTest::newRow("zerolog, epoch ms, message key")
            << R"({"level":"error","error":"dial tcp: i/o timeout","time":1731388416574,"message":"upstream"})"
            << "json|1731388416574|error (error)|upstream|error=dial tcp: i/o timeout";
        QTest::newRow("logrus JSON")
            << R"({"free_mb":512,"level":"warning","msg":"disk almost full","time":"2024-11-12T14:13:36+09:00"})"
            << "json|2024-11-12T14:13:36+09:00|warning (warning)|disk almost full|free_mb=512";
        QTest::newRow("logrus text")
            << R"(time="2024-11-12T14:13:36+09:00" level=info msg="Started server" port=8080)"
            << "logfmt|2024-11-12T14:13:36+09:00|info (info)|Started server|port=8080";
        QTest::newRow("slog JSON")
            << R"({"time":"2024-11-12T14:13:36.574123456+09:00","level":"INFO","msg":"hello","count":3})"
            << "json|2024-11-12T14:13:36.574123456+09:00|INFO (info)|hello|count=3";
        QTest::newRow("slog text")
            << R"(time=2024-11-12T14:13:36.574+09:00 level=WARN msg="slow call" dur=1.5s)"
            << "logfmt|2024-11-12T14:13:36.574+09:00|WARN (warning)|slow call|dur=1.5s";
        QTest::newRow("go-kit")
            << R"(level=debug ts=2024-11-12T05:13:36.574Z caller=main.go:12 msg="serving")"
            << "logfmt|2024-11-12T05:13:36.574Z|debug (debug)|serving|caller=main.go:12";
        // `t` serves as the time key here, as no stronger one is present. `error` is an ordinary
        // field, so its text is never mistaken for the level.
        QTest::newRow("Grafana, log15 keys")
            << R"(t=2024-11-12T14:13:36+0900 lvl=eror msg="Failed to look up user" logger=context error="not found")"
            << "logfmt|2024-11-12T14:13:36+0900|eror (error)|Failed to look up "
               "user|logger=context;error=not found";
        QTest::newRow("Grafana, dbug")
            << R"(logger=settings t=2024-11-12T05:13:36.57Z lvl=dbug msg="Config loaded")"
            << "logfmt|2024-11-12T05:13:36.57Z|dbug (debug)|Config loaded|logger=settings";
        // `v` is a number next to the message, yet it is not read as a level: the level stays
        // absent and `v=2` is a field.
        QTest::newRow("klog JSON: epoch ms with a fraction, no level")
            << R"({"ts":1731388416574.123,"caller":"app/server.go:99","msg":"Pod status updated","v":2,"pod":{"name":"web-0","namespace":"prod"}})"
            << R"(json|1731388416574.123|- ()|Pod status updated|caller=app/server.go:99;v=2;pod={"name":"web-0","namespace":"prod"})";
        // The time follows the level and the message, so a brief read may not stop at the first
        // known key it meets; it has to look on to the end of the object.
        QTest::newRow("Traefik: time last")
            << R"({"entryPointName":"web","level":"info","msg":"Starting provider","time":"2024-11-12T05:13:36Z"})"
            << "json|2024-11-12T05:13:36Z|info (info)|Starting provider|entryPointName=web";
    }
    void goLoggers() { readsAsWritten(); }

    // Numeric levels in steps of ten from 10 to 60: 10 and 20 are both "debug", 30 "info", 40
    // "warning" and 60 "fail"; 50 is covered in readsLines_data(). `name`, `hostname` and `pid`
    // stay fields.
    void nodeLoggers_data() {
        addColumns();
        QTest::newRow("bunyan: numeric level, time last")
            << R"({"name":"orders","hostname":"orders-1","pid":1,"level":30,"msg":"handled","time":"2024-11-12T05:13:36.574Z","v":0})"
            << "json|2024-11-12T05:13:36.574Z|30 "
               "(info)|handled|name=orders;hostname=orders-1;pid=1;v=0";
        QTest::newRow("bunyan trace") << R"({"level":10,"msg":"t","time":"2024-11-12T05:13:36Z"})"
                                      << "json|2024-11-12T05:13:36Z|10 (debug)|t|";
        QTest::newRow("bunyan fatal") << R"({"level":60,"msg":"f","time":"2024-11-12T05:13:36Z"})"
                                      << "json|2024-11-12T05:13:36Z|60 (fail)|f|";
        QTest::newRow("pino: epoch ms")
            << R"({"level":40,"time":1731388416574,"pid":7,"hostname":"web","msg":"slow"})"
            << "json|1731388416574|40 (warning)|slow|pid=7;hostname=web";
        QTest::newRow("pino debug, error") << R"({"level":20,"time":1731388416574,"msg":"d"})"
                                           << "json|1731388416574|20 (debug)|d|";
        QTest::newRow("winston")
            << R"({"level":"error","message":"boom","service":"api","timestamp":"2024-11-12T05:13:36.574Z"})"
            << "json|2024-11-12T05:13:36.574Z|error (error)|boom|service=api";
    }
    void nodeLoggers() { readsAsWritten(); }

    // Records whose message may have to be built from a template. In the row with all hole kinds,
    // `{@Cart}` puts in the compact JSON, `{$User,8}` gives "bo" without padding, and
    // `{Rate:0.00}` gives 0.50 just as the line wrote it. A hole with no matching property stays
    // as `{Missing}`, doubled braces become single ones, and a lone "{" is ordinary text.
    void dotnetLoggers_data() {
        addColumns();
        // The `@mt` key is used up by the message, but `User`, which filled its hole, stays a
        // field. With no `@l` the level is "Information", and the brief read has to supply that
        // default too.
        QTest::newRow("Serilog compact: template, default level")
            << R"({"@t":"2024-11-12T05:13:36.5741234Z","@mt":"Hello {User}","User":"ann"})"
            << "json|2024-11-12T05:13:36.5741234Z|Information (info)|Hello ann|User=ann";
        // An already rendered `@m` is taken as it is, so "93%" needs no property lookup. `@i` and
        // `@x` have no role in the record's main parts and remain fields.
        QTest::newRow("Serilog compact: rendered message, level, exception")
            << R"({"@t":"2024-11-12T05:13:36Z","@m":"Disk 93% full","@i":"a1b2c3d4","@l":"Warning","@x":"System.IO.IOException: full","Percent":93})"
            << "json|2024-11-12T05:13:36Z|Warning (warning)|Disk 93% "
               "full|@i=a1b2c3d4;@x=System.IO.IOException: full;Percent=93";
        // Plain literals: moc reads braces in raw strings as code.
        QTest::newRow("Serilog compact: holes of every kind")
            << "{\"@t\":\"2024-11-12T05:13:36Z\",\"@mt\":\"{Count} items in {@Cart} for {$User,8} "
               "at {Rate:0.00} {Missing} {{literal}} "
               "{\",\"@l\":\"ERR\",\"Count\":3,\"Cart\":{\"id\":7, "
               "\"items\":[1, 2]},\"User\":\"bo\",\"Rate\":0.50}"
            << "json|2024-11-12T05:13:36Z|ERR (error)|3 items in {\"id\":7,\"items\":[1,2]} for bo "
               "at 0.50 {Missing} {literal} {|Count=3;Cart={\"id\":7,\"items\":[1,2]};User=bo;"
               "Rate=0.50";
        QTest::newRow("Serilog compact: short levels")
            << R"({"@t":"2024-11-12T05:13:36Z","@l":"FTL","@m":"gone"})"
            << "json|2024-11-12T05:13:36Z|FTL (fail)|gone|";
        // `State` repeats the message inside an object. Only the top-level `Message` is used, and
        // `State` is kept whole as a field.
        QTest::newRow("Microsoft JSON console")
            << R"({"Timestamp":"2024-11-12T05:13:36.574Z","EventId":0,"LogLevel":"Information","Category":"Api.Startup","Message":"Now listening","State":{"Message":"Now listening"}})"
            << R"(json|2024-11-12T05:13:36.574Z|Information (info)|Now listening|EventId=0;Category=Api.Startup;State={"Message":"Now listening"})";
    }
    void dotnetLoggers() { readsAsWritten(); }

    void pythonLoggers_data() {
        addColumns();
        QTest::newRow("structlog: event is the message")
            << R"({"event":"user logged in","level":"info","timestamp":"2024-11-12T05:13:36.574123Z","user":"ann"})"
            << "json|2024-11-12T05:13:36.574123Z|info (info)|user logged in|user=ann";
        // The time is passed through with its space and its comma before the milliseconds, without
        // being rewritten to another form.
        QTest::newRow("python-json-logger: levelname, asctime")
            << R"({"asctime":"2024-11-12 14:13:36,574","levelname":"CRITICAL","name":"app.db","message":"retrying"})"
            << "json|2024-11-12 14:13:36,574|CRITICAL (fail)|retrying|name=app.db";
        // Time, level and message all come from inside `record`: `time.repr`, `level.name` and
        // `message`. Taking the name matters, since the number beside it is 20, which levelKeyOf()
        // maps to "debug" rather than "info". The whole `record` and the outer `text` still appear
        // as fields.
        QTest::newRow("loguru serialized")
            << R"({"text":"2024-11-12 14:13:36.574 | INFO | app:main:12 - ready\n","record":{"elapsed":{"repr":"0:00:00.012","seconds":0.012},"exception":null,"level":{"icon":"i","name":"INFO","no":20},"message":"ready","time":{"repr":"2024-11-12 14:13:36.574000+09:00","timestamp":1731388416.574}}})"
            << "json|2024-11-12 14:13:36.574000+09:00|INFO (info)|ready|text=2024-11-12 "
               "14:13:36.574 | INFO | app:main:12 - ready\n;"
               R"(record={"elapsed":{"repr":"0:00:00.012","seconds":0.012},"exception":null,"level":{"icon":"i","name":"INFO","no":20},"message":"ready","time":{"repr":"2024-11-12 14:13:36.574000+09:00","timestamp":1731388416.574}})";
    }
    void pythonLoggers() { readsAsWritten(); }

    void otherRecords_data() {
        addColumns();
        // The time is a string of digits here and is accepted just like a number. `SeverityText`
        // gives the level, while `SeverityNumber` stays a field and does not compete with it.
        QTest::newRow("OpenTelemetry: nanoseconds, SeverityText, Body")
            << R"({"Timestamp":"1731388416574000000","SeverityText":"WARN","SeverityNumber":13,"Body":"queue filling up","Attributes":{"queue":"jobs"}})"
            << R"(json|1731388416574000000|WARN (warning)|queue filling up|SeverityNumber=13;Attributes={"queue":"jobs"})";
        // The time sits in an object under `t`, as `$date`. Unlike `log` or `record`, `t` is used
        // up and does not show among the fields. That form of time is also what lets `s` count as
        // the level.
        QTest::newRow("MongoDB")
            << R"({"t":{"$date":"2024-11-12T14:13:36.574+09:00"},"s":"I","c":"NETWORK","id":22943,"ctx":"listener","msg":"Connection accepted","attr":{"remote":"10.0.0.7:51234"}})"
            << R"(json|2024-11-12T14:13:36.574+09:00|I (info)|Connection accepted|c=NETWORK;id=22943;ctx=listener;attr={"remote":"10.0.0.7:51234"})";
        QTest::newRow("MongoDB debug, fatal")
            << R"({"t":{"$date":"2024-11-12T05:13:36Z"},"s":"D2","c":"QUERY","msg":"plan"})"
            << "json|2024-11-12T05:13:36Z|D2 (debug)|plan|c=QUERY";
        // The counterpart of the rows above: `s` is too common a key to be a level on its own, so
        // without the `$date` time it is left alone, even with a value such as "E".
        QTest::newRow("\"s\" without MongoDB's time is a field") << R"({"s":"E","msg":"x"})"
                                                                 << "json|-|- ()|x|s=E";
        QTest::newRow("Elastic common schema")
            << R"({"@timestamp":"2024-11-12T05:13:36.574Z","log.level":"error","message":"boom","ecs.version":"1.6.0"})"
            << "json|2024-11-12T05:13:36.574Z|error (error)|boom|ecs.version=1.6.0";
        // No level and no message, and the time is the very last key, so the brief read must reach
        // the end here as well.
        QTest::newRow("CloudEvents: time last")
            << R"({"specversion":"1.0","type":"com.example.order","id":"A234","data":{"id":7},"time":"2024-11-12T05:13:36Z"})"
            << R"(json|2024-11-12T05:13:36Z|- ()|-|specversion=1.0;type=com.example.order;id=A234;data={"id":7})";
        QTest::newRow("logfmt key with @") << R"(@timestamp="2024-11-12T05:13:36Z" msg="hello")"
                                           << "logfmt|2024-11-12T05:13:36Z|- ()|hello|";
        // Numbers keep their exact spelling: exponent, trailing zeros and the sign of -0 survive,
        // and so does 18446744073709551615, which is beyond a signed 64-bit integer and not exact
        // as a double. Inside the list only the spaces go, giving `[1.50,2e-7]`; the two spaces
        // within the string "a  b" remain.
        QTest::newRow("numbers as written")
            << R"({"msg":"n","small":0.00007314,"exp":1E+3,"neg":-0.0,"z":-0,"i":-12,"u":18446744073709551615,"list":[ 1.50 , 2e-7 ],"s":"a  b"})"
            << R"(json|-|- ()|n|small=0.00007314;exp=1E+3;neg=-0.0;z=-0;i=-12;u=18446744073709551615;list=[1.50,2e-7];s=a  b)";
    }
    void otherRecords() { readsAsWritten(); }

    // A template's holes put in at most the line's size again: many holes over one long
    // property do not blow a line up. Here the line holds the property once more, then the
    // holes stay as written.
    void templateStaysBounded() {
        // The sizes make exactly one hole fit. The line is 8 + 3000 + 7 + 4000 + 2 = 7017
        // characters long, so one insertion of 4000 is within that limit and a second, making
        // 8000, is not.
        const QString big(4000, u'x');
        const QString holes = QStringLiteral("{P}").repeated(1000);
        const QString line = QStringLiteral(R"({"@mt":"%1","P":"%2"})").arg(holes, big);
        const std::optional<StructuredLine> record = logview::parseStructuredLine(line);
        // Both levels are checked before the message is dereferenced on the next line.
        QVERIFY(record && record->message);
        // `sliced(3)` drops the one `{P}` that was replaced, leaving 999 holes as written: 4000 +
        // 2997 = 6997 characters instead of the four million that filling all the holes would
        // give.
        QCOMPARE(*record->message, big + holes.sliced(3));
    }

    // One parser over many lines gives what a fresh one gives for each: nothing of a line
    // stays behind for the next (a long line before a short one, JSON before logfmt).
    void reusesItsParserBetweenLines() {
        // The order matters. The long line leaves large buffers for a short one without a level,
        // the broken one stops the parser midway, and the last has no message, so a message left
        // over from an earlier line would show.
        const QStringList lines{
            QStringLiteral(R"({"msg":"%1","level":"info","a":[1,2,3]})").arg(QString(5000, u'x')),
            QStringLiteral(R"({"msg":"short"})"),
            QStringLiteral("level=warn msg=\"two words\""),
            QStringLiteral(R"({"broken":)"),
            QStringLiteral(R"({"level":"error"})"),
        };
        // Declared outside the loop on purpose: a parser created per line would make the
        // comparison below pass without testing reuse.
        logview::StructuredLineParser parser;
        for (const QString &line : lines)
            QCOMPARE(describe(parser.parse(line)), describe(logview::parseStructuredLine(line)));
    }

    void normalisesLevels_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("key");

        // Matching ignores case and surrounding spaces, as "TRACE" and " Info " show. Numbers
        // match exactly and are not rounded: 35 lies between two known levels and still gives an
        // empty key, as do an unknown word and an empty text.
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
            {"VRB", "debug"},        {"DBG", "debug"},
            {"INF", "info"},         {"WRN", "warning"},
            {"ERR", "error"},        {"FTL", "fail"},
            {"F", "fail"},           {"D1", "debug"},
            {"D5", "debug"},         {"dbug", "debug"},
            {"eror", "error"},       {"Information", "info"},
            {"chatty", ""},          {"", ""},
        };
        // The level text doubles as the row's name, so a failure report names the level that went
        // wrong.
        for (const auto &[level, key] : rows)
            QTest::newRow(level) << QString::fromUtf8(level) << QString::fromUtf8(key);
    }

    void normalisesLevels() {
        QFETCH(QString, level);
        QFETCH(QString, key);
        // These are the same keys that describe() prints in parentheses, so a renamed key has to
        // change here and in the tables above.
        QCOMPARE(logview::levelKeyOf(level), key);
    }
};

// The guiless main creates a QCoreApplication only, so the test runs without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_GUILESS_MAIN(TestLogStructured)
#include "tst_log_structured.moc"
