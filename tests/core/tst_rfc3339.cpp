// The one reader of written times: RFC 3339 and the near forms that logs use (zones with and
// without colon, a blank for the "T", a decimal comma), checked against the instant they name.
#include "utils/rfc3339.h"

#include <QtTest>

namespace {

// "wall offset nanos length" of a reading (offset "local" when it names no zone), or "none".
QString describe(const std::optional<rfc3339::Reading> &r) {
    if (!r)
        return QStringLiteral("none");
    // The wall seconds are printed as if they were UTC, so the clock appears as written and the
    // machine's own zone has no say: 14:13:36+09:00 is described as 14:13:36 with 32400 beside it.
    const QDateTime wall = QDateTime::fromSecsSinceEpoch(r->wallSeconds, Qt::UTC);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
        .arg(r->offsetSeconds ? QString::number(*r->offsetSeconds) : QStringLiteral("local"))
        .arg(r->nanos)
        .arg(r->length);
}

} // namespace

// Each row of reads_data() goes through describe(), which flattens a reading into one string, so a
// single comparison covers wall time, offset, nanoseconds and length. zoneFormsAgree() then checks
// the instant itself.
class TestRfc3339 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lenient"); // blank separator, zone not required: the log forms
        QTest::addColumn<QString>("expected");

        QTest::newRow("API server, Z")
            << "2024-11-12T05:13:36Z" << false << "2024-11-12T05:13:36 0 0 20";
        // Nine hours are 32400 seconds. The length is 19 for date and time, 10 for the dot and its
        // digits, and 6 for the zone.
        QTest::newRow("nanoseconds, +hh:mm") << "2024-11-12T14:13:36.123456789+09:00" << false
                                             << "2024-11-12T14:13:36 32400 123456789 35";
        // The tenth digit adds nothing to the nanoseconds but still counts in the length: 19 + 11
        // + 1 = 31.
        QTest::newRow("digits past the ninth dropped")
            << "2024-11-12T14:13:36.1234567891Z" << false << "2024-11-12T14:13:36 0 123456789 31";
        QTest::newRow("zone without colon, as zap's ISO 8601 encoder writes it")
            << "2024-11-12T14:13:36.574+0900" << false << "2024-11-12T14:13:36 32400 574000000 28";
        // The sign covers the minutes too: -(3 * 3600 + 30 * 60) = -12600. The length stops at 24,
        // before the blank and the text after it.
        QTest::newRow("zone west without colon")
            << "2024-11-12T01:13:36-0330 rest" << false << "2024-11-12T01:13:36 -12600 0 24";
        QTest::newRow("zone of hours alone")
            << "2024-11-12T14:13:36+09 x" << false << "2024-11-12T14:13:36 32400 0 22";
        QTest::newRow("decimal comma, as Python's asctime")
            << "2024-11-12 14:13:36,574" << true << "2024-11-12T14:13:36 local 574000000 23";
        QTest::newRow("blank separator refused by the strict form")
            << "2024-11-12 14:13:36Z" << false << "none";
        QTest::newRow("no zone refused by the strict form")
            << "2024-11-12T14:13:36" << false << "none";
        QTest::newRow("no zone read as local by the log form")
            << "2024-11-12T14:13:36 INFO" << true << "2024-11-12T14:13:36 local 0 19";
        // A malformed or out-of-range zone fails the strict form. The lenient one falls back to
        // the time alone, with length 19, leaving the whole zone text unread instead of taking
        // "+09" out of "+090".
        for (const char *bad : {"+09:0", "+090", "+2400", "+09:60", "+09:"}) {
            const QString text = QStringLiteral("2024-11-12T14:13:36") + QLatin1String(bad);
            QTest::addRow("half a zone %s: strict", bad) << text << false << "none";
            QTest::addRow("half a zone %s: local", bad)
                << text << true << "2024-11-12T14:13:36 local 0 19";
        }
        QTest::newRow("calendar checked") << "2023-02-29T00:00:00Z" << false << "none";
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << false
                                  << "2024-02-29T00:00:00 0 0 20";
        QTest::newRow("dot without digits") << "2024-11-12T14:13:36.Z" << false << "none";
        // Lenient eases the separator and the zone only; the seconds are still required.
        QTest::newRow("cut short") << "2024-11-12T14:13" << true << "none";
    }

    void reads() {
        QFETCH(QString, text);
        QFETCH(bool, lenient);
        const rfc3339::Form form =
            lenient ? rfc3339::Form{.blankSeparator = true, .zoneRequired = false}
                    : rfc3339::Form{};
        QTEST(describe(rfc3339::read(text, form)), "expected");
    }

    // A zone with and without colon names the same instant.
    void zoneFormsAgree() {
        const auto colon = rfc3339::read(u"2024-11-12T14:13:36.574+09:00");
        const auto compact = rfc3339::read(u"2024-11-12T14:13:36.574+0900");
        QVERIFY(colon && compact);
        // The offset is subtracted from the wall time: 14:13:36 less nine hours is 05:13:36. The
        // .574 has no part in whole seconds.
        QCOMPARE(compact->utcSeconds(), colon->utcSeconds());
        QCOMPARE(QDateTime::fromSecsSinceEpoch(compact->utcSeconds(), Qt::UTC),
                 QDateTime(QDate(2024, 11, 12), QTime(5, 13, 36), Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(TestRfc3339)
#include "tst_rfc3339.moc"
