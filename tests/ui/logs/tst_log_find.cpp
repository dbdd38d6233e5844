// Find in the logs: the pure matcher as a table (and its chunked form for big texts), and the
// find state's count, current match and stepping over a shown text, answered at once or by a
// worker (no document: the highlighting is checked in the panel test).
#include "logs/log_find_state.h"

#include <QSignalSpy>
#include <QtTest>

using logview::findMatches;
using logview::TextRange;

namespace {

// Without regard to case, disk occurs here three times: in the first line, in "Disk quota" and in
// the last line, while a case-sensitive search finds two. The last line has no line break after
// it, so an expression ending in $ has to match at the very end of the text too.
const QString kLog = QStringLiteral("2024-01-15T10:30:45Z ERROR disk full\n"
                                    "INFO retry in 5s\n"
                                    "\n"
                                    "error: Disk quota exceeded\n"
                                    "WARN disk 95%");

// Pairs are start and length, not start and end: {5, 4} covers characters 5 to 8.
QList<TextRange> ranges(std::initializer_list<std::pair<qsizetype, qsizetype>> list) {
    QList<TextRange> out;
    for (const auto &[start, length] : list)
        out.append(TextRange{start, length});
    return out;
}

// A text of many lines (some empty, the last without a break), big enough to be searched in
// several chunks: "line 17 disk 3 of 17\n…".
QString bigText(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i % 7 == 3) {
            text += u'\n';
            continue;
        }
        text += QStringLiteral("line %1 %2 %3 of %4%5")
                    .arg(i)
                    .arg(i % 3 == 0 ? QStringLiteral("DISK") : QStringLiteral("disk"))
                    .arg(i % 11)
                    .arg(QString(i % 50, u'.'))
                    .arg(i + 1 < lines ? QStringLiteral("\n") : QString());
    }
    return text;
}

QList<qsizetype> lineStartsOf(const QString &text) {
    QList<qsizetype> starts{0};
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        starts.append(i + 1);
    return starts;
}

// A worker's pass is in: the state is the result's.
void settle(LogFind &find) {
    QTRY_VERIFY(!find.busy());
}

} // namespace

// QTest stores a column's values by their meta type, so the list type of the expected column has
// to be known to Qt.
Q_DECLARE_METATYPE(QList<TextRange>)

class TestLogFind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The values streamed into a row must follow the column order below, with exactly the column
    // types.
    void matches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QList<TextRange>>("expected");

        QTest::newRow("plain, any case by default")
            << QStringLiteral("Disk disk DISK") << QStringLiteral("disk") << false << false
            << ranges({{0, 4}, {5, 4}, {10, 4}});
        QTest::newRow("plain, case on")
            << QStringLiteral("Disk disk DISK") << QStringLiteral("disk") << true << false
            << ranges({{5, 4}});
        // The search goes on behind the match it found: after {0, 2} it continues at 2, so the
        // "aa" at 1 is not reported.
        QTest::newRow("plain matches do not overlap")
            << QStringLiteral("aaaa") << QStringLiteral("aa") << false << false
            << ranges({{0, 2}, {2, 2}});
        QTest::newRow("plain: expression characters are literal")
            << QStringLiteral("a.c abc") << QStringLiteral("a.c") << false << false
            << ranges({{0, 3}});
        QTest::newRow("expression") << QStringLiteral("x=12 y=345") << QStringLiteral("\\d+")
                                    << false << true << ranges({{2, 2}, {7, 3}});
        QTest::newRow("expression, any case by default")
            << QStringLiteral("Err err") << QStringLiteral("^err") << false << true
            << ranges({{0, 3}});
        QTest::newRow("expression, case on") << QStringLiteral("Err err") << QStringLiteral("err")
                                             << true << true << ranges({{4, 3}});
        // The line break sits at index 2, so the second line starts at 3. Without line-wise
        // anchors only 0 and 4 would be found.
        QTest::newRow("^ and $ are the line's ends")
            << QStringLiteral("ab\nab") << QStringLiteral("^a|b$") << false << true
            << ranges({{0, 1}, {1, 1}, {3, 1}, {4, 1}});
        // The \s+ could take the line break and give {0, 3}; the only accepted match lies wholly
        // in the second line, which starts at 2.
        QTest::newRow("a match never spans a line break")
            << QStringLiteral("a\nb a b") << QStringLiteral("a\\s+b") << false << true
            << ranges({{4, 3}});
        // The expression also matches with no length before each b and at the end; only the "aa"
        // at 1 has something to highlight.
        QTest::newRow("empty matches are not counted")
            << QStringLiteral("baab") << QStringLiteral("a*") << false << true << ranges({{1, 2}});
        // Each alternative has zero width, so this row also checks that the search moves on after
        // an empty match and comes to an end.
        QTest::newRow("an expression that only matches empty finds nothing")
            << QStringLiteral("abc\n\ndef") << QStringLiteral("^|$|\\b") << false << true
            << QList<TextRange>();
        QTest::newRow("empty pattern")
            << QStringLiteral("abc") << QString() << false << false << QList<TextRange>();
        // Ignoring case does not make ß equal to SS: the middle word is skipped, and the last one
        // starts at 13, behind its six letters and two spaces.
        QTest::newRow("non-ASCII any case")
            << QStringLiteral("Größe GRÖSSE größe") << QStringLiteral("GRÖßE") << false << false
            << ranges({{0, 5}, {13, 5}});
    }

    void matches() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, regex);
        QFETCH(QList<TextRange>, expected);
        const logview::FindResult result = findMatches(text, pattern, caseSensitive, regex);
        QVERIFY(result.error.isEmpty());
        QVERIFY(!result.capped);
        // A failed comparison leaves the function, so the loop below never indexes past a shorter
        // result.
        QCOMPARE(result.ranges.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(result.ranges[i].start, expected[i].start);
            QCOMPARE(result.ranges[i].length, expected[i].length);
        }
    }

    // These are malformed only as expressions; as plain patterns the same strings are ordinary
    // text.
    void invalidExpressionGivesItsError_data() {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("open group") << QStringLiteral("(disk");
        QTest::newRow("nothing to repeat") << QStringLiteral("*x");
        QTest::newRow("open class") << QStringLiteral("[a-");
    }

    void invalidExpressionGivesItsError() {
        QFETCH(QString, pattern);
        const logview::FindResult result = findMatches(kLog, pattern, false, true);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.ranges.isEmpty());
        // The same text as a plain pattern is fine.
        QVERIFY(findMatches(kLog, pattern, false, false).error.isEmpty());
    }

    void countingStopsAtTheCap() {
        // The text holds 100 matches over two lines, and the cap of 30 is already reached within
        // the first.
        const QString text = QString(50, u'x') + u'\n' + QString(50, u'x');
        for (const bool regex : {false, true}) {
            const logview::FindResult result =
                findMatches(text, QStringLiteral("x"), false, regex, 30);
            QCOMPARE(result.ranges.size(), 30);
            QVERIFY(result.capped);
            // Exactly as many matches as the cap is not capped: the flag tells that there were
            // more than could be listed.
            QVERIFY(!findMatches(text, QStringLiteral("x"), false, regex, 100).capped);
        }
        // The default cap holds on a text with more matches than that.
        const QString big(logview::kMaxFindMatches + 5, u'y');
        const logview::FindResult result = findMatches(big, QStringLiteral("y"), false, true);
        QCOMPARE(result.ranges.size(), logview::kMaxFindMatches);
        QVERIFY(result.capped);
    }

    // A big text's search, in chunks on the thread pool, finds what the one-pass search finds,
    // up to the same cap, and every line's start.
    void chunkedSearchIsTheWholeTextsSearch_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<qsizetype>("capBelowAll"); // the cap: this many fewer than all matches

        QTest::newRow("plain, any case") << QStringLiteral("disk") << false << false << -1LL;
        QTest::newRow("plain, case on") << QStringLiteral("DISK") << true << false << -1LL;
        QTest::newRow("expression at the line's end")
            << QStringLiteral("\\d+ of \\d+\\.*$") << false << true << -1LL;
        QTest::newRow("expression at the line's start")
            << QStringLiteral("^line 1\\d") << false << true << -1LL;
        QTest::newRow("cap exactly all matches") << QStringLiteral("disk") << false << false << 0LL;
        QTest::newRow("cap one below all matches")
            << QStringLiteral("disk") << false << false << 1LL;
        QTest::newRow("expression, cap far below")
            << QStringLiteral("d.sk") << false << true << 50000LL;
        QTest::newRow("no match") << QStringLiteral("absent") << false << false << -1LL;
    }

    void chunkedSearchIsTheWholeTextsSearch() {
        QFETCH(QString, pattern);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, regex);
        QFETCH(qsizetype, capBelowAll);
        static const QString text = bigText(80000); // ~3.5 M characters: several chunks
        QVERIFY(text.size() > 3 * 1024 * 1024);
        const qsizetype all =
            findMatches(text, pattern, caseSensitive, regex, text.size()).ranges.size();
        const qsizetype cap = capBelowAll < 0 ? logview::kMaxFindMatches : all - capBelowAll;
        const logview::FindResult expected = findMatches(text, pattern, caseSensitive, regex, cap);
        const logview::TextFind found =
            logview::findInText(text, pattern, caseSensitive, regex, cap);
        QVERIFY(found.result.error.isEmpty());
        QCOMPARE(found.result.capped, expected.capped);
        QCOMPARE(found.result.capped, capBelowAll > 0);
        QCOMPARE(found.result.ranges, expected.ranges);
        QCOMPARE(found.lineStarts, lineStartsOf(text));
    }

    void chunkedSearchOfAnInvalidExpression() {
        const QString text = bigText(30000);
        const logview::TextFind found =
            logview::findInText(text, QStringLiteral("(disk"), false, true);
        QVERIFY(!found.result.error.isEmpty());
        QVERIFY(found.result.ranges.isEmpty());
        QCOMPARE(found.lineStarts, lineStartsOf(text));
    }

    void countAndStepping_data() {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("at once") << false;
        QTest::newRow("on a worker") << true;
    }

    void countAndStepping() {
        QFETCH(bool, onWorker);
        LogFind find;
        if (onWorker)
            find.setInlineLimit(0);
        find.setText(kLog);
        find.setPattern(QStringLiteral("disk"));
        QCOMPARE(find.count(), 0); // nothing is searched while the bar is closed
        QSignalSpy moved(&find, &LogFind::currentMoved);
        find.setActive(true);
        settle(find);
        QCOMPARE(find.count(), 3);
        QCOMPARE(find.current(), 0);
        QCOMPARE(find.counterText(), QStringLiteral("1 / 3"));
        QCOMPARE(moved.size(), 1);

        QList<int> starts;
        QList<std::pair<int, int>> lineAndColumn;
        for (int i = 0; i < 4; ++i) {
            starts << find.currentStart();
            lineAndColumn.append({find.currentLine(), find.currentColumn()});
            QCOMPARE(find.currentLength(), 4);
            find.next();
        }
        QCOMPARE(starts[1], int(kLog.indexOf(QStringLiteral("Disk quota"))));
        // "…Z ERROR disk full", "error: Disk quota exceeded", "WARN disk 95%"
        QCOMPARE(lineAndColumn, (QList<std::pair<int, int>>{{0, 27}, {3, 7}, {4, 5}, {0, 27}}));
        QCOMPARE(starts[3], starts[0]); // wrapped past the last
        QCOMPARE(find.current(), 1);
        find.previous();
        find.previous();
        QCOMPARE(find.current(), 2); // wrapped past the first
        QCOMPARE(find.counterText(), QStringLiteral("3 / 3"));
        QCOMPARE(moved.size(), 1 + 4 + 2);

        find.setCaseSensitive(true);
        settle(find);
        QCOMPARE(find.count(), 2); // "disk full", "disk 95%"
        find.setRegex(true);
        find.setPattern(QStringLiteral("(disk"));
        QVERIFY(!find.busy()); // the error shows at once, whatever the text
        QVERIFY(!find.error().isEmpty());
        QCOMPARE(find.count(), 0);
        QCOMPARE(find.counterText(), QString());
        QCOMPARE(find.currentColumn(), -1);
        QCOMPARE(find.currentLength(), 0);
        const qsizetype movedBefore = moved.size();
        find.setPattern(QStringLiteral("disk \\d+%$"));
        QVERIFY(find.error().isEmpty());
        settle(find);
        QCOMPARE(find.count(), 1);
        QCOMPARE(moved.size(), movedBefore + 1); // scrolled to once the result is in
    }

    // A longer pattern and a new shown text keep the place: the current match is the first one
    // from the old current match's start on, not the first of the text.
    void keepsItsPlace_data() { countAndStepping_data(); }

    void keepsItsPlace() {
        QFETCH(bool, onWorker);
        LogFind find;
        if (onWorker)
            find.setInlineLimit(0);
        find.setActive(true);
        find.setText(QStringLiteral("disk a\ndisk b\ndisk a"));
        find.setPattern(QStringLiteral("disk"));
        settle(find);
        find.next();
        QCOMPARE(find.current(), 1);
        find.setPattern(QStringLiteral("disk a"));
        settle(find);
        QCOMPARE(find.count(), 2);
        QCOMPARE(find.currentStart(), 14); // the third line's, after the old place
        find.setText(QStringLiteral("x\ndisk a\ndisk a\ndisk a"));
        settle(find);
        QCOMPARE(find.count(), 3);
        QCOMPARE(find.currentStart(), 16);
        find.setText(QStringLiteral("nothing here"));
        settle(find);
        QCOMPARE(find.count(), 0);
        QCOMPARE(find.current(), -1);
        QCOMPARE(find.counterText(), QStringLiteral("No matches"));
        find.next(); // no matches: nothing to step to
        QCOMPARE(find.current(), -1);
    }

    // Keystrokes faster than the worker: the result shown, and scrolled to once, is the last
    // pattern's; until it is in, the earlier result stays as it was.
    void theLatestKeystrokeWins() {
        LogFind find;
        find.setInlineLimit(0);
        find.setActive(true);
        find.setText(bigText(20000));
        find.setPattern(QStringLiteral("line"));
        settle(find);
        const QString counter = find.counterText();
        const QList<TextRange> lineMatches = find.lineMatches(5);
        QCOMPARE(lineMatches, ranges({{0, 4}}));
        QSignalSpy moved(&find, &LogFind::currentMoved);
        for (const QString &typed :
             {QStringLiteral("line 1"), QStringLiteral("line 12"), QStringLiteral("line 123")}) {
            find.setPattern(typed);
            QVERIFY(find.busy());
            QCOMPARE(find.counterText(), counter);
            QCOMPARE(find.lineMatches(5), lineMatches);
        }
        settle(find);
        const logview::FindResult expected =
            findMatches(find.text(), QStringLiteral("line 123"), false, false);
        QCOMPARE(find.ranges(), expected.ranges);
        QCOMPARE(find.counterText(), QStringLiteral("1 / %1").arg(expected.ranges.size()));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(find.currentLine(), 123 + 0);
        QCOMPARE(find.currentColumn(), 0);
        QTest::qWait(50);
        QCOMPARE(moved.size(), 1);
    }

    // Lines that arrive (and leave) while a pass runs: the matches once it is in are those of
    // the text shown then, each line's where it now stands; a replaced text shows no matches of
    // the one before.
    void editsDuringAPass() {
        LogFind find;
        find.setInlineLimit(0);
        find.setActive(true);
        QString text = bigText(30000); // a pass long enough for the edits to come during it
        QStringList lines = text.split(u'\n');
        find.setText(text);
        find.setPattern(QStringLiteral("disk 3"));
        QVERIFY(find.busy());
        for (int batch = 0; batch < 3; ++batch) {
            logview::ShownEdit edit;
            edit.removeFront = 2;
            edit.insertBack = {QStringLiteral("new disk 3 disk 3 %1").arg(batch), QString()};
            lines = lines.mid(2) + edit.insertBack;
            text = lines.join(u'\n');
            find.applyEdit(edit, text);
            QCOMPARE(find.text(), text);
        }
        settle(find);
        const logview::FindResult expected = findMatches(text, find.pattern(), false, false);
        QCOMPARE(find.ranges(), expected.ranges);
        QCOMPARE(find.lineMatches(int(lines.size()) - 2), ranges({{4, 6}, {11, 6}}));
        QCOMPARE(find.lineMatches(int(lines.size()) - 1), QList<TextRange>());

        // A text replaced while the next pass runs: nothing of the old one is drawn meanwhile.
        find.setPattern(QStringLiteral("disk"));
        QVERIFY(find.busy());
        find.setText(QStringLiteral("other\n disk\n") + QStringLiteral("x\n").repeated(200000));
        QVERIFY(find.busy());
        QCOMPARE(find.lineMatches(1), QList<TextRange>());
        QCOMPARE(find.currentLine(), -1);
        settle(find);
        QCOMPARE(find.lineMatches(1), ranges({{1, 4}}));
        QCOMPARE(find.counterText(), QStringLiteral("1 / 1"));
    }

    // The bar closed while a pass runs: the pass counts for nothing.
    void closingCancelsThePass() {
        LogFind find;
        find.setInlineLimit(0);
        find.setActive(true);
        find.setText(bigText(20000));
        find.setPattern(QStringLiteral("disk"));
        QVERIFY(find.busy());
        find.setActive(false);
        QVERIFY(!find.busy());
        QTest::qWait(100);
        QCOMPARE(find.count(), 0);
        QCOMPARE(find.lineMatches(0), QList<TextRange>());
    }
};

// The find state is tested with a core application only, so it must not come to need a GUI.
QTEST_GUILESS_MAIN(TestLogFind)
#include "tst_log_find.moc"
