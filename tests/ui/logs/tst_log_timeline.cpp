// The log timeline: buckets from the shown lines (sizes, levels, zones, lines without time,
// order), its tooltip texts, and the strip in the details panel over the fake kubectl (hover,
// click scrolls the log area, the filter and the checkpoint it follows).
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "log_panel_harness.h"
#include "logs/log_filter.h"
#include "logs/log_timeline.h"
#include "logs/log_timeline_item.h"
#include "screens/home_screen_state.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <ctime>
#include <memory>

// Checks how log text becomes a timeline of bars at three levels: the plain function
// computeTimeline, a LogTimelineChart built on its own, and the chart inside a log panel fed by a
// fake kubectl. The table-driven tests compare compact strings made by bars() and placed(), so a
// failure prints readable times and counts. The time zone is fixed for the whole process before
// the first line is read, and expected results for times without a zone depend on it. Only strip()
// builds the panel; it goes through hover, click, filter, checkpoint and following in one run,
// where later steps build on the state left by earlier ones.
Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

using logview::Timeline;

namespace {

// The non-empty buckets as "MM-dd HH:mm:ss e/w/i/d/o @first", times in the display zone.
QStringList bars(const Timeline &timeline) {
    QStringList out;
    for (const logview::TimelineBucket &b : timeline.buckets) {
        // Empty buckets are left out here, so a gap shows only in the jump between two starts;
        // buckets() compares the full bucket count separately.
        if (b.total == 0)
            continue;
        // The display offset is added to the instant and the sum printed as UTC, so the text does
        // not depend on the zone of the process. With an offset of 7200 s, 10:00:00Z prints as
        // 12:00:00.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(
            b.startMsecs + timeline.displayOffsetSeconds * 1000LL, Qt::UTC);
        // The counts stand in the order error, warning, info, debug, other, the same order as the
        // names in placed().
        out << QStringLiteral("%1 %2/%3/%4/%5/%6 @%7")
                   .arg(start.toString(QStringLiteral("MM-dd HH:mm:ss")))
                   .arg(b.counts[0])
                   .arg(b.counts[1])
                   .arg(b.counts[2])
                   .arg(b.counts[3])
                   .arg(b.counts[4])
                   .arg(b.firstLine);
    }
    return out;
}

// Joins without a final newline, so the last string is the last line and no empty line follows it.
QString lines(const QStringList &l) {
    return l.join(u'\n');
}

// Where the timeline puts one line: "instant level" with the instant in UTC to the millisecond
// ("…L" for a time without zone, as written), the level of its bar; "untimed" for none.
QString placed(const QString &line) {
    const std::optional<logview::LineTime> t = logview::lineTime(line);
    if (!t)
        return QStringLiteral("untimed");
    // The parsed msecs are the clock time as written, so the offset is taken off to reach UTC:
    // 14:13:36 with +09:00 loses 32400 s and becomes 05:13:36. Without a zone nothing is taken
    // off, and the L at the end marks that the instant is still a local one.
    const qint64 utc = t->msecs - t->offsetSeconds.value_or(0) * 1000LL;
    const QString instant = QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC)
                                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                            (t->offsetSeconds ? QStringLiteral("Z") : QStringLiteral("L"));
    // The line is given twice because a single timed line yields a timeline without buckets. Both
    // copies have the same time and level, so they meet in one bucket and the level is the one
    // whose count is 2.
    const Timeline timeline = logview::computeTimeline(line + u'\n' + line);
    static const char *const names[] = {"error", "warning", "info", "debug", "other"};
    // Stays in the result when no bucket counts both copies at one level, so that such a line
    // fails the comparison visibly.
    QString level = QStringLiteral("?");
    for (const logview::TimelineBucket &b : timeline.buckets) {
        for (int i = 0; i < logview::kTimelineLevelCount; ++i) {
            if (b.counts[size_t(i)] == 2)
                level = QLatin1StringView(names[i]);
        }
    }
    return instant + u' ' + level;
}

using quillmar::test::kEmptyList;

// Two minutes of a service's log, long enough to scroll: errors at 10:00:05 and 10:01:30, a
// stack line without a time, a hundred debug lines at 10:00:05 and another hundred at 10:01:00.
QByteArray podLog() {
    QByteArray log = "2024-01-15T10:00:00Z INFO starting\n"
                     "2024-01-15T10:00:05Z ERROR connect failed\n"
                     "    at db.Pool.open(Pool.java:10)\n";
    for (int i = 0; i < 100; ++i)
        log += "2024-01-15T10:00:05.500Z DEBUG retrying " + QByteArray::number(i) + '\n';
    log += "2024-01-15T10:00:30Z WARN slow start\n";
    for (int i = 0; i < 100; ++i)
        log += "2024-01-15T10:01:00Z DEBUG polling " + QByteArray::number(i) + '\n';
    log += "2024-01-15T10:01:30Z ERROR gave up\n"
           "2024-01-15T10:02:00Z DEBUG idle\n";
    return log;
}

} // namespace

class TestLogTimeline : public QObject {
    Q_OBJECT

private:
    // Declared before m_panel, so that when a failed check leaves strip() early the members are
    // still destroyed in the order strip() uses at its end: first the panel, then the fake it
    // talks to.
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::LogPanelHarness> m_panel;
    // Taken from m_panel like m_window, and set back to null when strip() destroys the panel.
    HomeScreenState *m_state = nullptr;
    QQuickWindow *m_window = nullptr;

    // Gives null when the object found is not a T, so callers that run while the strip may be
    // absent, such as stripShown(), check the result first.
    template <typename T = QQuickItem> T *item(const char *name) const {
        return qobject_cast<T *>(m_panel->object(QLatin1StringView(name)));
    }
    LogTimelineChart *chart() const { return item<LogTimelineChart>("timelineChart"); }
    QObject *toolTip() const { return item<QObject>("timelineToolTip"); }
    // Asks for a height as well as visibility, since an item of no height can still count as
    // visible.
    bool stripShown() const {
        LogTimelineChart *c = chart();
        return c && c->isVisible() && c->height() > 0;
    }
    // bucketX() is in the chart's own coordinates, while the mouse functions of QTest want those
    // of the window, hence the mapping to the scene. Half a bar's width is added to stay clear of
    // the border with the next bar.
    QPoint barCentre(int bucket) const {
        LogTimelineChart *c = chart();
        const qreal x = c->bucketX(bucket) + c->bucketWidth() / 2;
        return c->mapToScene(QPointF(x, c->height() / 2)).toPoint();
    }
    QQuickItem *flick() const { return item("logList"); }
    // The top of shown line `line` of the log area, in the list's content coordinates (-1
    // while the line has no item).
    qreal blockTop(int line) const {
        // The view's content item also holds children that are not log lines, so they are told
        // apart by object name. Hidden ones are passed over, as a view can keep an unused delegate
        // that still carries an old index.
        QQuickItem *content = flick()->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *child : content->childItems()) {
            if (child->objectName() == QLatin1String("logLine") && child->isVisible() &&
                child->property("index").toInt() == line)
                return child->y();
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() {
        // Lines without a zone are local times: a zone an hour east of UTC (POSIX form, no DST,
        // no time zone files needed) shows that they are converted, and back for display.
        qputenv("TZ", "QMT-1");
        // Makes the C library read TZ again. In the POSIX form the number is what is added to
        // local time to get UTC, so -1 means an hour ahead of UTC: a local 10:00:00 is 09:00:00Z.
        tzset();
        // The Controls style is chosen when the first control is loaded, so both variables have to
        // be set before strip() builds the panel.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    }

    void buckets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("bucketSeconds");
        QTest::addColumn<int>("bucketCount");
        QTest::addColumn<QStringList>("bars");
        QTest::addColumn<int>("withoutTime");

        // The count includes both ends: from 10:00:00 to 10:01:30 are 90 seconds, hence 91
        // one-second bars. The first two lines differ only in their fraction and share a bar.
        QTest::newRow("90 s: one-second bars, fractions, a stack line without time")
            << lines({"2024-01-15T10:00:00.100Z INFO start", "2024-01-15T10:00:00.900Z ERROR boom",
                      "2024-01-15T10:00:01.000Z WARN slow", "    at stack.Frame(Foo.java:1)",
                      "2024-01-15T10:01:30Z DEBUG tick"})
            << true << 1 << 91
            << QStringList{"01-15 10:00:00 1/0/1/0/0 @0", "01-15 10:00:01 0/1/0/0/0 @2",
                           "01-15 10:01:30 0/0/0/1/0 @4"}
            << 1;
        // The local 10:00:03 is 09:00:03Z inside, and the display offset of an hour brings it
        // back. Starts are rounded down to the bar's width, so 10:09:59 falls in the bar of
        // 10:09:55, the 120th from 10:00:00.
        QTest::newRow("10 min: five-second bars, local times shown as written")
            << lines({"2024-01-15 10:00:03 info a", "2024-01-15 10:09:59 trace b"}) << true << 5
            << 120 << QStringList{"01-15 10:00:00 0/0/1/0/0 @0", "01-15 10:09:55 0/0/0/1/0 @1"}
            << 0;
        // One-minute bars would make 181 of them; two-minute bars make 91. The second line has two
        // blanks between date and time, which must still be read as a time.
        QTest::newRow("3 h: two-minute bars, bracketed times")
            << lines({"[2024-01-15 08:00:00] FAILED x", "[2024-01-15  11:00:00] exception y"})
            << true << 120 << 91
            << QStringList{"01-15 08:00:00 1/0/0/0/0 @0", "01-15 11:00:00 1/0/0/0/0 @1"} << 0;
        QTest::newRow("36 h: half-hour bars")
            << lines({"2024-01-15T00:10:00Z a", "2024-01-16T12:10:00Z b"}) << true << 1800 << 73
            << QStringList{"01-15 00:00:00 0/0/0/0/1 @0", "01-16 12:00:00 0/0/0/0/1 @1"} << 0;
        // Bars start at multiples of their width counted from the epoch, not at the first line.
        // 2024-01-01 is day 19723, an odd number, so its two-day bar begins the day before, on
        // 12-31; in the same way 06-01 falls in the bar of 05-31.
        QTest::newRow("5 months: two-day bars")
            << lines({"2024-01-01T00:00:00Z a", "2024-06-01T00:00:00Z b"}) << true << 172800 << 77
            << QStringList{"12-31 00:00:00 0/0/0/0/1 @0", "05-31 00:00:00 0/0/0/0/1 @1"} << 0;
        // 12:00:00+02:00 is 10:00:00Z, so the first two lines share a bar. The offset of the first
        // line is then used for the whole display, and 10:00:59Z appears as 12:00:59.
        QTest::newRow("zones: one instant in two zones, shown in the first line's")
            << lines({"2024-01-15T12:00:00+02:00 error a", "2024-01-15T10:00:00.5Z info b",
                      "2024-01-15T10:00:59Z plain"})
            << true << 1 << 60
            << QStringList{"01-15 12:00:00 1/0/1/0/0 @0", "01-15 12:00:59 0/0/0/0/1 @2"} << 0;
        // With the zone set in initTestCase the local 10:00:00 is 09:00:00Z, one second before the
        // other line. If local times were taken for UTC the two would lie an hour apart and there
        // would be far more than two bars.
        QTest::newRow("local and UTC lines meet on the instant")
            << lines({"2024-01-15 10:00:00 a", "2024-01-15T09:00:01Z b"}) << true << 1 << 2
            << QStringList{"01-15 10:00:00 0/0/0/0/1 @0", "01-15 10:00:01 0/0/0/0/1 @1"} << 0;
        // A bare time takes the zone of the dated line as well as its day: read as local, 23:59:59
        // would land an hour early, at 22:59:59Z, and the five one-second bars would not come out.
        QTest::newRow("bare times take the day of the dated line before them, over midnight")
            << lines({"time=\"2024-01-15T23:59:58Z\" level=info msg=x", "23:59:59 debug y",
                      "2024-01-16T00:00:01Z warn z", "00:00:02 error w"})
            << true << 1 << 5
            << QStringList{"01-15 23:59:58 0/0/1/0/0 @0", "01-15 23:59:59 0/0/0/1/0 @1",
                           "01-16 00:00:01 0/1/0/0/0 @2", "01-16 00:00:02 1/0/0/0/0 @3"}
            << 0;
        // On the day of the line before it, 00:00:01 would lie almost 24 hours back. It is
        // expected two seconds ahead instead, on 01-16, which gives the four bars 23:59:58 to
        // 00:00:01.
        QTest::newRow("bare times go on past midnight into the next day")
            << lines({"2024-01-15T23:59:58Z a", "23:59:59 b", "00:00:01 error c"}) << true << 1 << 4
            << QStringList{"01-15 23:59:58 0/0/0/0/1 @0", "01-15 23:59:59 0/0/0/0/1 @1",
                           "01-16 00:00:01 1/0/0/0/0 @2"}
            << 0;
        // The mirror case: on the same day 23:59:59 would be almost 24 hours after the line above
        // it, so it belongs to the day before, and three bars cover both lines.
        QTest::newRow("newest first, bare times go back before midnight")
            << lines({"2024-01-16T00:00:01Z a", "23:59:59 b"}) << true << 1 << 3
            << QStringList{"01-15 23:59:59 0/0/0/0/1 @1", "01-16 00:00:01 0/0/0/0/1 @0"} << 0;
        QTest::newRow("bare times before any dated line take the first one's day")
            << lines({"10:00:00 a", "2024-01-15T10:00:02Z b"}) << true << 1 << 3
            << QStringList{"01-15 10:00:00 0/0/0/0/1 @0", "01-15 10:00:02 0/0/0/0/1 @1"} << 0;
        // Without a date to borrow, both lines still have to fall on one common day, printed here
        // as 01-01; their distance of four seconds gives the five bars.
        QTest::newRow("bare times only")
            << lines({"10:00:00 error a", "10:00:04 b"}) << true << 1 << 5
            << QStringList{"01-01 10:00:00 1/0/0/0/0 @0", "01-01 10:00:04 0/0/0/0/1 @1"} << 0;
        QTest::newRow("unordered times: buckets in time order, first line the lowest index")
            << lines({"2024-01-15T10:00:05Z error a", "2024-01-15T10:00:01Z info b",
                      "2024-01-15T10:00:05Z warn c", "2024-01-15T10:00:03Z d"})
            << true << 1 << 5
            << QStringList{"01-15 10:00:01 0/0/1/0/0 @1", "01-15 10:00:03 0/0/0/0/1 @3",
                           "01-15 10:00:05 1/1/0/0/0 @0"}
            << 0;
        QTest::newRow("newest first: a bucket's first line is its newest")
            << lines({"2024-01-15T10:00:02Z info c", "2024-01-15T10:00:01Z error b",
                      "2024-01-15T10:00:01Z debug a", "2024-01-15T10:00:00Z info z"})
            << true << 1 << 3
            << QStringList{"01-15 10:00:00 0/0/1/0/0 @3", "01-15 10:00:01 1/0/0/1/0 @1",
                           "01-15 10:00:02 0/0/1/0/0 @0"}
            << 0;
        // Each of the eight lines is counted once. The first four are errors, among them "error
        // and debug", which does not count as debug too; then "WARNING: x and info" is a warning,
        // "information" an info, "TRACE" a debug and the last one other.
        QTest::newRow("levels: the chips' words, fail as error, the gravest wins")
            << lines({"2024-01-15T10:00:00Z fail to bind", "2024-01-15T10:00:00Z FATAL",
                      "2024-01-15T10:00:00Z Exception in thread",
                      "2024-01-15T10:00:00Z error and debug",
                      "2024-01-15T10:00:00Z WARNING: x and info",
                      "2024-01-15T10:00:00Z information", "2024-01-15T10:00:00Z TRACE",
                      "2024-01-15T10:00:00Z nothing here"})
            << true << 1 << 1 << QStringList{"01-15 10:00:00 4/1/1/1/1 @0"} << 0;
        // As wide as a timestamp with milliseconds (24 characters) and the blank after it, so a
        // merged line without a time keeps its text in the same column as the others.
        const QString noTime(25, u' ');
        QTest::newRow("merged logs: the time after each pod's tag field")
            << lines({"[cccc3] " + noTime + "Error: pod is gone",
                      "[aaaa1] 2024-01-15T10:00:00.100Z INFO a",
                      "[bb2]   2024-01-15T10:00:01.000Z error b", "[bb2]   " + noTime + "  at x",
                      "[INFO] 2024-01-15T10:00:01Z not a pod's tag"})
            << true << 1 << 2
            << QStringList{"01-15 10:00:00 0/0/1/0/0 @1", "01-15 10:00:01 1/0/0/0/0 @2"} << 3;
        // 1705312802.5 is 10:00:02.5Z in seconds and 1705312803000 is 10:00:03Z in milliseconds.
        // The klog line names neither year nor zone and must take both from its neighbours to land
        // at 10:00:05. The three without a time are the record with no time key, the one whose ts
        // is 12, and the line where a date follows hosts=.
        QTest::newRow("records: JSON and logfmt time keys, epoch seconds and ms, klog")
            << lines({R"({"ts":"2024-01-15T10:00:00.100Z","level":"error","msg":"a"})",
                      R"({"level":"info","@timestamp":"2024-01-15T10:00:01Z","msg":"b"})",
                      R"({"ts":1705312802.5,"level":"warn","msg":"c"})",
                      R"({"timestamp":1705312803000,"msg":"d"})",
                      "level=debug ts=2024-01-15T10:00:04Z msg=e",
                      "level=info hosts=3 time=\"2024-01-15T10:00:04Z\" msg=f",
                      "E0115 10:00:05.123456   12345 main.go:12] g failed",
                      R"({"msg":"no time","level":"info"})", R"({"ts":12,"msg":"too early"})",
                      "hosts=2024-01-15T10:00:00Z is no time key"})
            << true << 1 << 6
            << QStringList{"01-15 10:00:00 1/0/0/0/0 @0", "01-15 10:00:01 0/0/1/0/0 @1",
                           "01-15 10:00:02 0/1/0/0/0 @2", "01-15 10:00:03 0/0/0/0/1 @3",
                           "01-15 10:00:04 0/0/1/1/0 @4", "01-15 10:00:05 1/0/0/0/0 @6"}
            << 3;
        // 2024 is a leap year, so 02-29 is a real day while 02-30 is not. The three refused lines
        // are still counted, as lines without a time.
        QTest::newRow("impossible dates and times are no times")
            << lines({"2024-02-30T10:00:00Z error", "2024-01-15T25:00:00Z x", "99:99:99 y",
                      "2024-02-29T10:00:00Z a", "2024-02-29T10:00:01Z b"})
            << true << 1 << 2
            << QStringList{"02-29 10:00:00 0/0/0/0/1 @3", "02-29 10:00:01 0/0/0/0/1 @4"} << 3;
        // Two timed lines are needed for a timeline. Of the other three only "no time here" is
        // counted as without time; the empty line and the one of blanks are not.
        QTest::newRow("one timed line: hidden; empty lines are not counted")
            << lines({"2024-01-15T10:00:00Z error", "no time here", "", "  "}) << false << 0 << 0
            << QStringList{} << 1;
        QTest::newRow("no logs: hidden")
            << QStringLiteral("No logs available") << false << 0 << 0 << QStringList{} << 1;
    }

    void buckets() {
        QFETCH(QString, text);
        const Timeline t = logview::computeTimeline(text);
        QTEST(t.shown(), "shown");
        // A hidden timeline has a width of 0, which the rows without bars expect.
        QTEST(int(t.bucketMsecs / 1000), "bucketSeconds");
        QTEST(int(t.buckets.size()), "bucketCount");
        QTEST(bars(t), "bars");
        QTEST(t.linesWithoutTime, "withoutTime");
    }

    // Records of the loggers' families are placed at the instant they name, wherever the time
    // key stands and however the time is written, with the level they declare: one reader for
    // the fields view and the timeline.
    void placesRecords_data() {
        // The epoch second 1731388416 used in many rows is 2024-11-12T05:13:36Z, the same instant
        // as 14:13:36 at +09:00. So rows with numbers, UTC times and zoned times can expect one
        // result.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString pad(300, u'p'); // puts a key past the start of the line

        // The fraction .5741234 is cut to the millisecond, .574.
        QTest::newRow("zap: epoch seconds")
            << R"({"level":"info","ts":1731388416.5741234,"msg":"listening"})"
            << "2024-11-12T05:13:36.574Z info";
        QTest::newRow("zap ISO 8601: zone without colon")
            << R"({"level":"warn","ts":"2024-11-12T14:13:36.574+0900","msg":"slow"})"
            << "2024-11-12T05:13:36.574Z warning";
        QTest::newRow("zap console: a prefix with a zone without colon")
            << "2024-11-12T14:13:36.574+0900\tINFO\tserver/main.go:42\tlistening"
            << "2024-11-12T05:13:36.574Z info";
        QTest::newRow("zerolog: epoch ms")
            << R"({"level":"error","time":1731388416574,"message":"upstream"})"
            << "2024-11-12T05:13:36.574Z error";
        QTest::newRow("logrus text: time field")
            << R"(time="2024-11-12T14:13:36+09:00" level=debug msg="Started")"
            << "2024-11-12T05:13:36.000Z debug";
        QTest::newRow("slog text") << "time=2024-11-12T14:13:36.574+09:00 level=WARN msg=slow"
                                   << "2024-11-12T05:13:36.574Z warning";
        QTest::newRow("Grafana: t= and lvl=, zone without colon")
            << R"(t=2024-11-12T14:13:36+0900 lvl=eror msg="Failed to look up user")"
            << "2024-11-12T05:13:36.000Z error";
        // The padding puts the time key more than 300 characters into the line, so a reader that
        // looked only at the start would miss it. The message holds no level word either: info can
        // come only from the number 30.
        QTest::newRow("bunyan: time last, past the line's start, numeric level")
            << QStringLiteral(
                   R"({"name":"orders","pid":1,"level":30,"msg":"%1","time":"2024-11-12T05:13:36.574Z","v":0})")
                   .arg(pad)
            << "2024-11-12T05:13:36.574Z info";
        QTest::newRow("bunyan: numeric error level, no level word")
            << R"({"level":50,"msg":"boom","time":"2024-11-12T05:13:36.574Z"})"
            << "2024-11-12T05:13:36.574Z error";
        // The message contains "error", so a search for words would give the wrong level. The
        // declared number 20 has to win and makes it debug.
        QTest::newRow("pino: epoch ms, numeric level over a level word")
            << R"({"level":20,"time":1731388416574,"msg":"retrying after error"})"
            << "2024-11-12T05:13:36.574Z debug";
        QTest::newRow("Traefik: time last")
            << QStringLiteral(R"({"level":"info","msg":"%1","time":"2024-11-12T05:13:36Z"})")
                   .arg(pad)
            << "2024-11-12T05:13:36.000Z info";
        QTest::newRow("CloudEvents: time last, no level")
            << QStringLiteral(R"({"specversion":"1.0","id":"%1","time":"2024-11-12T05:13:36Z"})")
                   .arg(pad)
            << "2024-11-12T05:13:36.000Z other";
        // Serilog's compact format leaves out @l for its Information level, so a record with @t
        // and no @l counts as info and not as other.
        QTest::newRow("Serilog compact: @t, default level")
            << R"({"@t":"2024-11-12T05:13:36.5741234Z","@mt":"Hello {User}","User":"ann"})"
            << "2024-11-12T05:13:36.574Z info";
        QTest::newRow("Serilog compact: @l")
            << R"({"@t":"2024-11-12T05:13:36Z","@l":"FTL","@m":"gone"})"
            << "2024-11-12T05:13:36.000Z error";
        QTest::newRow("Microsoft JSON console: keys in another case")
            << R"({"Timestamp":"2024-11-12T05:13:36.574Z","LogLevel":"Warning","Message":"m"})"
            << "2024-11-12T05:13:36.574Z warning";
        QTest::newRow("structlog")
            << R"({"event":"login","level":"info","timestamp":"2024-11-12T05:13:36.574123Z"})"
            << "2024-11-12T05:13:36.574Z info";
        // No zone is written, hence the L: the clock time is expected unchanged, with the comma
        // read as the decimal point.
        QTest::newRow("python-json-logger: asctime with a decimal comma, local")
            << R"({"asctime":"2024-11-12 14:13:36,574","levelname":"WARNING","message":"m"})"
            << "2024-11-12T14:13:36.574L warning";
        // Both values lie deeper in the record: the level in record.level.name and the time in
        // record.time.
        QTest::newRow("loguru: the record's time")
            << R"({"text":"ready\n","record":{"level":{"name":"ERROR"},"message":"ready","time":{"repr":"2024-11-12 14:13:36.574000+09:00","timestamp":1731388416.574}}})"
            << "2024-11-12T05:13:36.574Z error";
        // The number is written as a string. Its size tells the unit: at this date seconds have 10
        // digits, milliseconds 13, microseconds 16 and nanoseconds 19.
        QTest::newRow("OpenTelemetry: nanoseconds")
            << R"({"Timestamp":"1731388416574000000","SeverityText":"INFO","Body":"b"})"
            << "2024-11-12T05:13:36.574Z info";
        QTest::newRow("microseconds") << R"({"ts":1731388416574123,"msg":"m"})"
                                      << "2024-11-12T05:13:36.574Z other";
        QTest::newRow("MongoDB")
            << R"({"t":{"$date":"2024-11-12T14:13:36.574+09:00"},"s":"W","c":"NETWORK","msg":"m"})"
            << "2024-11-12T05:13:36.574Z warning";
        QTest::newRow("logfmt key with @") << R"(@timestamp="2024-11-12T05:13:36Z" msg="hello")"
                                           << "2024-11-12T05:13:36.000Z other";
        // Eleven digits fit no unit: read as seconds this would be in the 26th century, as
        // milliseconds in July 1970. Giving no time keeps one odd number from stretching the whole
        // timeline.
        QTest::newRow("between the magnitudes: no time") << R"({"ts":17313884165,"msg":"m"})"
                                                         << "untimed";
        // As seconds this is in March 1973. Small numbers are more likely counters or uptimes than
        // times, so they are refused.
        QTest::newRow("before 2001: no time") << R"({"ts":99999999,"msg":"m"})"
                                              << "untimed";
        QTest::newRow("a time key in prose is no record's")
            << "Starting with ts=2024-11-12T05:13:36Z"
            << "untimed";
    }

    void placesRecords() {
        QFETCH(QString, line);
        QTEST(placed(line), "expected");
    }

    // A bar's level is the gravest level whose chip would show the line.
    void levelsAgreeWithTheChips_data() {
        // The rows name no expected level, because the test works it out from the chips' own
        // matching. They mix case, put words inside other words, split a word by a blank and add
        // letters outside ASCII, where two ways of matching could easily differ.
        QTest::addColumn<QString>("line");
        for (const char *line : {"ERROR x",
                                 "an Exception",
                                 "FAILED",
                                 "fatal",
                                 "Warn: disk",
                                 "WARNING",
                                 "INFO",
                                 "Information",
                                 "debug",
                                 "TRACE",
                                 "nothing",
                                 "errors and warnings",
                                 "infoWARN",
                                 "dEbUg then InFo",
                                 "trac e",
                                 "warn ınfo",
                                 "résumé error",
                                 "" /* empty */,
                                 "\xC3\x89RROR" /* É */,
                                 "wa rn",
                                 "xxinformationxx"}) {
            QTest::newRow(line) << QString::fromUtf8(line);
        }
    }

    void levelsAgreeWithTheChips() {
        QFETCH(QString, line);
        // The branches run from the gravest level down and the first hit wins, so "errors and
        // warnings" is an error. The error and fail chips share one level of bar, which is why
        // both are asked in the first branch.
        auto expected = logview::TimelineLevel::Other;
        if (logview::lineHasLevel(line, QStringLiteral("error")) ||
            logview::lineHasLevel(line, QStringLiteral("fail")))
            expected = logview::TimelineLevel::Error;
        else if (logview::lineHasLevel(line, QStringLiteral("warning")))
            expected = logview::TimelineLevel::Warning;
        else if (logview::lineHasLevel(line, QStringLiteral("info")))
            expected = logview::TimelineLevel::Info;
        else if (logview::lineHasLevel(line, QStringLiteral("debug")))
            expected = logview::TimelineLevel::Debug;
        QCOMPARE(logview::timelineLevelOf(line), expected);
    }

    void toolTips_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bucket");
        QTest::addColumn<QString>("expected");

        // Four one-second bars, 0 to 3, shown in the +02:00 of the first line. Bar 1 lies between
        // the lines and is empty, and bar 4 is the first index past the end.
        const QString zones = lines({"2024-01-15T12:00:00+02:00 error a",
                                     "2024-01-15T10:00:00Z info b", "2024-01-15T10:00:03Z c"});
        // The end of the range is the start of the next bar. Levels with a count of zero are not
        // named.
        QTest::newRow("counts per level, in the first line's zone")
            << zones << 0 << QStringLiteral("12:00:00 – 12:00:01\n2 lines: 1 error, 1 info");
        QTest::newRow("an empty bucket")
            << zones << 1 << QStringLiteral("12:00:01 – 12:00:02\nNo lines");
        // The dates depend on the whole timeline and not on the bar alone; this one ends exactly
        // at midnight, so its two ends carry different days.
        QTest::newRow("a timeline over midnight has dates")
            << lines({"2024-01-15T23:59:59Z debug y", "2024-01-16T00:00:01Z warn z"}) << 0
            << QStringLiteral("2024-01-15 23:59:59 – 2024-01-16 00:00:00\n1 line: 1 debug");
        QTest::newRow("outside the bars") << zones << 4 << QString();
    }

    void toolTips() {
        QFETCH(QString, text);
        QFETCH(int, bucket);
        // The chart needs no window for its texts. So short a text is read within setText(), so
        // the tooltip can be asked for at once.
        LogTimelineChart chart;
        chart.setText(text);
        QTEST(chart.toolTipText(bucket), "expected");
    }

    // A big text is read on a worker: the bars on view stay until its own are in, and of texts
    // set one after another only the last one's bars are shown.
    void bigTextIsReadOnAWorker() {
        const QString first =
            lines({"2024-01-15T10:00:00Z error a", "2024-01-15T10:00:02Z info b"});
        const QString second = lines({"2024-01-15T11:00:00Z warn c", "2024-01-15T11:30:00Z d"});
        const QString third =
            lines({"2024-01-15T12:00:00Z debug e", "x", "2024-01-15T12:00:09Z error f"});
        LogTimelineChart chart;
        // With a limit of 0 even these short texts go to the worker, so no big text has to be
        // made.
        chart.setInlineLimit(0);
        QSignalSpy changed(&chart, &LogTimelineChart::timelineChanged);
        chart.setText(first);
        QCOMPARE(chart.text(), first);
        QVERIFY(!chart.shown()); // not read yet
        QTRY_COMPARE(bars(chart.timeline()), bars(logview::computeTimeline(first)));
        // One signal for the first text. The count of 2 at the end shows that the third text added
        // one and that the second never reached the view.
        QCOMPARE(changed.size(), 1);

        chart.setText(second);
        chart.setText(third);
        // No event loop has run since the two calls, and the bars of the first text must still be
        // there rather than an empty strip.
        QCOMPARE(bars(chart.timeline()), bars(logview::computeTimeline(first)));
        QTRY_COMPARE(bars(chart.timeline()), bars(logview::computeTimeline(third)));
        QCOMPARE(chart.linesWithoutTime(), 1);
        QTest::qWait(100); // the second text's reading, had it ended later, is dropped
        QCOMPARE(bars(chart.timeline()), bars(logview::computeTimeline(third)));
        QCOMPARE(changed.size(), 2);
    }

    // The strip in the details panel: over the shown lines, hover, click, filter, checkpoint.
    void strip() {
        // The answers are in place before the panel is built, so calls made while it starts up
        // already find them.
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
        m_kubectl->respond({"logs", "web-1"}, podLog());
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>();
        m_state = m_panel->state();
        m_window = m_panel->window();
        QVERIFY(m_state && m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));

        m_state->selectPod(quillmar::test::panelPod(QStringLiteral("web-1")));
        QTRY_VERIFY(m_state->logs().has_value() && !m_state->isLoadingLogs());
        // The starting filter (debug, error, fail) shows the error and debug lines: 10:00:05 to
        // 10:02:00, one-second bars.
        QTRY_VERIFY(stripShown());
        const Timeline &t = chart()->timeline();
        // From 10:00:05 to 10:02:00 are 115 seconds, so one-second bars make 116 of them. With all
        // levels on there would be 121, and the width goes up to two seconds.
        QCOMPARE(t.bucketMsecs, 1000);
        QCOMPARE(bars(t),
                 (QStringList{"01-15 10:00:05 1/0/0/100/0 @0", "01-15 10:01:00 0/0/0/100/0 @101",
                              "01-15 10:01:30 1/0/0/0/0 @201", "01-15 10:02:00 0/0/0/1/0 @202"}));
        // The stack line has no level word, so the filter hides it and there is nothing untimed to
        // report.
        QCOMPARE(item("timelineUntimed")->isVisible(), false);

        // Hovering a bar names its range and counts; a click puts its first line at the top of
        // the log area.
        QTest::mouseMove(m_window, barCentre(0));
        QTRY_VERIFY(toolTip()->property("visible").toBool());
        QCOMPARE(toolTip()->property("text").toString(),
                 QStringLiteral("10:00:05 – 10:00:06\n101 lines: 1 error, 100 debug"));
        // Bar 55, because the bars are one second wide and the first stands for 10:00:05.
        const QPoint polling = barCentre(55); // 10:01:00
        QTest::mouseMove(m_window, polling);
        QTRY_COMPARE(toolTip()->property("text").toString(),
                     QStringLiteral("10:01:00 – 10:01:01\n100 lines: 100 debug"));
        // Hovering alone must not scroll. This is also the starting point that makes the move
        // after the click visible.
        QCOMPARE(flick()->property("contentY").toReal(), 0.0);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, polling);
        QTRY_COMPARE(flick()->property("contentY").toReal(), blockTop(101));
        QVERIFY(blockTop(101) > 0);

        // All levels on: every line counts, the stack line as one without time.
        for (const char *key : {"info", "warning"})
            m_state->logView()->toggleLogLevel(QLatin1StringView(key));
        // The warning and the starting line come in, which makes 203 timed lines into 205. The
        // wait is needed because the chart follows the filter only after a while.
        QTRY_COMPARE(chart()->timeline().timedLines, 205);
        QCOMPARE(bars(chart()->timeline()).first(), QStringLiteral("01-15 10:00:00 0/0/1/0/0 @0"));
        QTRY_VERIFY(item("timelineUntimed")->isVisible());
        QCOMPARE(item("timelineUntimed")->property("text").toString(),
                 QStringLiteral("1 line without time"));
        // Two minutes now: two-second bars. Newest first (the empty last line on top), the
        // 10:01:30 bucket's first shown line is the third.
        QCOMPARE(chart()->bucketSeconds(), 2);
        // Reversed, the empty line has index 0, the 10:02:00 line index 1 and the 10:01:30 error
        // index 2.
        m_state->logView()->toggleNewestFirst();
        QTRY_VERIFY(
            bars(chart()->timeline()).contains(QStringLiteral("01-15 10:01:30 1/0/0/0/0 @2")));

        // A checkpoint of these lines, then logs without a timestamp: the strip goes; back on the
        // checkpoint it shows again.
        m_state->createCheckpoint();
        m_kubectl.reset(); // a fresh script: its first rule answers the refresh
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"logs", "web-1"}, "no times here\nerror: still none\n");
        m_state->refreshLogs();
        QTRY_VERIFY(!m_state->isLoadingLogs() && m_state->logs()->startsWith(u"no times"));
        QTRY_VERIFY(!stripShown());
        m_state->checkpoints()->select(0);
        QTRY_VERIFY(stripShown());
        // The same 205 as before the refresh: the strip counts the checkpoint's text, not the logs
        // fetched last, and the levels switched on earlier still apply.
        QCOMPARE(chart()->timeline().timedLines, 205);

        // Following: lines that arrive join their buckets (newest first, under the empty last
        // line).
        m_kubectl.reset();
        m_kubectl = std::make_unique<FakeKubectl>();
        // One first line and five ticks, all with a time, give the six timed lines awaited below.
        // In reversed order the empty line is 0, the ticks are 1 to 5 and the first line is 6.
        m_kubectl->respondStreaming({"logs", "web-1", "-f"}, "2024-01-15T10:00:00Z ERROR first\n",
                                    "2024-01-15T10:00:01Z ERROR tick ", 5, 30);
        // Back to the current tab before following starts; on the checkpoint the strip would go on
        // showing its fixed text.
        m_state->checkpoints()->select(-1);
        m_state->logSession()->toggleFollow();
        QTRY_COMPARE(chart()->timeline().timedLines, 6);
        QCOMPARE(bars(chart()->timeline()),
                 (QStringList{"01-15 10:00:00 1/0/0/0/0 @6", "01-15 10:00:01 5/0/0/0/0 @1"}));
        // Switches following off again, so that no stream is wanted any more when the panel and
        // then the fake are taken down.
        m_state->logSession()->toggleFollow();

        // The panel goes while the fake still exists, and the two plain pointers obtained from it
        // are cleared at once so that nothing can use them afterwards.
        m_panel.reset();
        m_window = nullptr;
        m_state = nullptr;
        m_kubectl.reset();
    }
};

// A GUI application is needed here, since strip() shows a window and sends mouse events to it.
QTEST_MAIN(TestLogTimeline)
#include "tst_log_timeline.moc"
