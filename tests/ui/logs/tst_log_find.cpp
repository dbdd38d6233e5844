// Find in the logs: the pure matcher as a table, and the find state's count, current match and
// stepping over a shown text (no document: the highlighting is checked in the panel test).
#include "logs/log_find_state.h"

#include <QSignalSpy>
#include <QtTest>

using logview::findMatches;
using logview::TextRange;

namespace {

const QString kLog = QStringLiteral("2024-01-15T10:30:45Z ERROR disk full\n"
                                    "INFO retry in 5s\n"
                                    "\n"
                                    "error: Disk quota exceeded\n"
                                    "WARN disk 95%");

QList<TextRange> ranges(std::initializer_list<std::pair<qsizetype, qsizetype>> list) {
    QList<TextRange> out;
    for (const auto &[start, length] : list)
        out.append(TextRange{start, length});
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QList<TextRange>)

class TestLogFind : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        QTest::newRow("^ and $ are the line's ends")
            << QStringLiteral("ab\nab") << QStringLiteral("^a|b$") << false << true
            << ranges({{0, 1}, {1, 1}, {3, 1}, {4, 1}});
        QTest::newRow("a match never spans a line break")
            << QStringLiteral("a\nb a b") << QStringLiteral("a\\s+b") << false << true
            << ranges({{4, 3}});
        QTest::newRow("empty matches are not counted")
            << QStringLiteral("baab") << QStringLiteral("a*") << false << true << ranges({{1, 2}});
        QTest::newRow("an expression that only matches empty finds nothing")
            << QStringLiteral("abc\n\ndef") << QStringLiteral("^|$|\\b") << false << true
            << QList<TextRange>();
        QTest::newRow("empty pattern")
            << QStringLiteral("abc") << QString() << false << false << QList<TextRange>();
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
        QCOMPARE(result.ranges.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(result.ranges[i].start, expected[i].start);
            QCOMPARE(result.ranges[i].length, expected[i].length);
        }
    }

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
        const QString text = QString(50, u'x') + u'\n' + QString(50, u'x');
        for (const bool regex : {false, true}) {
            const logview::FindResult result =
                findMatches(text, QStringLiteral("x"), false, regex, 30);
            QCOMPARE(result.ranges.size(), 30);
            QVERIFY(result.capped);
            QVERIFY(!findMatches(text, QStringLiteral("x"), false, regex, 100).capped);
        }
        // The default cap holds on a text with more matches than that.
        const QString big(logview::kMaxFindMatches + 5, u'y');
        const logview::FindResult result = findMatches(big, QStringLiteral("y"), false, true);
        QCOMPARE(result.ranges.size(), logview::kMaxFindMatches);
        QVERIFY(result.capped);
    }

    void countAndStepping() {
        LogFind find;
        find.setText(kLog);
        find.setPattern(QStringLiteral("disk"));
        QCOMPARE(find.count(), 0); // nothing is searched while the bar is closed
        QSignalSpy moved(&find, &LogFind::currentMoved);
        find.setActive(true);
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
        QCOMPARE(find.count(), 2); // "disk full", "disk 95%"
        find.setRegex(true);
        find.setPattern(QStringLiteral("(disk"));
        QVERIFY(!find.error().isEmpty());
        QCOMPARE(find.count(), 0);
        QCOMPARE(find.counterText(), QString());
        QCOMPARE(find.currentColumn(), -1);
        QCOMPARE(find.currentLength(), 0);
        find.setPattern(QStringLiteral("disk \\d+%$"));
        QVERIFY(find.error().isEmpty());
        QCOMPARE(find.count(), 1);
    }

    // A longer pattern and a new shown text keep the place: the current match is the first one
    // from the old current match's start on, not the first of the text.
    void keepsItsPlace() {
        LogFind find;
        find.setActive(true);
        find.setText(QStringLiteral("disk a\ndisk b\ndisk a"));
        find.setPattern(QStringLiteral("disk"));
        find.next();
        QCOMPARE(find.current(), 1);
        find.setPattern(QStringLiteral("disk a"));
        QCOMPARE(find.count(), 2);
        QCOMPARE(find.currentStart(), 14); // the third line's, after the old place
        find.setText(QStringLiteral("x\ndisk a\ndisk a\ndisk a"));
        QCOMPARE(find.count(), 3);
        QCOMPARE(find.currentStart(), 16);
        find.setText(QStringLiteral("nothing here"));
        QCOMPARE(find.count(), 0);
        QCOMPARE(find.current(), -1);
        QCOMPARE(find.counterText(), QStringLiteral("No matches"));
        find.next(); // no matches: nothing to step to
        QCOMPARE(find.current(), -1);
    }
};

QTEST_GUILESS_MAIN(TestLogFind)
#include "tst_log_find.moc"
