// The log viewer's filter, highlighter and the lines drawn from its runs (with find's
// backgrounds): tables of inputs and the exact output.
#include "logs/log_filter.h"
#include "logs/log_lines_model.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>

using logview::HighlightRun;

// QTest keeps column values in QVariant, so the run list has to be a metatype before
// highlightedRuns_data() can store it and QFETCH can read it back.
Q_DECLARE_METATYPE(QList<HighlightRun>)
Q_DECLARE_METATYPE(QList<logview::TextRange>)

namespace {

// An empty colour together with no bold marks text that is neither a stamp nor a level word;
// linesFromRuns() relies on the empty colour to tell such runs apart.
HighlightRun plain(const QString &text) {
    return {text, QString(), false};
}
// Every coloured run is bold as well. The colour is compared as text, so its letter case matters.
HighlightRun styled(const QString &text, const char *color) {
    return {text, QLatin1StringView(color), true};
}
HighlightRun ts(const QString &text) {
    return styled(text, "#39C5CF");
}
// A line break is a plain run of its own and is not joined to the text beside it, so expected
// lists have to spell it out.
HighlightRun br() {
    return plain(QStringLiteral("\n"));
}

// Upper-case hex, because linesFromRuns() upper-cases the colour it reads from the document before
// comparing it with the run's.
constexpr auto kRed = "#F85149";
constexpr auto kAmber = "#D29922";
constexpr auto kGreen = "#3FB950";
constexpr auto kGrey = "#B1BAC4";

// The order counts: levelsTable() compares it with the table's order, and declaredLevelDecides()
// uses each index as a bit number.
const QStringList kAll{"info", "debug", "error", "fail", "warning"};
// Three levels, one too few for lines that merely look like records to be kept.
const QStringList kStart{"debug", "error", "fail"};
// With exactly four levels on, a line that starts like a record is kept even without a word of a
// ticked level.
const QStringList kAllButInfo{"debug", "error", "fail", "warning"};

// Makes runs readable in a failure message: a red bold run prints as ERROR{#F85149*}, a plain one
// as its bare text, and a line break as a visible \n. Text that itself holds braces or bars could
// make two different lists print alike, so a match here does not prove the lists equal.
QString describe(const QList<HighlightRun> &runs) {
    QStringList parts;
    for (const HighlightRun &r : runs) {
        QString text = r.text;
        text.replace(u'\n', QStringLiteral("\\n"));
        parts << (r.color.isEmpty() && !r.bold
                      ? text
                      : QStringLiteral("%1{%2%3}").arg(text, r.color, r.bold ? "*" : ""));
    }
    return parts.join(QStringLiteral(" | "));
}

// The highlighting rules written the straightforward way, with regular expressions; the
// scanner under test must agree with it on any line. Word boundaries are spelt out as ASCII
// lookarounds.
QList<HighlightRun> referenceRuns(const QString &text) {
    // All four forms are anchored at the line's start. The fraction needs a digit after its dot
    // and the offset needs a colon; where one is malformed, the stamp ends before it instead of
    // failing. "2024-01-15T10:30:45.5+0200" gives a stamp up to ".5" and leaves "+0200" to the
    // rest.
    static const QList<QRegularExpression> stamps{
        QRegularExpression(
            "^\\d{4}-\\d{2}-\\d{2}[T\\s]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})?"),
        QRegularExpression("^\\[\\d{4}-\\d{2}-\\d{2}\\s+\\d{2}:\\d{2}:\\d{2}\\]"),
        QRegularExpression("^\\d{2}:\\d{2}:\\d{2}"),
        QRegularExpression("^time=\"[^\"]+\""),
    };
    const auto word = [](const char *alternatives) {
        return QRegularExpression(
            QStringLiteral("(?<![A-Za-z0-9_])(%1)(?![A-Za-z0-9_])").arg(alternatives),
            QRegularExpression::CaseInsensitiveOption);
    };
    // A hit is a whole word and no word stands in two patterns, so hits from different patterns
    // cannot overlap.
    static const QList<QPair<QRegularExpression, QString>> levels{
        {word("ERROR|ERR|ERRO"), kRed},      {word("FATAL|CRIT|CRITICAL"), kRed},
        {word("WARN|WARNING"), kAmber},      {word("INFO"), kGreen},
        {word("DEBUG|TRACE"), kGrey},        {word("FAIL|FAILED|FAILURE"), kRed},
        {word("SUCCESS|SUCCEEDED"), kGreen},
    };
    QList<HighlightRun> runs;
    // Splitting keeps empty pieces: a text ending in a newline has an empty last line, and an
    // empty text is one empty line.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // An empty line gives one break even when it is the last line, on top of the break that
        // ended the line before. So "a\n\nb\n" becomes a, break, break, b, break, break.
        if (line.isEmpty()) {
            runs << br();
            continue;
        }
        // Level words are looked for only behind the stamp. That keeps words inside time="..."
        // from being hit, and it lets "10:30:45ERROR" hit: searched in the whole line, the digit
        // before the E would break the word boundary.
        QString rest = line;
        for (const QRegularExpression &re : stamps) {
            const QRegularExpressionMatch m = re.match(line);
            if (m.hasMatch()) {
                runs << ts(m.captured(0));
                rest = line.mid(m.capturedLength(0));
                // A line has one stamp at most: the first form that matches wins, and a second
                // time further on stays ordinary text.
                break;
            }
        }
        // The start counts from the beginning of the rest, not of the line.
        struct Hit {
            qsizetype start;
            QString text;
            QString color;
        };
        QList<Hit> hits;
        // This collects hits pattern by pattern, so for "INFO then ERROR" the red hit is listed
        // before the green one.
        for (const auto &[re, color] : levels) {
            auto it = re.globalMatch(rest);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                hits.append({m.capturedStart(0), m.captured(0), color});
            }
        }
        // The loop below walks the rest from left to right and needs the hits in text order. No
        // two share a start, so an unstable sort gives one possible result.
        std::sort(hits.begin(), hits.end(),
                  [](const Hit &a, const Hit &b) { return a.start < b.start; });
        // The first character of the rest not yet put into a run. For " INFO x" the hit starts at
        // 1: the blank goes out plain, then INFO, the cursor moves to 5, and " x" follows as the
        // tail.
        qsizetype cursor = 0;
        for (const Hit &h : hits) {
            // Without this check a hit at the very start of the rest would put an empty plain run
            // before it.
            if (h.start > cursor)
                runs << plain(rest.mid(cursor, h.start - cursor));
            runs << HighlightRun{h.text, h.color, true};
            cursor = h.start + h.text.size();
        }
        if (cursor < rest.size())
            runs << plain(rest.mid(cursor));
        // The break belongs between two lines, so the last line gets none.
        if (i + 1 < lines.size())
            runs << br();
    }
    return runs;
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. Those name pairs must stay in step when
// a test is renamed.
class TestLogFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the order, the labels and the chip colours. The chip of info has the stamps' colour,
    // not the green that the highlighter gives the word INFO.
    void levelsTable() {
        const QList<logview::LogLevel> &levels = logview::logLevels();
        QStringList keys, labels, colors;
        for (const logview::LogLevel &l : levels) {
            keys << l.key;
            labels << l.label;
            colors << l.chipColor;
        }
        QCOMPARE(keys, kAll);
        QCOMPARE(labels, (QStringList{"INFO", "DEBUG", "ERROR", "FAIL", "WARNING"}));
        QCOMPARE(colors, (QStringList{"#39C5CF", "#B1BAC4", "#F85149", "#F85149", "#D29922"}));
    }

    // The filter looks for a level's words anywhere in the line, in any letter case, unlike the
    // highlighter, which wants whole words. That is why "infomercial" counts for info and
    // "failover" for fail, while "infinite" does not contain "info" at all.
    void lineHasLevel_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("expected");
        QTest::newRow("information counts for info") << "Some INFORMATION here"
                                                     << "info" << true;
        QTest::newRow("no info") << "infinite loop"
                                 << "info" << false;
        QTest::newRow("infomercial") << "infomercial"
                                     << "info" << true;
        QTest::newRow("trace is debug") << "StackTrace follows"
                                        << "debug" << true;
        QTest::newRow("errors") << "3 errors"
                                << "error" << true;
        QTest::newRow("exception") << "NullPointerEXCEPTION"
                                   << "error" << true;
        QTest::newRow("fatal is fail") << "Fatal: out of memory"
                                       << "fail" << true;
        QTest::newRow("failover") << "failover done"
                                  << "fail" << true;
        QTest::newRow("warn") << "[Warn] disk"
                              << "warning" << true;
        QTest::newRow("no word") << "all good"
                                 << "error" << false;
        QTest::newRow("dotless i is not i") << "\u0131nfo"
                                            << "info" << false;
        // A key outside the table matches nothing, even when the line holds a level word.
        QTest::newRow("unknown key") << "error"
                                     << "bogus" << false;
    }
    void lineHasLevel() {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(bool, expected);
        QCOMPARE(logview::lineHasLevel(line, key), expected);
    }

    void filteredLogs_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QString>("expected");

        // Has words for all five levels in different spellings, plus an empty line and a line
        // without a level word, which only the full selection keeps.
        const QString mixed = "INFO started\n"
                              "ERROR boom\n"
                              "\n"
                              "request FAILED\n"
                              "plain line\n"
                              "fatal: disk\n"
                              "java.lang.Exception: x\n"
                              "3 errors seen\n"
                              "failover ok\n"
                              "WARN slow\n"
                              "debug: tick";

        QTest::newRow("empty source") << "" << kStart << false << "No logs available";
        // Both conditions for a message hold here; the one about the empty source comes first.
        QTest::newRow("empty source before no levels")
            << "" << QStringList{} << false << "No logs available";
        QTest::newRow("no levels") << mixed << QStringList{} << false << "No log levels selected";
        // The INFO and WARN lines go because their levels are off, the empty and the plain line
        // because they name no level.
        QTest::newRow("starting selection")
            << mixed << kStart << false
            << "ERROR boom\nrequest FAILED\nfatal: disk\njava.lang.Exception: x\n"
               "3 errors seen\nfailover ok\ndebug: tick";
        QTest::newRow("starting selection, newest first")
            << mixed << kStart << true
            << "debug: tick\nfailover ok\n3 errors seen\njava.lang.Exception: x\n"
               "fatal: disk\nrequest FAILED\nERROR boom";
        // With every level on nothing is tested line by line: empty lines and lines without a
        // level word stay as well.
        QTest::newRow("all five: unchanged") << mixed << kAll << false << mixed;
        // The newline at the end makes an empty fifth piece. Reversed, that piece comes first,
        // which is why the expected text starts with a newline and has none at its end.
        QTest::newRow("all five, newest first: every piece reversed")
            << "a\n\nb\nplain\n"
            << kAll << true << "\nplain\nb\n\na";
        // The selection works as a set; the order in which levels were ticked changes nothing.
        QTest::newRow("all five in another order")
            << "x\n\ny" << QStringList{"warning", "fail", "error", "debug", "info"} << false
            << "x\n\ny";
        QTest::newRow("only warning") << mixed << QStringList{"warning"} << false << "WARN slow";
        // A failed fetch's text is filtered like any log, so it disappears when its level is off.
        QTest::newRow("only info, error text")
            << "Error: pods \"x\" not found" << QStringList{"info"} << false
            << "No matching log entries found";
        QTest::newRow("error text with error level")
            << "Error: boom" << kStart << false << "Error: boom";
        QTest::newRow("nothing retained")
            << "plain\nline" << kStart << false << "No matching log entries found";
        // Being kept for its look takes a record's beginning, which an empty line does not have.
        QTest::newRow("empty lines only, four levels")
            << "\n\n"
            << kAllButInfo << false << "No matching log entries found";

        // Lines that differ in how they begin. A full date, a lower-case time= and a bracketed
        // number look like records; a bracketed letter, an upper-case TIME=, a leading blank and a
        // one-digit month do not.
        const QString records = "2024-01-02 INFO dated\n"
                                "INFO undated\n"
                                "level=info msg=x\n"
                                "time=now msg=y\n"
                                "[1] numbered\n"
                                "[a] lettered\n"
                                "TIME=upper\n"
                                " 2024-01-02 indented\n"
                                "\n"
                                "2024-1-02 short date";
        // "level=info" declares the unticked level: its level decides, not the look of a record.
        QTest::newRow("four levels keep record lines")
            << records << kAllButInfo << false
            << "2024-01-02 INFO dated\ntime=now msg=y\n[1] numbered";
        // None of these lines has a word for debug, error or fail, and with three levels their
        // look no longer saves them.
        QTest::newRow("three levels drop record lines")
            << records << kStart << false << "No matching log entries found";
        // A bare ERROR behind a date is not a declared level, so the dated line is kept for its
        // look although error is off. The undated line has nothing else to keep it.
        QTest::newRow("four levels without error keep a dated error line")
            << "2024-05-06T07:08:09Z ERROR x\nERROR undated"
            << QStringList{"info", "debug", "fail", "warning"} << false
            << "2024-05-06T07:08:09Z ERROR x";
        QTest::newRow("four levels, newest first")
            << "[2] b\nplain\n[1] a" << kAllButInfo << true << "[1] a\n[2] b";
    }
    // A record that declares a level belongs to that level alone under every selection of the
    // chips: four on included, where lines that start like records are kept for their look.
    void declaredLevelDecides_data() {
        // Some messages hold words of another level on purpose, such as "error budget low" at warn
        // and "Exception" in a record with no level field. They fail the test if the filter goes
        // by words where the record's own fields decide.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::newRow("go-kit logfmt") << "level=info ts=2024-11-12T05:13:36Z msg=\"all fine\""
                                       << "info";
        QTest::newRow("logrus text") << "time=\"2024-11-12T05:13:36Z\" level=debug msg=\"tick\""
                                     << "debug";
        // The shortened spelling "eror" has to be read as error.
        QTest::newRow("Grafana") << "t=2024-11-12T14:13:36+0900 lvl=eror msg=\"lookup failed\""
                                 << "error";
        QTest::newRow("logfmt, @timestamp")
            << "@timestamp=\"2024-11-12T05:13:36Z\" level=warn msg=\"error budget low\""
            << "warning";
        QTest::newRow("bunyan")
            << R"({"level":30,"msg":"retrying after error","time":"2024-11-12T05:13:36Z"})"
            << "info";
        QTest::newRow("Serilog, default level")
            << R"({"@t":"2024-11-12T05:13:36Z","@mt":"Exception in {Job}","Job":"sync"})"
            << "info";
        QTest::newRow("MongoDB") << R"({"t":{"$date":"2024-11-12T05:13:36Z"},"s":"F","msg":"m"})"
                                 << "fail";
    }

    void declaredLevelDecides() {
        QFETCH(QString, line);
        QFETCH(QString, key);
        // Each number from 1 to 31 is one selection, bit i standing for kAll[i]: 5 is info and
        // error. Zero is left out, since an empty selection only gives a message.
        for (int bits = 1; bits < 1 << kAll.size(); ++bits) {
            QStringList levels;
            for (int i = 0; i < kAll.size(); ++i) {
                if (bits & (1 << i))
                    levels << kAll[i];
            }
            // The source is a single line, so the result is either that line unchanged or the
            // message that nothing matched.
            const bool kept = logview::filteredLogs(line, levels, false) == line;
            QVERIFY2(kept == levels.contains(key), qPrintable(levels.join(u',')));
        }
    }

    void filteredLogs() {
        QFETCH(QString, source);
        QFETCH(QStringList, levels);
        QFETCH(bool, newestFirst);
        QFETCH(QString, expected);
        QCOMPARE(logview::filteredLogs(source, levels, newestFirst), expected);
        // The same made in pieces, with its lines: whole, and cut into pieces of a few
        // characters (on the thread pool), so that pieces end inside and at empty lines.
        for (const qsizetype piece :
             {qsizetype(1), qsizetype(3), qsizetype(8), logview::kFilterPieceCharacters}) {
            // The size of the pieces must not show in the result. The lines have to equal the
            // split of the expected text for the messages too, where the list holds that one
            // message.
            const logview::FilteredLines made =
                logview::filteredLines(source, levels, newestFirst, 0, true, piece);
            QCOMPARE(made.text, expected);
            QCOMPARE(made.lines, expected.split(u'\n'));
            // Leaving the line list out must not change the text.
            QCOMPARE(logview::filteredLines(source, levels, newestFirst, 0, false, piece).text,
                     expected);
            // Must agree with QString::split on empty pieces as well: a newline at the end gives
            // an empty last line, and an empty source gives one empty line.
            QCOMPARE(logview::splitLines(source, piece), source.split(u'\n'));
        }
    }

    void highlightedRuns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<HighlightRun>>("expected");

        // The fraction and the zone belong to the stamp's run; the blank behind it already starts
        // the plain text.
        QTest::newRow("iso with fraction and Z")
            << "2024-01-15T10:30:45.123Z ERROR request FAILED"
            << QList<HighlightRun>{ts("2024-01-15T10:30:45.123Z"), plain(" "),
                                   styled("ERROR", kRed), plain(" request "),
                                   styled("FAILED", kRed)};
        QTest::newRow("iso with blank and offset")
            << "2024-01-15 10:30:45+02:00 info x"
            << QList<HighlightRun>{ts("2024-01-15 10:30:45+02:00"), plain(" "),
                                   styled("info", kGreen), plain(" x")};
        // The dot has no digit after it, so the stamp ends at the seconds. The second time is not
        // at the line's start and stays plain.
        QTest::newRow("iso: dot without digits, offset without colon")
            << "2024-01-15T10:30:45.x 2024-01-15T10:30:45.5+0200"
            << QList<HighlightRun>{ts("2024-01-15T10:30:45"),
                                   plain(".x 2024-01-15T10:30:45.5+0200")};
        QTest::newRow("iso: fraction then offset without colon")
            << "2024-01-15T10:30:45.5+0200 a"
            << QList<HighlightRun>{ts("2024-01-15T10:30:45.5"), plain("+0200 a")};
        QTest::newRow("bracketed, several blanks")
            << "[2024-01-15  10:30:45] WARN low disk"
            << QList<HighlightRun>{ts("[2024-01-15  10:30:45]"), plain(" "), styled("WARN", kAmber),
                                   plain(" low disk")};
        // The bracketed form wants blanks between date and time. The bare time inside is not
        // picked up either, as it does not open the line.
        QTest::newRow("bracketed with T is no timestamp")
            << "[2024-01-15T10:30:45] x" << QList<HighlightRun>{plain("[2024-01-15T10:30:45] x")};
        QTest::newRow("bare time") << "10:30:45 DEBUG tick"
                                   << QList<HighlightRun>{ts("10:30:45"), plain(" "),
                                                          styled("DEBUG", kGrey), plain(" tick")};
        QTest::newRow("hours and minutes only")
            << "10:30 TRACE" << QList<HighlightRun>{plain("10:30 "), styled("TRACE", kGrey)};
        QTest::newRow("rest starts right after the stamp")
            << "10:30:45ERROR" << QList<HighlightRun>{ts("10:30:45"), styled("ERROR", kRed)};
        // The equals sign is no word character, so the value right behind "level=" is found as a
        // whole word.
        QTest::newRow("time field and level=warning")
            << "time=\"2024-01-15T10:30:45Z\" level=warning msg=\"slow\""
            << QList<HighlightRun>{ts("time=\"2024-01-15T10:30:45Z\""), plain(" level="),
                                   styled("warning", kAmber), plain(" msg=\"slow\"")};
        // The time field needs at least one character between its quotes.
        QTest::newRow("empty time field")
            << "time=\"\" x" << QList<HighlightRun>{plain("time=\"\" x")};
        QTest::newRow("stamp not at the start")
            << " 10:30:45 x" << QList<HighlightRun>{plain(" 10:30:45 x")};
        // A letter, digit or underscore touching the word on either side stops the hit, whereas a
        // colon or a bracket does not.
        QTest::newRow("word boundaries")
            << "errors ERROR: [warn] error_code 2error err Erro Critical crit"
            << QList<HighlightRun>{plain("errors "),
                                   styled("ERROR", kRed),
                                   plain(": ["),
                                   styled("warn", kAmber),
                                   plain("] error_code 2error "),
                                   styled("err", kRed),
                                   plain(" "),
                                   styled("Erro", kRed),
                                   plain(" "),
                                   styled("Critical", kRed),
                                   plain(" "),
                                   styled("crit", kRed)};
        QTest::newRow("the other words")
            << "fatal failure fail succeeded SUCCESS! debug,trace information Info"
            << QList<HighlightRun>{styled("fatal", kRed),       plain(" "),
                                   styled("failure", kRed),     plain(" "),
                                   styled("fail", kRed),        plain(" "),
                                   styled("succeeded", kGreen), plain(" "),
                                   styled("SUCCESS", kGreen),   plain("! "),
                                   styled("debug", kGrey),      plain(","),
                                   styled("trace", kGrey),      plain(" information "),
                                   styled("Info", kGreen)};
        // Only ASCII counts here: the accented letter ends no word, and the dotless i is not taken
        // for an i in spite of the search ignoring case.
        QTest::newRow("non-ASCII letters are no word characters")
            << "\u00e9error \u0131nfo"
            << QList<HighlightRun>{plain("\u00e9"), styled("error", kRed), plain(" \u0131nfo")};
        QTest::newRow("empty lines")
            << "a\n\nb\n"
            << QList<HighlightRun>{plain("a"), br(), br(), plain("b"), br(), br()};
        QTest::newRow("leading empty line")
            << "\nINFO" << QList<HighlightRun>{br(), styled("INFO", kGreen)};
        QTest::newRow("message") << "No logs available"
                                 << QList<HighlightRun>{plain("No logs available")};
        QTest::newRow("failed fetch text")
            << "Error: connection refused"
            << QList<HighlightRun>{styled("Error", kRed), plain(": connection refused")};
    }
    void highlightedRuns() {
        QFETCH(QString, text);
        QFETCH(QList<HighlightRun>, expected);
        // The printed forms are compared first, so that a failure shows readable runs; the lists
        // themselves are compared after that, since two lists may print alike.
        const QList<HighlightRun> runs = logview::highlightedRuns(text);
        QCOMPARE(describe(runs), describe(expected));
        QVERIFY(runs == expected);
    }

    // Random lines from pieces that sit on every rule's edge; the scanner must agree with the
    // regular-expression form of the rules on each of them.
    void highlightedRunsAgreeWithRegexRules() {
        // The pieces are joined without a separator, so words get glued to letters, digits and
        // signs. "ERR" before "x" must give no hit, while "2024-01-15", "T", "10:30:45", ".123"
        // and "Z" in a row make a complete stamp.
        const QStringList pieces{
            "ERROR",    "error",  "errors",     "ERR",      "erro",        "Fatal", "CRIT",
            "critical", "warn",   "WARNING",    "Info",     "information", "DEBUG", "trace",
            "fail",     "FAILED", "failure",    "success",  "Succeeded",   "_",     "x",
            "7",        " ",      "  ",         ":",        "[",           "]",     "=",
            "\"",       ".",      "-",          "+",        "Z",           "T",     "\u00e9",
            "\u0131",   "\t",     "2024-01-15", "10:30:45", "10:30",       ".123",  "+02:00",
            "time=",    "level=", "\n"};
        // A fixed seed gives the same texts on each run, so a failure can be repeated.
        QRandomGenerator rng(20240115);
        for (int i = 0; i < 3000; ++i) {
            QString text;
            // The upper bound is excluded: a text has 1 to 11 pieces and is never empty.
            const int n = rng.bounded(1, 12);
            for (int k = 0; k < n; ++k)
                text += pieces[rng.bounded(int(pieces.size()))];
            const QList<HighlightRun> expected = referenceRuns(text);
            const QList<HighlightRun> runs = logview::highlightedRuns(text);
            if (runs != expected)
                QFAIL(qPrintable(QStringLiteral("text %1\n got  %2\n want %3")
                                     .arg(QString(text).replace(u'\n', "\\n"), describe(runs),
                                          describe(expected))));
        }
    }

    // Filter and highlighter in a row: after the reversal each stamp still opens its line and is
    // coloured, and the empty line gives the second of the two breaks behind "plain".
    void allFiveNewestFirstHighlighted() {
        const QString source = "10:00:00 INFO a\n\nplain\n10:00:02 ERROR c";
        const QString shown = logview::filteredLogs(source, kAll, true);
        QCOMPARE(shown, QStringLiteral("10:00:02 ERROR c\nplain\n\n10:00:00 INFO a"));
        const QList<HighlightRun> expected{ts("10:00:02"),
                                           plain(" "),
                                           styled("ERROR", kRed),
                                           plain(" c"),
                                           br(),
                                           plain("plain"),
                                           br(),
                                           br(),
                                           ts("10:00:00"),
                                           plain(" "),
                                           styled("INFO", kGreen),
                                           plain(" a")};
        QCOMPARE(describe(logview::highlightedRuns(shown)), describe(expected));
    }

    // A line is drawn from the highlighter's runs of that line alone: they must be the runs the
    // whole text gives that line, and its document must hold exactly their text, the level words
    // and stamps styled and everything else left to the item's base style; refilling replaces
    // it all.
    void linesFromRuns_data() {
        // Texts that a document could alter: markup that must stay literal, repeated blanks and
        // tabs, empty lines, and a character that takes two UTF-16 units, the unit in which runs
        // and cursor positions are counted.
        QTest::addColumn<QString>("text");
        QTest::newRow("markup characters") << "ERROR <b>&amp;</b> \"q\" 'a' > <";
        QTest::newRow("blanks and tabs") << "a    b\t\tc  \n   indented INFO";
        QTest::newRow("empty lines") << "\n\nfirst\n\n\nlast\n";
        QTest::newRow("stamp and words") << "2024-01-15T10:30:45.123Z ERROR request FAILED";
        QTest::newRow("non-ASCII") << "gr\u00fc\u00dfe \u4f60\u597d WARN \U0001F600";
    }
    void linesFromRuns() {
        QFETCH(QString, text);
        QList<HighlightRun> perLine;
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The whole text has one break for an empty line, so nothing more is added for it
            // here, whether or not another line follows.
            if (lines[i].isEmpty()) {
                perLine << br();
                continue;
            }
            perLine += logview::highlightedRuns(lines[i]);
            if (i + 1 < lines.size())
                perLine << br();
        }
        QCOMPARE(describe(perLine), describe(logview::highlightedRuns(text)));

        for (const QString &line : lines) {
            const QList<HighlightRun> runs = logview::highlightedRuns(line);
            const QList<logview::StyledRun> styled = logview::styledRuns(runs, {}, -1);
            QTextDocument doc;
            // Fills the document with a red bold word first, so that text or formats left over
            // from an earlier line would show up in the checks after the second fill.
            logview::fillLine(doc,
                              logview::styledRuns(logview::highlightedRuns("ERROR x"), {}, -1));
            logview::fillLine(doc, styled);
            QCOMPARE(doc.toPlainText(), line);
            // A line must stay one paragraph; a break run that reached the document would add a
            // second one.
            QCOMPARE(doc.blockCount(), 1);

            // Each run's characters carry its style, and only those.
            qsizetype pos = 0;
            for (const HighlightRun &run : runs) {
                // The break that stands for an empty line has no character in the document, so it
                // must not move the position.
                if (run.text == u'\n')
                    continue;
                for (qsizetype k = 0; k < run.text.size(); ++k, ++pos) {
                    QTextCursor cursor(&doc);
                    // charFormat() describes the character before the cursor, so the character at
                    // pos is read from pos + 1.
                    cursor.setPosition(int(pos + 1));
                    const QTextCharFormat format = cursor.charFormat();
                    QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));
                    // Plain text must have no foreground set at all. Even a brush of the right
                    // colour would fail here, because it would hide the item's base colour.
                    if (run.color.isEmpty()) {
                        QVERIFY2(!format.hasProperty(QTextFormat::ForegroundBrush),
                                 qPrintable(run.text));
                        QVERIFY(format.fontWeight() != QFont::Bold);
                    } else {
                        QCOMPARE(format.foreground().color().name(QColor::HexRgb).toUpper(),
                                 run.color);
                        QCOMPARE(format.fontWeight(), int(QFont::Bold));
                    }
                }
            }
            // The runs together cover the line exactly, so no character went unchecked.
            QCOMPARE(pos, line.size());
        }
    }

    // Find's matches cut the runs at their edges; a match takes the match background over the
    // run's own colour and weight, the current one the brighter background and the page colour.
    void findBackgroundsOverRuns_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<logview::TextRange>>("matches");
        // The start offset of the current match, or -1 when there is none; it is not an index into
        // the list of matches.
        QTest::addColumn<qsizetype>("current");
        QTest::addColumn<QString>("expected");
        using R = logview::TextRange;
        QTest::newRow("no match") << "ERROR disk" << QList<R>{} << qsizetype(-1)
                                  << "ERROR/#F85149/b| disk/";
        QTest::newRow("inside a plain run")
            << "ERROR disk full" << QList<R>{{6, 4}} << qsizetype(-1)
            << "ERROR/#F85149/b| /|disk/~#5C4813| full/";
        // The match covers offsets 3 to 6, that is "OR", the blank and "d". It is cut where the
        // styled run ends, and each part takes the page colour and current background, but only
        // "OR" stays bold.
        QTest::newRow("across a styled and a plain run, current")
            << "ERROR disk" << QList<R>{{3, 4}} << qsizetype(3)
            << "ERR/#F85149/b|OR/#0D1117/b~#B7791F| d/#0D1117~#B7791F|isk/";
        // Only the match starting at 9 is the current one. The one at 0 gets the darker background
        // and no colour of its own, as its run is plain.
        QTest::newRow("two matches, the second current")
            << "aa ERROR aa" << QList<R>{{0, 2}, {9, 2}} << qsizetype(9)
            << "aa/~#5C4813| /|ERROR/#F85149/b| /|aa/#0D1117~#B7791F";
        // Any run would print at least a slash, so the empty expectation means that an empty line
        // gives no runs at all.
        QTest::newRow("empty line") << "" << QList<R>{} << qsizetype(-1) << "";
    }
    void findBackgroundsOverRuns() {
        QFETCH(QString, line);
        QFETCH(QList<logview::TextRange>, matches);
        QFETCH(qsizetype, current);
        QFETCH(QString, expected);
        QStringList out;
        for (const logview::StyledRun &run :
             logview::styledRuns(logview::highlightedRuns(line), matches, current)) {
            // One run prints as text/colour, then /b if bold and ~background if it has one. The
            // first slash is always there, so a plain run ends in it.
            out << run.text + u'/' + run.color + (run.bold ? "/b" : "") +
                       (run.background.isEmpty() ? QString() : u'~' + run.background);
        }
        QCOMPARE(out.join(u'|'), expected);
    }
};

// Creates the application object before the tests run; the documents in linesFromRuns() need a GUI
// one for their fonts.
QTEST_MAIN(TestLogFilter)
#include "tst_log_filter.moc"
