// The store of log lines: what goes in comes out (bytes, text, escapes) across its blocks and
// chunks, trimming keeps every line's number, copies share the lines and stay as they were
// while the original goes on, and the filter, find and the timeline read the same from the
// store's records as from the text.
#include "logs/log_store.h"

#include "logs/log_ansi.h"
#include "logs/log_follow.h"
#include "logs/log_grep.h"
#include "logs/log_structured.h"

#include <QtTest>

#include <atomic>
#include <thread>

using logview::LogStore;

namespace {

// Lines of every kind the readers tell apart: levels in words and in records, records of
// both formats, escapes, times of the forms the timeline reads, blanks and empty lines.
const QStringList kMixed = {
    QStringLiteral("2024-11-12T14:13:36.574Z INFO started"),
    QStringLiteral("2024-11-12T14:13:37Z ERROR disk full"),
    QString(),
    QStringLiteral("   "),
    QStringLiteral("\x1b[32mINFO\x1b[0m coloured"),
    QStringLiteral("{\"level\":\"warn\",\"msg\":\"slow\",\"time\":\"2024-11-12T14:14:00+0900\"}"),
    QStringLiteral("level=debug ts=2024-11-12T14:15:00Z msg=\"with info in it\""),
    QStringLiteral("time=\"2024-11-12T14:16:00Z\" level=error msg=x"),
    QStringLiteral("10:00:05 bare time warning"),
    QStringLiteral("[2024-11-12 14:17:00] fail here"),
    QStringLiteral("plain line without anything"),
    QStringLiteral("Grüße, 日本語 \u202e evil FAILED"),
    QStringLiteral("I1112 14:18:00.123456 1 main.go:12] klog info"),
    QStringLiteral("{\"time\":1731420000123,\"level\":30,\"msg\":\"pino\"}"),
    QStringLiteral("1969-07-20T20:17:40.5-03:30 before the epoch, west of UTC"),
    QStringLiteral("9999-12-31T23:59:59+14:00 the last day there is"),
};

QList<qint64> allRows(const LogStore &store) {
    QList<qint64> rows;
    for (qint64 line = store.first(); line < store.end(); ++line)
        rows.append(line);
    return rows;
}

// The text of `rows` joined, as the log area shows them.
QString rowsText(const LogStore &store, const QList<qint64> &rows) {
    QStringList texts;
    for (const qint64 row : rows)
        texts.append(store.text(row));
    return texts.join(u'\n');
}

} // namespace

class TestLogStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines read back as they went in, in bytes, as text and without escapes, whether they
    // came as bytes or as text, over several chunks and blocks (one line longer than a block).
    void appendAndRead() {
        LogStore store;
        QStringList expected;
        QList<QByteArray> expectedBytes;
        const QString longLine(LogStore::kBlockBytes + 17, u'x');
        for (int i = 0; i < 3 * LogStore::kChunkLines; ++i) {
            QString line = kMixed[i % kMixed.size()] + QString::number(i);
            if (i == 5000)
                line = longLine;
            expected.append(line);
            expectedBytes.append(line.toUtf8());
            if (i % 2)
                store.append(QByteArrayView(line.toUtf8()));
            else
                store.append(QStringView(line));
        }
        // Bytes that are no UTF-8, or end inside a character: replacement characters.
        const QByteArray broken("bad \xff byte, unfinished \xe4");
        store.append(QByteArrayView(broken));
        expected.append(QString::fromUtf8(broken));
        expectedBytes.append(broken);
        QVERIFY(expected.last().endsWith(QChar::ReplacementCharacter));
        QCOMPARE(store.size(), expected.size());
        QCOMPARE(store.first(), 0);
        QCOMPARE(store.end(), expected.size());
        QString buffer; // reused from line to line, as a pass over the lines does
        for (qint64 line = 0; line < store.end(); ++line) {
            const QString &want = expected[line];
            QCOMPARE(store.raw(line), want);
            QCOMPARE(store.bytes(line), expectedBytes[line]);
            QCOMPARE(store.hasEscape(line), logview::hasEscape(want));
            QCOMPARE(store.text(line), logview::withoutEscapes(want));
            QCOMPARE(store.text(line, buffer), logview::withoutEscapes(want));
        }
        QCOMPARE(store.joined(), expected.join(u'\n') + u'\n');
        qint64 bytes = 0;
        for (const QByteArray &line : expectedBytes)
            bytes += line.size();
        QCOMPARE(store.textBytes(), bytes);
    }

    // Bytes as kubectl hands them over, cut anywhere (inside a character too), go into the
    // store as the lines they hold; the partial last line comes at the end.
    void fedAsItComes_data() {
        QTest::addColumn<int>("pieceBytes");
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("7 bytes") << 7;
        QTest::newRow("one read") << (1 << 20);
    }
    void fedAsItComes() {
        QFETCH(int, pieceBytes);
        QByteArray log;
        for (const QString &line : kMixed)
            log += line.toUtf8() + '\n';
        log += "last, unended \xe6\x97\xa5";
        logview::LogStore store;
        logview::LineAssembler assembler(1024);
        const auto take = [&store](QByteArrayView line) { store.append(line); };
        for (qsizetype at = 0; at < log.size(); at += pieceBytes)
            assembler.feed(
                QByteArrayView(log).sliced(at, std::min<qsizetype>(pieceBytes, log.size() - at)),
                take);
        QCOMPARE(store.size(), kMixed.size());
        assembler.finish(take);
        QCOMPARE(store.size(), kMixed.size() + 1);
        for (qsizetype i = 0; i < kMixed.size(); ++i)
            QCOMPARE(store.raw(i), kMixed[i]);
        QCOMPARE(store.raw(kMixed.size()), QStringLiteral("last, unended 日"));
    }

    // Dropping the oldest lines keeps the others under their numbers and with their text, and
    // gives back the memory of whole blocks; new lines go on numbering; an emptied store
    // numbers on.
    void trim() {
        LogStore store;
        const QString wide(300 * 1024, u'w'); // four to a block
        for (int i = 0; i < 20; ++i)
            store.append(QStringView(QString::number(i) + wide));
        for (int i = 20; i < 2 * LogStore::kChunkLines; ++i)
            store.append(QStringView(QString::number(i)));
        QCOMPARE(store.trimTo(LogStore::kChunkLines + 3), LogStore::kChunkLines - 3);
        QCOMPARE(store.first(), LogStore::kChunkLines - 3);
        QCOMPARE(store.size(), LogStore::kChunkLines + 3);
        for (qint64 line = store.first(); line < store.end(); ++line)
            QCOMPARE(store.raw(line), QString::number(line));
        QCOMPARE(store.textBytes(), store.joined().toUtf8().size() - store.size());
        QCOMPARE(store.trimTo(10'000'000), 0);

        store.dropOldest(2);
        store.append(QStringLiteral("next"));
        QCOMPARE(store.first(), LogStore::kChunkLines - 1);
        QCOMPARE(store.raw(store.end() - 1), QStringLiteral("next"));
        QCOMPARE(store.raw(store.first()), QString::number(LogStore::kChunkLines - 1));

        const qint64 end = store.end();
        store.dropOldest(store.size() + 5);
        QVERIFY(store.isEmpty());
        QCOMPARE(store.textBytes(), 0);
        store.append(QStringLiteral("after"));
        QCOMPARE(store.first(), end);
        QCOMPARE(store.raw(end), QStringLiteral("after"));
    }

    // A ring in use: a cap held batch after batch, the newest lines always there.
    void ring() {
        LogStore store;
        constexpr qsizetype kCap = 10'000;
        qint64 next = 0;
        for (int batch = 0; batch < 60; ++batch) {
            for (int i = 0; i < 397; ++i, ++next)
                store.append(QStringView(QStringLiteral("line %1 INFO").arg(next)));
            store.trimTo(kCap);
            QCOMPARE(store.size(), std::min<qsizetype>(next, kCap));
            QCOMPARE(store.raw(store.first()), QStringLiteral("line %1 INFO").arg(store.first()));
            QCOMPARE(store.raw(next - 1), QStringLiteral("line %1 INFO").arg(next - 1));
        }
    }

    // A checkpoint is a copy: it holds the same text (the very bytes, not a copy of them), and
    // stays as it was while the original appends, trims and clears; a copy that appends
    // leaves the original as it was.
    void copiesShareLines() {
        LogStore store;
        for (int i = 0; i < LogStore::kChunkLines + 10; ++i)
            store.append(QStringView(QStringLiteral("%1 INFO").arg(i)));
        const LogStore checkpoint = store;
        QCOMPARE(checkpoint.size(), store.size());
        for (const qint64 line : {qint64(0), qint64(4000), checkpoint.end() - 1})
            QCOMPARE(checkpoint.bytes(line).data(), store.bytes(line).data());

        LogStore branch = store;
        for (int i = 0; i < 50; ++i) {
            store.append(QStringView(QStringLiteral("original %1").arg(i)));
            branch.append(QStringView(QStringLiteral("branch %1").arg(i)));
        }
        store.dropOldest(100);
        for (int i = 0; i < 50; ++i) {
            const qint64 line = checkpoint.end() + i;
            QCOMPARE(store.raw(line), QStringLiteral("original %1").arg(i));
            QCOMPARE(branch.raw(line), QStringLiteral("branch %1").arg(i));
        }
        store.clear();
        QCOMPARE(checkpoint.first(), 0);
        QCOMPARE(checkpoint.size(), LogStore::kChunkLines + 10);
        for (qint64 line = 0; line < checkpoint.end(); ++line)
            QCOMPARE(checkpoint.raw(line), QStringLiteral("%1 INFO").arg(line));
        QCOMPARE(branch.first(), 0);
        QCOMPARE(branch.raw(7), QStringLiteral("7 INFO"));
    }

    // A copy handed to another thread reads its lines whole while the original goes on adding
    // lines into the block and chunk they share, and trims away the ones the copy still holds.
    void copyReadElsewhere() {
        LogStore store;
        for (int i = 0; i < 1000; ++i)
            store.append(QStringView(QStringLiteral("before %1").arg(i)));
        const LogStore copy = store;
        std::atomic<bool> done = false;
        std::atomic<int> wrong = 0;
        std::atomic<int> passes = 0;
        std::thread reader([&] {
            QString buffer;
            while (!done.load() || passes.load() == 0) {
                for (qint64 line = copy.first(); line < copy.end(); ++line) {
                    if (copy.text(line, buffer) != QStringLiteral("before %1").arg(line))
                        ++wrong;
                }
                ++passes;
            }
        });
        for (int i = 0; i < 3 * LogStore::kChunkLines; ++i) {
            store.append(QStringView(QStringLiteral("after %1").arg(i)));
            store.trimTo(500);
        }
        done = true;
        reader.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(passes.load() > 0);
        QCOMPARE(store.raw(store.end() - 1),
                 QStringLiteral("after %1").arg(3 * LogStore::kChunkLines - 1));
    }

    // The level filter over the stored facts keeps what it keeps over the text, under every
    // choice of chips, also behind a merged line's prefix.
    void filterReadsTheRecords_data() {
        QTest::addColumn<qsizetype>("prefixWidth");
        QTest::newRow("a pod's lines") << qsizetype(0);
        QTest::newRow("merged, behind the tag and time") << qsizetype(9);
    }
    void filterReadsTheRecords() {
        QFETCH(qsizetype, prefixWidth);
        LogStore store(prefixWidth);
        QStringList lines;
        for (const QString &line : kMixed) {
            lines.append(prefixWidth > 0 ? QStringLiteral("[pod-a]  ") + line : line);
            store.append(QStringView(lines.last()));
        }
        const QList<logview::LogLevel> &levels = logview::logLevels();
        for (int mask = 0; mask < (1 << levels.size()); ++mask) {
            QStringList chosen;
            for (qsizetype i = 0; i < levels.size(); ++i) {
                if (mask & (1 << i))
                    chosen.append(levels[i].key);
            }
            const logview::LineFilter filter(chosen, prefixWidth);
            for (qint64 line = 0; line < store.end(); ++line) {
                const QString clean = logview::withoutEscapes(lines[line]);
                if (filter.keeps(store.levelFacts(line)) != filter.keeps(clean))
                    QFAIL(qPrintable(QStringLiteral("%1 with %2").arg(clean, chosen.join(u','))));
            }
        }
    }

    // Each line's time and bar level come back from its record as the timeline reads them of
    // its text: zones east and west, before the epoch, the farthest date, bare times, none.
    void readingsKept() {
        LogStore store;
        store.append(kMixed);
        logview::StructuredLineParser parser;
        int timed = 0;
        for (qint64 line = 0; line < store.end(); ++line) {
            const logview::TimelineReading want =
                logview::timelineReading(logview::withoutEscapes(kMixed[line]), parser);
            const logview::TimelineReading got = store.timelineReading(line);
            QCOMPARE(got.blank, want.blank);
            QCOMPARE(got.level, want.level);
            QCOMPARE(got.time.has_value(), want.time.has_value());
            if (!want.time)
                continue;
            ++timed;
            QCOMPARE(got.time->msecs, want.time->msecs);
            QCOMPARE(got.time->hasDate, want.time->hasDate);
            QCOMPARE(got.time->offsetSeconds, want.time->offsetSeconds);
        }
        QVERIFY(timed >= 10);
    }

    // Find over rows of the store, after the oldest lines went, matches as over their text.
    void findAfterTrim_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("regex");
        QTest::newRow("literal, any case") << "info" << false << false;
        QTest::newRow("literal, case") << "INFO" << true << false;
        QTest::newRow("expression, line anchors") << "^\\d{4}-\\d\\d" << false << true;
        QTest::newRow("expression matching empty") << "x*" << false << true;
        QTest::newRow("invalid expression") << "(" << false << true;
        QTest::newRow("empty pattern") << "" << false << false;
    }
    void findAfterTrim() {
        QFETCH(QString, pattern);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, regex);
        LogStore store;
        for (int round = 0; round < 5; ++round)
            store.append(kMixed);
        store.dropOldest(kMixed.size() + 3);
        QList<qint64> rows = allRows(store);
        rows.remove(4, 7); // rows the level filter left out
        const QString text = rowsText(store, rows);
        const logview::FindResult fromText =
            logview::findMatches(text, pattern, caseSensitive, regex);
        const logview::FindResult fromStore =
            logview::findMatches(store, rows, pattern, caseSensitive, regex);
        QCOMPARE(fromStore.ranges, fromText.ranges);
        QCOMPARE(fromStore.error, fromText.error);
        QCOMPARE(fromStore.error.isEmpty(), pattern != u"(");
        QCOMPARE(fromStore.ranges.isEmpty(), pattern.isEmpty() || pattern == u"(");
        // The cap counts the same.
        const logview::FindResult capped =
            logview::findMatches(store, rows, pattern, caseSensitive, regex, 3);
        QCOMPARE(capped.ranges,
                 fromText.ranges.first(std::min<qsizetype>(3, fromText.ranges.size())));
        QCOMPARE(capped.capped, fromText.ranges.size() > 3);
    }

    // Over many rows the search runs on several threads: the matches, their offsets and the
    // cap (reached in the middle of the rows) are those of one search over their text.
    void findOverManyRows_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<qsizetype>("cap");
        QTest::newRow("literal, every line") << "info" << false << qsizetype(1'000'000);
        QTest::newRow("literal, capped midway") << "info" << false << qsizetype(30'000);
        QTest::newRow("expression, capped midway") << "\\d+ INFO" << true << qsizetype(25'001);
        QTest::newRow("literal, rare") << "line 4444" << false << qsizetype(1'000'000);
    }
    void findOverManyRows() {
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        QFETCH(qsizetype, cap);
        LogStore store;
        for (int i = 0; i < 60'000; ++i)
            store.append(QStringView(i % 3 ? QStringLiteral("line %1 INFO Grüße").arg(i)
                                           : QStringLiteral("line %1 \x1b[1mINFO\x1b[0m").arg(i)));
        store.dropOldest(1234);
        QList<qint64> rows;
        for (qint64 line = store.first(); line < store.end(); ++line) {
            if (line % 7)
                rows.append(line);
        }
        const logview::FindResult fromText =
            logview::findMatches(rowsText(store, rows), pattern, false, regex, cap);
        const logview::FindResult fromStore =
            logview::findMatches(store, rows, pattern, false, regex, cap);
        QVERIFY(!fromText.ranges.isEmpty());
        QCOMPARE(fromStore.capped, fromText.capped);
        QCOMPARE(fromStore.ranges.size(), fromText.ranges.size());
        QCOMPARE(fromStore.ranges, fromText.ranges);
    }

    // The pattern row over rows of the store keeps, drops and gives context as over their
    // text, on one thread and in chunks on several.
    void grepOverRows_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("context");
        QTest::addColumn<int>("lines");
        QTest::newRow("keep, context") << "error" << false << false << 2 << 500;
        QTest::newRow("drop") << "info" << false << true << 0 << 500;
        QTest::newRow("expression, context, many rows")
            << "7\\d ERROR" << true << false << 3 << 60'000;
        QTest::newRow("escapes between the letters") << "bold" << false << false << 1 << 40'000;
        QTest::newRow("invalid expression") << "(" << true << false << 0 << 10;
    }
    void grepOverRows() {
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        QFETCH(bool, drop);
        QFETCH(int, context);
        QFETCH(int, lines);
        LogStore store;
        for (int i = 0; i < lines; ++i)
            store.append(QStringView(i % 11 == 0
                                         ? QStringLiteral("%1 ERROR \x1b[1mbo\x1b[0mld").arg(i)
                                         : QStringLiteral("%1 INFO fine").arg(i)));
        store.dropOldest(3);
        QList<qint64> rows;
        for (qint64 line = store.first(); line < store.end(); ++line) {
            if (line % 5)
                rows.append(line);
        }
        const QString text = rowsText(store, rows);
        const logview::GrepOptions options{pattern, regex, false, drop, context};
        const logview::GrepResult fromText =
            logview::grepLines(QStringView(text).split(u'\n'), options);
        const logview::GrepResult fromStore = logview::grepLines(store, rows, options);
        QCOMPARE(fromStore.off, fromText.off);
        QCOMPARE(fromStore.error, fromText.error);
        QCOMPARE(fromStore.matchCount, fromText.matchCount);
        QCOMPARE(fromStore.rows, fromText.rows);
        QCOMPARE(fromStore.off, pattern == u"(");
        if (!fromStore.off)
            QVERIFY(fromStore.matchCount > 0);
    }

    // The timeline of the store's rows after a trim, in either order, is that of their text.
    void timelineAfterTrim() {
        LogStore store;
        for (int round = 0; round < 3; ++round)
            store.append(kMixed);
        store.dropOldest(5);
        for (const bool newestFirst : {false, true}) {
            QList<qint64> rows = allRows(store);
            if (newestFirst)
                std::reverse(rows.begin(), rows.end());
            const logview::Timeline fromText = logview::computeTimeline(rowsText(store, rows));
            const logview::Timeline fromStore = logview::computeTimeline(store, rows);
            QVERIFY(fromText.shown());
            QCOMPARE(fromStore.timedLines, fromText.timedLines);
            QCOMPARE(fromStore.linesWithoutTime, fromText.linesWithoutTime);
            QCOMPARE(fromStore.bucketMsecs, fromText.bucketMsecs);
            QCOMPARE(fromStore.displayOffsetSeconds, fromText.displayOffsetSeconds);
            QCOMPARE(fromStore.datesKnown, fromText.datesKnown);
            QCOMPARE(fromStore.maxTotal, fromText.maxTotal);
            QCOMPARE(fromStore.buckets.size(), fromText.buckets.size());
            for (qsizetype i = 0; i < fromText.buckets.size(); ++i) {
                QCOMPARE(fromStore.buckets[i].startMsecs, fromText.buckets[i].startMsecs);
                QCOMPARE(fromStore.buckets[i].counts, fromText.buckets[i].counts);
                QCOMPARE(fromStore.buckets[i].firstLine, fromText.buckets[i].firstLine);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLogStore)
#include "tst_log_store.moc"
