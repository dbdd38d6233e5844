// The pattern row's rule as a table: which lines stay, the context around them, the breaks
// between groups, the count and a bad expression; then the same table cut into batches, as a
// followed log brings it.
#include "logs/log_grep.h"

#include <QtTest>

using logview::GrepOptions;
using logview::GrepStream;
using logview::kGrepSeparator;

namespace {

// Ten lines, numbered so that a row tells which line it is.
const QString kLog = QStringLiteral("0 INFO start\n"
                                    "1 ERROR disk full\n"
                                    "2 INFO retry\n"
                                    "3 INFO retry\n"
                                    "4 INFO retry\n"
                                    "5 error: quota\n"
                                    "6 INFO ok\n"
                                    "7 INFO ok\n"
                                    "8 INFO ok\n"
                                    "9 Error again");

// The rows as text, a separator as "--" (the way grep prints it).
QString rowsText(const QList<QStringView> &lines, const QList<qsizetype> &rows) {
    QStringList out;
    for (const qsizetype row : rows)
        out.append(row == kGrepSeparator ? QStringLiteral("--") : lines[row].toString());
    return out.join(u'\n');
}

QString numbers(std::initializer_list<const char *> rows) {
    QStringList out;
    const QStringList lines = kLog.split(u'\n');
    for (const char *row : rows)
        out.append(QByteArrayView(row) == "--" ? QStringLiteral("--")
                                               : lines[QByteArray(row).toInt()]);
    return out.join(u'\n');
}

} // namespace

class TestLogGrep : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void grep_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("expected"); // rows, "--" for a separator
        QTest::addColumn<int>("matchCount");
        QTest::addColumn<bool>("off");

        QTest::newRow("keep, any case by default") << kLog << "error" << false << false << false
                                                   << 0 << numbers({"1", "5", "9"}) << 3 << false;
        QTest::newRow("keep, case on")
            << kLog << "error" << false << true << false << 0 << numbers({"5"}) << 1 << false;
        QTest::newRow("drop") << kLog << "info" << false << false << true << 0
                              << numbers({"1", "5", "9"}) << 7 << false;
        QTest::newRow("plain: expression characters are literal")
            << QStringLiteral("a.c\nabc") << "a.c" << false << false << false << 0
            << QStringLiteral("a.c") << 1 << false;
        QTest::newRow("expression")
            << kLog << "^[15] " << true << false << false << 0 << numbers({"1", "5"}) << 2 << false;
        QTest::newRow("expression, case on")
            << kLog << "^\\d E" << true << true << false << 0 << numbers({"1", "9"}) << 2 << false;
        QTest::newRow("no line matches")
            << kLog << "panic" << false << false << false << 2 << QString() << 0 << false;
        // Context: one line each side of 1, 5 and 9; 2 and 4 leave 3 out, 6 and 8 leave 7 out.
        QTest::newRow("context 1: groups apart get separators")
            << kLog << "error" << false << false << false << 1
            << numbers({"0", "1", "2", "--", "4", "5", "6", "--", "8", "9"}) << 3 << false;
        // Two lines each side: 1's group ends at 3, 5's starts at 3 (overlap) and ends at 7,
        // 9's starts at 7: one group.
        QTest::newRow("context 2: overlapping groups merge")
            << kLog << "error" << false << false << false << 2
            << numbers({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) << 3 << false;
        // 1's group ends at 2, 4's starts at 3: next to each other, no separator.
        QTest::newRow("context 1: adjacent groups join")
            << kLog << "^[14] " << true << false << false << 1
            << numbers({"0", "1", "2", "3", "4", "5"}) << 2 << false;
        QTest::newRow("context at the text's ends is cut")
            << kLog << "^[09] " << true << false << false << 3
            << numbers({"0", "1", "2", "3", "--", "6", "7", "8", "9"}) << 2 << false;
        QTest::newRow("context beyond the bound is the bound")
            << kLog << "^0 " << true << false << false << 50 << kLog << 1 << false;
        QTest::newRow("drop with context: the matching lines around kept ones")
            << kLog << "retry|ok|start" << true << false << true << 1
            << numbers({"0", "1", "2", "--", "4", "5", "6", "--", "8", "9"}) << 7 << false;
        QTest::newRow("empty lines are lines")
            << QStringLiteral("a\n\nb\n") << "b" << false << false << false << 1
            << QStringLiteral("\nb\n") << 1 << false;
        QTest::newRow("empty pattern: off")
            << kLog << "" << false << false << false << 3 << QString() << 0 << true;
        QTest::newRow("empty expression: off")
            << kLog << "" << true << false << true << 0 << QString() << 0 << true;
        QTest::newRow("invalid expression: off, with its error")
            << kLog << "err(" << true << false << false << 0 << QString() << 0 << true;
        QTest::newRow("invalid expression as plain text is fine")
            << QStringLiteral("x err( y\nz") << "err(" << false << false << false << 0
            << QStringLiteral("x err( y") << 1 << false;
    }

    void grep() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, drop);
        QFETCH(int, context);
        QFETCH(QString, expected);
        QFETCH(int, matchCount);
        QFETCH(bool, off);

        const GrepOptions options{pattern, regex, caseSensitive, drop, context};
        const QList<QStringView> lines = QStringView(text).split(u'\n');
        const logview::GrepResult result = logview::grepLines(lines, options);
        QCOMPARE(result.off, off);
        QCOMPARE(!result.error.isEmpty(), regex && pattern == QStringLiteral("err("));
        if (off) {
            QVERIFY(result.rows.isEmpty());
            QCOMPARE(logview::grepText(text, options), text); // the lines as they were
            return;
        }
        QCOMPARE(rowsText(lines, result.rows), expected);
        QCOMPARE(result.matchCount, qsizetype(matchCount));
        // What is saved and copied: the same lines without the separators.
        QString saved = expected;
        saved.replace(QStringLiteral("\n--\n"), QStringLiteral("\n"));
        QCOMPARE(logview::grepText(text, options), saved);
    }

    // A followed log brings its lines in batches: cut anywhere (into two, and into one line per
    // batch), the rows and the count are those of the whole text at once; context after a kept
    // line that arrives later joins its group.
    void grepInBatches_data() { grep_data(); }
    void grepInBatches() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, drop);
        QFETCH(int, context);

        const GrepOptions options{pattern, regex, caseSensitive, drop, context};
        const QList<QStringView> lines = QStringView(text).split(u'\n');
        GrepStream whole(options);
        QVERIFY(whole.append(lines));
        for (qsizetype cut = 0; cut <= lines.size(); ++cut) {
            GrepStream stream(options);
            stream.append(lines.first(cut));
            stream.append(lines.sliced(cut));
            QCOMPARE(stream.rows(), whole.rows());
            QCOMPARE(stream.matchCount(), whole.matchCount());
        }
        GrepStream oneByOne(options);
        for (const QStringView line : lines)
            oneByOne.append({line});
        QCOMPARE(oneByOne.rows(), whole.rows());
        QCOMPARE(oneByOne.lineCount(), lines.size());
    }

    // A set cancel flag ends the pass (a newer keystroke made it useless).
    void cancelled() {
        const QString text = QStringLiteral("x\n").repeated(10000);
        const std::atomic<bool> cancel{true};
        GrepStream stream(GrepOptions{QStringLiteral("x"), false, false, false, 0});
        QVERIFY(!stream.append(QStringView(text).split(u'\n'), &cancel));
        QVERIFY(stream.rows().size() < 10000);
    }

    // The worker gives what the GUI thread would.
    void background() {
        const GrepOptions options{QStringLiteral("E"), false, true, false, 1};
        QFuture<logview::GrepResult> future =
            logview::grepInBackground(kLog, options, std::make_shared<std::atomic<bool>>(false));
        future.waitForFinished();
        const logview::GrepResult direct =
            logview::grepLines(QStringView(kLog).split(u'\n'), options);
        QCOMPARE(future.result().rows, direct.rows);
        QCOMPARE(future.result().matchCount, direct.matchCount);
    }
};

QTEST_GUILESS_MAIN(TestLogGrep)
#include "tst_log_grep.moc"
