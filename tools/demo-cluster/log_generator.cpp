/*
 * Renders made-up container logs in many formats, along with the time at which each line was
 * written. A line is computed from its index, a seed hashed from the pod and container names, and
 * a base time, so no log text has to be stored. Fixed logs spread a set number of lines over the
 * pod's life and may close with the last words of a dead instance; growing logs gain lines at a
 * jittered interval. Both go through a Writer, which collects text and time marks, and finish()
 * turns the marks into one time per line. selectLines() then cuts the result down to what a
 * request asked for.
 */
#include "log_generator.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The first letter of `level` is read on its own to choose a klog severity, a colour or a status
// code, so it must stay distinct between levels. The JSON and logfmt writers escape double quotes
// in `text` but not backslashes or control characters.
struct Message {
    const char *level; // fits the message: failures are errors, doubts are warnings
    const char *text;
};

// Info-heavy like real services; warnings and errors are the exception. The order spreads the
// levels so that any stretch of lines shows a few of each.
constexpr std::array messages{
    Message{"INFO", "Handled request GET /api/v1/orders in 12ms"},
    Message{"INFO", "Health check passed"},
    Message{"DEBUG", "Resolved payments-svc to 10.96.14.7"},
    Message{"INFO", "Handled request POST /api/v1/orders in 48ms"},
    Message{"WARN", "Slow query detected: SELECT * FROM orders WHERE status = 'open' took 1843ms"},
    Message{"INFO", "User 4821 logged in from 10.1.4.22"},
    Message{"INFO", "Queue depth is 87 messages"},
    Message{"ERROR", "Connection refused by redis:6379"},
    Message{"INFO", "Scheduled job report-daily finished in 4.2s"},
    Message{"DEBUG", "Cache hit ratio 0.93 over the last 60s"},
    Message{"INFO", "Handled request GET /api/v1/items/42 in 7ms"},
    Message{"WARN", "Retrying upstream call to payments-svc (attempt 2/5)"},
    Message{"INFO", "Configuration reloaded from /etc/app/config.yaml"},
    Message{"INFO", "Cache warmed with 1532 entries"},
    Message{"ERROR", "Failed to renew lease: context deadline exceeded"},
    Message{"INFO", "Health check passed"},
    Message{"WARN", "TLS certificate expires in 14 days"},
    Message{"INFO", "Connected to database postgres://db.internal:5432/app"},
    Message{"DEBUG", "Flushed 12 metrics to statsd in 3ms"},
    Message{"WARN", "Deprecated flag --legacy-auth is set"},
    Message{"INFO", "Starting server on :8080"},
};

struct User {
    int id;
    const char *name;
    // Already a JSON array: jsonNestedLine copies it into its output as it stands.
    const char *roles;
};

// The callers step through these four by 3 or by 5; neither shares a factor with 4, so four lines
// in a row name four different users.
constexpr std::array users{
    User{4821, "ada", "[\"admin\",\"ops\"]"},
    User{1907, "grace", "[\"dev\"]"},
    User{77, "linus", "[]"},
    User{3140, "margaret", "[\"dev\",\"oncall\"]"},
};

constexpr std::array paths{"/api/v1/orders", "/api/v1/cart", "/api/v1/items/42", "/healthz",
                           "/api/v1/checkout"};

// Collects the text of one log. mark(i) has to run before the text of entry i is appended, because
// it records the current end of `out` as the start of that entry.
struct Writer {
    QByteArray out;
    // The time of step 0, before jitter.
    QDateTime base;
    qint64 stepMs;
    quint32 seed;
    qint64 jitterMs = 0;     // growing logs: line i falls somewhere in its step [s, s + 1)
    qint64 linesPerStep = 1; // growing logs: the lines written together at each step
    // Where each entry starts in `out`, and when it was written (ns since the epoch).
    QList<std::pair<qsizetype, qint64>> marks;

    [[nodiscard]] QDateTime at(qint64 i) const {
        const qint64 step = i / linesPerStep;
        qint64 offset = stepMs * step;
        // The jitter is a hash of the step and the seed, not a fresh random number, so asking
        // again for the same line gives the same time.
        if (jitterMs > 0)
            offset += qint64((quint32(step) * 2246822519u ^ seed) % quint32(jitterMs));
        return base.addMSecs(offset);
    }
    // The runtime stamps a line a little after the process wrote its own time into it; the
    // lines written together at one step in the order they were written.
    void mark(qint64 i) {
        // Stays below one millisecond, so the marks never run backwards. With 4 lines per step the
        // additions are 0, 249999, 499998 and 749997 ns; a line alone in its step gets a hashed
        // value under 1000000.
        const qint64 subMs = linesPerStep > 1
                                 ? i % linesPerStep * (999999 / linesPerStep)
                                 : qint64((quint32(i) * 2654435761u ^ seed) % 1000000u);
        marks.append({out.size(), at(i).toMSecsSinceEpoch() * 1000000 + subMs});
    }
    // Set: every line uses this level and text (the last words of a crashed instance).
    const Message *fixed = nullptr;

    [[nodiscard]] const Message &pick(int i) const {
        if (fixed)
            return *fixed;
        // A fixed log steps through the messages; a growing one, read line by line as it
        // arrives, draws them so that no cycle shows.
        const quint32 draw =
            jitterMs > 0 ? (quint32(i) * 2654435761u ^ seed) >> 11 : seed + quint32(i) * 8u;
        // With a seed of 0, a fixed log takes messages 0, 8, 16, 3, 11 and so on: 8 shares no
        // factor with the 21 messages, so all of them come up before one repeats. The shift by 11
        // in the other case drops the low bits of the product, which repeat after short periods.
        return messages[draw % messages.size()];
    }
    // pick() depends on nothing but the index and the Writer's settings, so asking for text and
    // level separately still yields a matching pair.
    [[nodiscard]] const char *message(int i) const { return pick(i).text; }
    [[nodiscard]] const char *level(int i) const { return pick(i).level; }

    void isoLine(int i) {
        out.append(at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1()).append(' ');
        out.append(level(i)).append(' ').append(message(i)).append('\n');
    }
    void logfmtLine(int i) {
        out.append("time=\"").append(at(i).toUTC().toString(Qt::ISODate).toLatin1());
        out.append("\" level=").append(QByteArray(level(i)).toLower());
        out.append(" msg=\"")
            .append(QByteArray(message(i)).replace('"', "\\\""))
            .append("\" component=api\n");
    }
    void bracketLine(int i) {
        out.append('[').append(
            at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1());
        out.append("] ").append(level(i)).append(' ').append(message(i)).append('\n');
    }
    void bareLine(int i) {
        out.append(at(i).toUTC().toString(QStringLiteral("HH:mm:ss")).toLatin1()).append(' ');
        out.append(level(i)).append(' ').append(message(i)).append('\n');
    }
    // klog has no debug severity, so DEBUG lines are printed as I. Its times carry six decimals,
    // made here from milliseconds and three literal zeros: 07.123 becomes 07.123000.
    void klogLine(int i) {
        const char severity = level(i)[0] == 'D' ? 'I' : level(i)[0];
        out.append(severity).append(
            at(i).toUTC().toString(QStringLiteral("MMdd HH:mm:ss.zzz000")).toLatin1());
        out.append("       1 controller.go:")
            .append(QByteArray::number(100 + i % 250))
            .append("] ");
        out.append(message(i)).append('\n');
    }
    void jsonLine(int i) {
        out.append("{\"ts\":\"").append(at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1());
        out.append("\",\"level\":\"").append(QByteArray(level(i)).toLower());
        out.append("\",\"msg\":\"").append(QByteArray(message(i)).replace('"', "\\\""));
        out.append("\",\"caller\":\"server/handler.go:")
            .append(QByteArray::number(40 + i % 90))
            .append("\"}\n");
    }
    // Mixes a nested object, an array, numbers and a boolean in one line. The user is chosen
    // independently of the message, so a text that names user 4821 may stand beside another user.
    void jsonNestedLine(int i) {
        const User &user = users[(seed + quint32(i) * 3u) % users.size()];
        out.append("{\"ts\":\"").append(at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1());
        out.append("\",\"level\":\"").append(QByteArray(level(i)).toLower());
        out.append("\",\"msg\":\"").append(QByteArray(message(i)).replace('"', "\\\""));
        out.append("\",\"user\":{\"id\":").append(QByteArray::number(user.id));
        out.append(",\"name\":\"").append(user.name).append("\",\"roles\":").append(user.roles);
        out.append("},\"request_id\":\"").append(QByteArray::number(0x9f1c0000 + i, 16));
        out.append("\",\"latency_ms\":").append(QByteArray::number(3 + (i * 37) % 900));
        out.append('.').append(QByteArray::number(i % 10));
        out.append(",\"cached\":").append(i % 3 == 0 ? "true" : "false").append("}\n");
    }
    void logfmtValuesLine(int i) {
        const User &user = users[(seed + quint32(i) * 5u) % users.size()];
        out.append("time=").append(at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1());
        out.append(" level=").append(QByteArray(level(i)).toLower());
        out.append(" msg=\"").append(QByteArray(message(i)).replace('"', "\\\"")).append('"');
        out.append(" request_id=").append(QByteArray::number(0x5e7a0000 + i, 16));
        out.append(" user=").append(user.name);
        out.append(" path=").append(paths[(seed + quint32(i)) % paths.size()]);
        out.append(" latency=").append(QByteArray::number(3 + (i * 53) % 2000)).append("ms");
        // The status follows the level, so a line with an error message never reports a 200.
        out.append(" status=").append(level(i)[0] == 'E' ? "500" : "200").append('\n');
    }
    // An ISO-stamped service log with a Python traceback now and then.
    void liveLine(int i) {
        if (!fixed && i % 17 == 9) {
            out.append(at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1());
            out.append(" ERROR Unhandled exception while processing event ");
            out.append(QByteArray::number(48000 + i));
            out.append("\nTraceback (most recent call last):\n"
                       "  File \"/app/ticker/consumer.py\", line 88, in handle\n"
                       "    payload = decode(message.body)\n"
                       "  File \"/app/ticker/codec.py\", line 31, in decode\n"
                       "    return json.loads(raw)\n"
                       "json.decoder.JSONDecodeError: Expecting value: line 1 column 1 (char 0)\n");
            return;
        }
        isoLine(i);
    }
    // A CI job's output as a terminal would get it: a logger that styles its time, level and
    // fields, and a test runner's coloured PASS/FAIL badges, with the other sequences such tools
    // write (progress lines redrawn in place, a window title, file links).
    void ansiLine(int i) {
        static constexpr std::array suites{"orders/checkout", "orders/refund", "cart/totals",
                                           "items/search",    "auth/session",  "payments/retry"};
        const char *suite = suites[(seed + quint32(i)) % suites.size()];
        const QByteArray time = at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1();
        const auto logger = [&](const char *level, const char *style, const char *text) {
            out.append("\x1b[2m").append(time).append("\x1b[0m ");
            out.append(style).append(level).append("\x1b[0m \x1b[1m").append(text);
            out.append("\x1b[0m \x1b[36mjob\x1b[0m=\x1b[35m")
                .append(QByteArray::number(4821 + i / 12));
            out.append("\x1b[0m\n");
        };
        // The last words go through the logger alone, since the test runner's lines have no place
        // for a given message.
        if (fixed) {
            const char level0 = fixed->level[0];
            logger(fixed->level,
                   level0 == 'E'   ? "\x1b[1;31m"
                   : level0 == 'W' ? "\x1b[33m"
                                   : "\x1b[32m",
                   fixed->text);
            return;
        }
        // Twelve entries make one test run, from its start at 0 to the totals at 11. Entry 5 spans
        // five text lines.
        switch (i % 12) {
        case 0:
            // Sets the window title and ends with BEL; a terminal shows none of this in the line
            // itself.
            out.append("\x1b]0;ci: npm test\x07");
            logger("INFO", "\x1b[32m", "Starting test run");
            break;
        case 1:
        case 4:
        case 8:
            out.append(" \x1b[30;42;1m PASS \x1b[0m \x1b[2mtests/\x1b[22m\x1b[1m").append(suite);
            out.append(".test.ts\x1b[0m \x1b[2m(").append(QByteArray::number(8 + (i * 37) % 900));
            out.append(" ms)\x1b[0m\n");
            break;
        case 2:
            out.append("\x1b[2K\x1b[1G\x1b[7m RUNS \x1b[27m ").append(suite).append(".test.ts ");
            out.append("\x1b[38;5;244m[").append(QByteArray(1 + i % 20, '#'));
            out.append(QByteArray(20 - (1 + i % 20), '.')).append("]\x1b[39m\n");
            break;
        case 3:
            logger("DEBUG", "\x1b[2;37m", "Fixtures loaded from tests/fixtures/orders.json");
            break;
        case 5:
            out.append(" \x1b[97;41;1m FAIL \x1b[0m \x1b[2mtests/\x1b[22m\x1b[1m").append(suite);
            out.append(".test.ts\x1b[0m\n");
            out.append("   \x1b[31m\xE2\x97\x8F ")
                .append(suite)
                .append(" \xE2\x80\xBA rejects an expired card\x1b[39m\n");
            out.append("     Expected: \x1b[32m\"declined\"\x1b[39m\n");
            out.append("     Received: \x1b[31m\"approved\"\x1b[39m\n");
            // Opens a hyperlink to the file; the same sequence with an empty target, after the
            // link text, closes it.
            out.append("     at \x1b]8;;file:///app/tests/")
                .append(suite)
                .append(".test.ts\x1b\\\x1b[36mtests/");
            out.append(suite).append(".test.ts:42:17\x1b[39m\x1b]8;;\x1b\\\n");
            break;
        case 6:
            logger("WARN", "\x1b[33m", "Slow test: a retry took 1843ms");
            break;
        case 7:
            out.append("\x1b[38;5;208m\xE2\x9A\xA0 snapshot obsolete\x1b[0m \x1b[3m");
            out.append(suite).append(
                ".test.ts.snap\x1b[23m \x1b[4mrun with -u to remove it\x1b[24m\n");
            break;
        case 9:
            logger("ERROR", "\x1b[1;31m",
                   "Connection refused by postgres://db.test:5432 (retrying)");
            break;
        case 10:
            // Gives one 24-bit colour with semicolons and the other with colons and an empty
            // colour space field, as both spellings are in use.
            out.append(
                "\x1b[38;2;255;105;180mcoverage\x1b[39m \x1b[38:2::86:212:221mstatements\x1b[39m ");
            out.append(QByteArray::number(80 + i % 17))
                .append(".")
                .append(QByteArray::number(i % 10));
            // The three spaces are visible through their background colours and form a small bar.
            out.append("% \x1b[48;5;22m \x1b[48;5;28m \x1b[48;5;34m \x1b[49m\n");
            break;
        default:
            out.append("\x1b[1mTests:\x1b[22m \x1b[1;31m1 failed\x1b[0m, \x1b[1;32m");
            out.append(QByteArray::number(40 + i % 9)).append(" passed\x1b[0m, ");
            out.append(QByteArray::number(41 + i % 9)).append(" total\n");
            break;
        }
    }
    void javaLine(int i) {
        if (!fixed && i % 25 == 12) {
            out.append(
                at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
            out.append(
                " ERROR [http-nio-8080-exec-3] c.e.orders.OrderController : Request failed\n"
                "java.lang.IllegalStateException: Order 7781 is already closed\n"
                "\tat com.example.orders.OrderService.close(OrderService.java:214)\n"
                "\tat com.example.orders.OrderController.closeOrder(OrderController.java:88)\n"
                "\tat "
                "java.base/"
                "jdk.internal.reflect.DirectMethodHandleAccessor.invoke(DirectMethodHandleAccessor."
                "java:103)\n"
                "Caused by: java.sql.SQLException: Connection is not available, request timed out "
                "after 30000ms\n"
                "\tat "
                "com.zaxxer.hikari.pool.HikariPool.createTimeoutException(HikariPool.java:696)\n"
                "\t... 42 more\n");
            return;
        }
        out.append(at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
        // Spring Boot pads the level to five characters.
        out.append(' ')
            .append(QByteArray(level(i)).rightJustified(5))
            .append(" 1 --- [main] "
                    "c.e.orders.Application : ");
        out.append(message(i)).append('\n');
    }
    void accessLine(int i) {
        static constexpr std::array paths{"/",      "/api/items",     "/api/items/42",
                                          "/login", "/static/app.js", "/healthz"};
        // Stepping by 5 through eight entries visits each of them once in eight lines, so half of
        // the requests answer 200.
        static constexpr std::array codes{200, 200, 200, 304, 201, 404, 500, 200};
        out.append("10.0.")
            .append(QByteArray::number(i % 7))
            .append('.')
            .append(QByteArray::number(10 + i % 200));
        out.append(" - - [");
        // The C locale keeps the month names English on any machine. The offset is literal text,
        // which is right because the time was converted to UTC.
        out.append(QLocale::c()
                       .toString(at(i).toUTC(), QStringLiteral("dd/MMM/yyyy:HH:mm:ss +0000"))
                       .toLatin1());
        out.append("] \"GET ").append(paths[(seed + i) % paths.size()]).append(" HTTP/1.1\" ");
        out.append(QByteArray::number(codes[(seed + i * 5) % codes.size()])).append(' ');
        out.append(QByteArray::number(200 + (i * 37) % 5000))
            .append(" \"-\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n");
    }
    // Changes the format with each line, in a cycle of nine, to give a reader of the log no single
    // pattern to rely on.
    void mixedLine(int i) {
        switch (i % 9) {
        case 0:
            isoLine(i);
            break;
        case 1:
            logfmtLine(i);
            break;
        case 2:
            // Still an entry of its own: writeLine has marked it, so the empty line has a time
            // too.
            out.append('\n');
            break; // empty line
        case 3:
            bracketLine(i);
            break;
        case 4:
            klogLine(i);
            break;
        case 5:
            jsonLine(i);
            break;
        case 6:
            // The payload is 60 times 20 characters, which makes a line of more than 1200.
            out.append(at(i).toUTC().toString(Qt::ISODate).toLatin1()).append(" INFO payload=");
            for (int k = 0; k < 60; ++k)
                out.append("abcdefghij0123456789");
            out.append('\n');
            break;
        case 7:
            bareLine(i);
            break;
        default:
            out.append("plain text without a level or a timestamp, line ")
                .append(QByteArray::number(i))
                .append('\n');
        }
    }
};

} // namespace

namespace {

// `lines` matters to InvalidUtf8 alone, which uses it to place its broken line; the other formats
// ignore it, and callers without a fixed length pass 0.
void writeLine(Writer &w, LogFormat format, int i, int lines) {
    w.mark(i);
    switch (format) {
    case LogFormat::IsoLevels:
        w.isoLine(i);
        break;
    case LogFormat::Logfmt:
        w.logfmtLine(i);
        break;
    case LogFormat::Bracketed:
        w.bracketLine(i);
        break;
    case LogFormat::BareTime:
        w.bareLine(i);
        break;
    case LogFormat::Klog:
        w.klogLine(i);
        break;
    case LogFormat::JsonLines:
        w.jsonLine(i);
        break;
    case LogFormat::JavaStack:
        w.javaLine(i);
        break;
    case LogFormat::AccessLog:
        w.accessLine(i);
        break;
    case LogFormat::Mixed:
        w.mixedLine(i);
        break;
    case LogFormat::InvalidUtf8:
        if (i == lines / 2)
            w.out.append("WARN upstream sent a broken byte here -> \xff <- and the line goes on\n");
        else
            w.isoLine(i);
        break;
    case LogFormat::JsonNested:
        w.jsonNestedLine(i);
        break;
    case LogFormat::LogfmtValues:
        w.logfmtValuesLine(i);
        break;
    case LogFormat::Live:
        w.liveLine(i);
        break;
    case LogFormat::AnsiColours:
        w.ansiLine(i);
        break;
    case LogFormat::Empty:
        // The entry was marked but adds no text, so finish() finds no line to give a time to.
        break;
    }
}

// The last lines an instance prints before it dies, in its own format. An OOM-killed process
// gets SIGKILL and says nothing about it: its log just stops after the memory warnings.
constexpr Message oomLast[] = {
    {"WARN", "Memory usage at 91% of the 256Mi limit, 41822 jobs buffered"},
    {"WARN", "Memory usage at 99% of the 256Mi limit, 50113 jobs buffered"},
};
constexpr Message errorLast[] = {
    {"ERROR", "Connection refused by postgres://db.internal:5432/app (attempt 5/5)"},
    {"ERROR", "Unrecoverable error: database unavailable, shutting down"},
};

// Adds nothing after an exit with code 0, unless the reason is OOMKilled, which counts whatever
// the code. `from` continues the numbering of the regular lines, so the times run on from them.
void writeEnding(Writer &w, LogFormat format, const Termination &end, int from) {
    if (end.reason != QLatin1String("OOMKilled") && end.exitCode == 0)
        return;
    // These formats would not show a given level and message: an access line has no room for them,
    // and a mixed line may be empty or plain text, depending on its index.
    if (format == LogFormat::AccessLog || format == LogFormat::Mixed ||
        format == LogFormat::InvalidUtf8 || format == LogFormat::Empty)
        format = LogFormat::IsoLevels; // the process's own messages, not its access log
    const bool oom = end.reason == QLatin1String("OOMKilled");
    int i = from;
    for (const Message &m : oom ? oomLast : errorLast) {
        // While this is set, pick() returns this message for any index, and the stack traces that
        // depend on the index are held back.
        w.fixed = &m;
        writeLine(w, format, i++, 0);
    }
    w.fixed = nullptr;
    if (oom)
        return;
    // For formats other than the two below no text follows, and since no line starts at this mark
    // it has no effect.
    w.mark(i);
    if (format == LogFormat::JavaStack) {
        w.out.append(
            w.at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
        w.out.append(" ERROR 1 --- [main] o.s.boot.SpringApplication : Application run failed\n"
                     "java.net.ConnectException: Connection refused\n"
                     "\tat java.base/sun.nio.ch.Net.pollConnect(Native Method)\n"
                     "\tat org.postgresql.core.PGStream.<init>(PGStream.java:98)\n"
                     "\tat com.example.orders.Application.main(Application.java:31)\n");
    } else if (format == LogFormat::Klog) {
        // Fatal is a severity that no Message has, so klogLine cannot produce this line and it is
        // put together here.
        w.out.append('F').append(
            w.at(i).toUTC().toString(QStringLiteral("MMdd HH:mm:ss.zzz000")).toLatin1());
        w.out.append("       1 server.go:97] unable to start: database unavailable\n");
    }
}

// When each line of the text was written: the time of the entry it belongs to.
ContainerLog finish(Writer &w) {
    // Takes the text out of the Writer, which is not to be written to afterwards.
    ContainerLog log;
    log.text = std::move(w.out);
    qsizetype mark = 0;
    for (qsizetype start = 0; start < log.text.size();) {
        // Moves on to the last mark at or before this line. If entries start at bytes 0 and 50 and
        // the second is a traceback, its lines at 50, 90 and 130 all take the second time. Lines
        // and marks both go forward, so one pass is enough.
        while (mark + 1 < w.marks.size() && w.marks[mark + 1].first <= start)
            ++mark;
        // Exactly one time is added per line of text; selectLines() relies on the two staying in
        // step.
        log.lineNanos.append(w.marks.isEmpty() ? 0 : w.marks[mark].second);
        const qsizetype end = log.text.indexOf('\n', start);
        start = end < 0 ? log.text.size() : end + 1;
    }
    return log;
}

// Growing logs start when their container's current instance did.
QDateTime growingBase(const PodRecord &pod, const ContainerRecord &container) {
    return container.startedAt.isValid() ? container.startedAt : pod.created.addSecs(5);
}

// The one place that sets up a growing log, so that counting its lines, timing them and rendering
// them agree.
Writer growingWriter(const PodRecord &pod, const ContainerRecord &container) {
    Writer w;
    w.seed = quint32(qHash(pod.name + container.name));
    w.base = growingBase(pod, container);
    w.stepMs = pod.lineIntervalMs;
    // Jitter below three quarters of the interval keeps the steps in order: at 1000 ms, one step
    // comes at 749 at the latest and the next at 1000 at the earliest. growingLineCount depends on
    // this.
    w.jitterMs = pod.lineIntervalMs * 3 / 4;
    // Writer divides by this value, so it must be at least 1.
    w.linesPerStep = std::max<qint64>(1, pod.linesPerStep);
    return w;
}

} // namespace

// The previous instance of a growing log is rendered as a fixed log, because its run is over and
// gains no more lines.
ContainerLog renderLog(const PodRecord &pod, const ContainerRecord &container, const QDateTime &now,
                       bool previous) {
    if (pod.lineIntervalMs > 0 && !previous)
        return renderGrowingLines(pod, container, 0, growingLineCount(pod, container, now));

    // How this instance ended, if it did: a crash-looping container's current instance is the
    // one that died last; the previous one died the same way before it.
    std::optional<Termination> end;
    // The order matters: a container in CrashLoopBackOff is described by its last termination
    // before its other fields are looked at. Without a recorded termination, a plain error with
    // exit code 1 is assumed.
    if (previous || container.waitingReason == QLatin1String("CrashLoopBackOff"))
        end = container.lastTerminated.value_or(Termination{QStringLiteral("Error"), 1});
    else if (container.terminated)
        end = container.terminated;
    else if (pod.phase == QLatin1String("Failed"))
        end = Termination{QStringLiteral("Error"), 1};

    Writer w;
    w.seed = quint32(qHash(pod.name + container.name));
    w.base = pod.created;
    int lines = pod.logLines;
    QDateTime until = now;
    // The restart count alters the seed, so the previous run shows other messages. A log of 200
    // lines becomes 40, one of 30 becomes 12, and they end halfway through the pod's life.
    if (previous) {
        // Its own run: other lines, fewer of them, over the first part of the pod's life.
        w.seed ^= quint32(container.restartCount) * 2654435761u;
        lines = std::max(12, lines / 5);
        until = pod.created.addMSecs(pod.created.msecsTo(now) / 2);
    }
    // Three places are set aside for the ending, so it falls within the planned time span. An OOM
    // ending fills two of them. With fewer than three lines asked for, there are no regular lines
    // but the ending is still written.
    const int endingLines = end ? 3 : 0;
    const int regular = std::max(0, lines - endingLines);
    // 200 lines over one hour lie 18000 ms apart. The lower bound of 1 keeps the times rising for
    // a pod that is very new or has a creation time in the future, and zero lines must not be
    // divided by.
    w.stepMs = lines > 0 ? std::max<qint64>(1, pod.created.msecsTo(until) / lines) : 1;
    w.out.reserve(lines * 110);
    for (int i = 0; i < regular; ++i)
        writeLine(w, pod.logFormat, i, lines);
    // Without this check writeEnding would switch an Empty log to IsoLevels and give it text.
    if (end && pod.logFormat != LogFormat::Empty)
        writeEnding(w, pod.logFormat, *end, regular);
    return finish(w);
}

// Counts the lines due by `now` without rendering them; 0 for a log that does not grow or has not
// started.
qint64 growingLineCount(const PodRecord &pod, const ContainerRecord &container,
                        const QDateTime &now) {
    if (pod.lineIntervalMs <= 0)
        return 0;
    const Writer w = growingWriter(pod, container);
    const qint64 elapsed = w.base.msecsTo(now);
    if (elapsed < 0)
        return 0;
    // Step s falls in [s, s + 1) intervals, so only the last step needs a look.
    const qint64 steps = elapsed / pod.lineIntervalMs;
    // At 2500 ms with an interval of 1000, steps 0 and 1 are certainly past. Step 2 falls between
    // 2000 and 2749, so its first line's time decides between 2 and 3 steps. The result is a
    // multiple of linesPerStep, as a step's lines appear together.
    return (w.at(steps * w.linesPerStep) <= now ? steps + 1 : steps) * w.linesPerStep;
}

QDateTime growingLineTime(const PodRecord &pod, const ContainerRecord &container, qint64 index) {
    return growingWriter(pod, container).at(index);
}

// Covers `from` up to but not including `to`. Rendering 0 to 50 and then 50 to 80 yields the same
// text as 0 to 80, so a log can be continued from any index.
ContainerLog renderGrowingLines(const PodRecord &pod, const ContainerRecord &container, qint64 from,
                                qint64 to) {
    Writer w = growingWriter(pod, container);
    w.out.reserve(qsizetype(std::max<qint64>(0, to - from)) * 140);
    for (qint64 i = from; i < to; ++i)
        writeLine(w, pod.logFormat, int(i), 0);
    return finish(w);
}

// Values beyond the range of 64-bit nanoseconds are held at its edge instead of overflowing; the
// upper one lies in the year 2262.
qint64 nanosFromMSecs(qint64 msecs) {
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000000;
    return std::clamp(msecs, -limit, limit) * 1000000;
}

// A span too large to compute becomes the farthest past for positive seconds, which lets every
// line through, and the farthest future for negative ones, which lets none through.
qint64 nanosSecondsBefore(const QDateTime &now, qint64 seconds) {
    qint64 span = 0;
    qint64 since = 0;
    if (__builtin_mul_overflow(seconds, qint64(1000000000), &span) ||
        __builtin_sub_overflow(nanosFromMSecs(now.toMSecsSinceEpoch()), span, &since))
        return seconds > 0 ? std::numeric_limits<qint64>::min()
                           : std::numeric_limits<qint64>::max();
    return since;
}

// Trailing zeros of the fraction are dropped: 1500000000 gives 1970-01-01T00:00:01.5Z, and a whole
// second has no point at all. Expects a time from 1970 on, as a negative remainder would put a
// minus sign in the fraction.
QByteArray rfc3339Nano(qint64 nanos) {
    const qint64 ms = nanos / 1000000;
    QByteArray out = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                         .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                         .toLatin1();
    QByteArray fraction = QByteArray::number(nanos % 1000000000).rightJustified(9, '0');
    while (fraction.endsWith('0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        out.append('.').append(fraction);
    return out.append('Z');
}

QByteArray selectLines(const ContainerLog &log, const LogSelection &selection) {
    qsizetype first = 0; // index of the first line served
    const qsizetype count = log.lineNanos.size();
    // Stopping at the first line that is late enough is sufficient, because the times never
    // decrease.
    if (selection.sinceNanos) {
        while (first < count && log.lineNanos[first] < *selection.sinceNanos)
            ++first;
    }
    if (selection.tailLines >= 0)
        first = std::max(first, count - qsizetype(std::min<qint64>(selection.tailLines, count)));
    // Byte offset of line `first`.
    qsizetype offset = 0;
    // Splits at newlines just as finish() did, so line numbers here match the indexes of
    // lineNanos.
    for (qsizetype line = 0; line < first && offset < log.text.size(); ++line) {
        const qsizetype end = log.text.indexOf('\n', offset);
        offset = end < 0 ? log.text.size() : end + 1;
    }
    if (!selection.timestamps)
        return log.text.mid(offset);
    QByteArray out;
    // A stamp takes at most 30 characters and its space one more, so 32 per line avoids growing
    // the buffer.
    out.reserve((log.text.size() - offset) + (count - first) * 32);
    for (qsizetype line = first; line < count; ++line) {
        const qsizetype end = log.text.indexOf('\n', offset);
        const qsizetype next = end < 0 ? log.text.size() : end + 1;
        out.append(rfc3339Nano(log.lineNanos[line])).append(' ');
        // The piece includes its newline. Every text line gets a stamp, the inner lines of a stack
        // trace too, with the time of their entry.
        out.append(QByteArrayView(log.text).sliced(offset, next - offset));
        offset = next;
    }
    return out;
}
