// The merged logs of a workload and the fields view: the state over the fake kubectl, the
// log area's rows, and the level filter reading a record's declared level.
#include "fake_kubectl_control.h"
#include "home_state_fixture.h"
#include "logs/log_filter.h"
#include "logs/log_lines_model.h"
#include "logs/log_rows.h"
#include "logs/log_structured.h"
#include "utils/theme.h"

#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// A pod of the listing, owned by `owner` ("ReplicaSet/web-5d8f9c7b6"), or bare.
QByteArray podItem(const QString &name, const QString &owner = {}) {
    QString owners;
    if (!owner.isEmpty())
        owners = QStringLiteral(R"(, "ownerReferences": [{"kind": "%1", "name": "%2",
            "controller": true}])")
                     .arg(owner.section(u'/', 0, 0), owner.section(u'/', 1));
    return QStringLiteral(R"({"metadata": {"name": "%1", "namespace": "shop",
        "creationTimestamp": "2026-03-10T11:00:00Z"%2}, "status": {"phase": "Running",
        "containerStatuses": [{"ready": true, "restartCount": 0}]}})")
        .arg(name, owners)
        .toUtf8();
}

const QString kRs = QStringLiteral("ReplicaSet/web-5d8f9c7b6");
const QString kPodA = QStringLiteral("web-5d8f9c7b6-aaaa1");
const QString kPodB = QStringLiteral("web-5d8f9c7b6-bb2");
const QString kPodC = QStringLiteral("web-5d8f9c7b6-cccc3");

// A line of the merged view as shown: the pod's tag field, its kubelet time at second `second`
// of 11:00 (blanks for a negative one), then its text.
QString shownLine(const QString &tag, int second, const QString &text) {
    const QString tagField = (u'[' + tag + u']').leftJustified(8);
    const QString time =
        second < 0 ? QString(25, u' ')
                   : QStringLiteral("2026-03-10T11:00:%1.000Z ").arg(second, 2, 10, QChar(u'0'));
    return tagField + time + text;
}

// A line of `kubectl logs --timestamps` at second `second` of 11:00.
QByteArray streamed(int second, const char *text) {
    return QStringLiteral("2026-03-10T11:00:%1Z %2\n")
        .arg(second, 2, 10, QChar(u'0'))
        .arg(QString::fromUtf8(text))
        .toUtf8();
}

} // namespace

class TestWorkloadView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::HomeStateFixture> m_home;
    AppProvider *m_provider = nullptr;
    HomeScreenState *m_state = nullptr;

    // The listing: three pods of one Deployment's ReplicaSet, a StatefulSet's only pod and a
    // bare pod; then `rules`
    // script the logs.
    void start(const std::function<void(FakeKubectl &)> &rules) {
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, R"({"items": []})");
        m_kubectl->respond({"get", "pods"},
                           "{\"items\": [" + podItem(kPodA, kRs) + "," +
                               podItem(QStringLiteral("solo")) + "," +
                               podItem(QStringLiteral("db-0"), QStringLiteral("StatefulSet/db")) +
                               "," + podItem(kPodB, kRs) + "," + podItem(kPodC, kRs) + "]}");
        rules(*m_kubectl);
        m_home = std::make_unique<quillmar::test::HomeStateFixture>();
        m_provider = m_home->provider();
        m_state = m_home->state();
        QVERIFY(m_state);
        QCoro::waitFor(m_provider->loadPods());
        QCOMPARE(m_provider->pods().size(), 5);
    }

    [[nodiscard]] const Pod &pod(const QString &name) const {
        const QList<Pod> &pods = m_provider->pods();
        return *std::find_if(pods.cbegin(), pods.cend(),
                             [&](const Pod &p) { return p.name == name; });
    }

    [[nodiscard]] QList<qint64> logRuns() const {
        QList<qint64> pids;
        const QList<QStringList> calls = m_kubectl->calls();
        for (int i = 0; i < calls.size(); ++i) {
            if (calls[i].contains(QStringLiteral("--timestamps")))
                pids.append(m_kubectl->pidOf(i));
        }
        return pids;
    }

private Q_SLOTS:
    void cleanup() {
        m_state = nullptr;
        m_provider = nullptr;
        m_home.reset();
        m_kubectl.reset();
    }

    // Three pods' logs in time order, each line led by its pod's tag field; the pod whose
    // fetch failed shows its error line; the level filter and the way back to the one pod.
    void mergedLogsOfTheWorkload() {
        start([](FakeKubectl &k) {
            k.respond({"logs", kPodA, "--timestamps"},
                      "2026-03-10T11:00:01Z {\"level\":\"info\",\"msg\":\"error count 0\"}\n"
                      "2026-03-10T11:00:03Z ERROR a late\n");
            k.respond({"logs", kPodB, "--timestamps"},
                      "2026-03-10T11:00:02Z level=error msg=\"b broke\"\n");
            k.respond({"logs", kPodC, "--timestamps"}, "", "pod is gone\n", 1);
            k.respond({"logs", kPodB}, "b alone\n");
            k.respond({"logs", "solo"}, "solo says hi\n");
        });
        m_state->selectPod(pod(QStringLiteral("solo")));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QCOMPARE(m_state->logSession()->workloadPodCount(), 0); // a bare pod has no workload
        m_state->selectPod(pod(QStringLiteral("db-0")));
        QCOMPARE(m_state->logSession()->workloadPodCount(),
                 0); // nothing to merge with a workload's only pod

        m_state->selectPod(pod(kPodB));
        QCOMPARE(m_state->logSession()->workloadPodCount(), 3);
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->showWorkloadLogs();
        QVERIFY(m_state->logSession()->showingWorkload());
        QCOMPARE(m_state->logSession()->workloadName(), QStringLiteral("Deployment web"));
        QTRY_VERIFY(!m_state->isLoadingLogs());

        const QStringList lines = m_state->logs().value_or(QString()).split(u'\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].startsWith(QStringLiteral("[cccc3] ") + QString(25, u' ') + "Error: ") &&
                     lines[0].contains(QStringLiteral("pod is gone")),
                 qPrintable(lines[0]));
        QCOMPARE(lines.mid(1),
                 (QStringList{"[aaaa1] 2026-03-10T11:00:01.000Z "
                              "{\"level\":\"info\",\"msg\":\"error count 0\"}",
                              "[bb2]   2026-03-10T11:00:02.000Z level=error msg=\"b broke\"",
                              "[aaaa1] 2026-03-10T11:00:03.000Z ERROR a late"}));

        // Only "error" on: the info record stays out though its message says "error" (the
        // filter reads each line after its tag and time).
        for (const char *key : {"debug", "fail"})
            m_state->logView()->toggleLogLevel(QString::fromLatin1(key));
        QCOMPARE(m_state->logView()->selectedLogLevels(), QStringList{"error"});
        QCOMPARE(m_state->logSession()->filteredLogs(),
                 lines[0] + u'\n' + lines[2] + u'\n' + lines[3]);

        // Fields view of the merged rows: tag, one time (the kubelet's), then the fields; the
        // raw rows' times coloured as the highlighter's timestamps.
        m_state->logView()->toggleLogLevel(QStringLiteral("info"));
        LogLinesModel model;
        model.setSession(m_state->logSession());
        m_state->logView()->toggleFieldsView();
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.lineText(0), lines[0]);
        QCOMPARE(model.lineText(1),
                 QStringLiteral("[aaaa1] 2026-03-10T11:00:01.000Z info error count 0"));
        QCOMPARE(model.lineText(2),
                 QStringLiteral("[bb2]   2026-03-10T11:00:02.000Z error b broke"));
        QCOMPARE(model.lineText(3), lines[3]);
        for (int row : {1, 3}) {
            const QList<logview::StyledRun> runs = model.rowRuns(row);
            QVERIFY(runs.size() >= 2);
            QCOMPARE(runs[0].text, QStringLiteral("[aaaa1] "));
            QCOMPARE(runs[0].color, logview::podTagColour(0));
            QVERIFY(runs[1].text.startsWith(QStringLiteral("2026-03-10T11:00:0")));
            QCOMPARE(runs[1].color, QString::fromLatin1(AppTheme::accent));
        }
        m_state->logView()->toggleFieldsView();
        QCOMPARE(model.lineText(1), lines[1]);

        // Back to the one pod.
        m_state->logSession()->showPodLogs();
        QVERIFY(!m_state->logSession()->showingWorkload());
        QCOMPARE(m_state->logSession()->prefixWidth(), 0);
        QTRY_COMPARE(m_state->logs().value_or(QString()), QStringLiteral("b alone\n"));
    }

    // Followed, every merged pod streams from the second of its last fetched line (lines shown
    // already are skipped), a pod with nothing fetched from now on; a stream's failure becomes
    // its pod's error line and the others go on; back to the one pod ends every stream.
    void followsEveryMergedPod() {
        start([](FakeKubectl &k) {
            k.respondStreaming({"logs", kPodA, "-f"}, "2026-03-10T11:00:03Z ERROR a late\n",
                               "2026-03-10T11:00:09Z a tick ", -1, 20);
            k.respondStreaming({"logs", kPodB, "-f"}, {}, "2026-03-10T11:00:08Z b tick ", 2, 20);
            k.respond({"logs", kPodC, "-f"}, "", "pod is gone\n", 1);
            k.respond({"logs", kPodA, "--timestamps"}, "2026-03-10T11:00:01Z a early\n"
                                                       "2026-03-10T11:00:03Z ERROR a late\n");
            k.respond({"logs", kPodB, "--timestamps"}, "2026-03-10T11:00:02Z b early\n");
            k.respond({"logs", kPodC, "--timestamps"}, "");
            k.respond({"logs"}, "one pod\n");
        });
        m_state->selectPod(pod(kPodB));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->showWorkloadLogs();
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->toggleFollow();
        QVERIFY(m_state->logSession()->isFollowing());

        const auto logs = [this] { return m_state->logs().value_or(QString()); };
        QTRY_VERIFY2(logs().contains(QStringLiteral("[aaaa1] 2026-03-10T11:00:09.000Z a tick 3")),
                     qPrintable(logs()));
        QTRY_VERIFY(logs().contains(QStringLiteral("[bb2]   2026-03-10T11:00:08.000Z b tick 2")));
        QTRY_VERIFY(logs().contains(QStringLiteral("Error: pod is gone")));
        QCOMPARE(logs().count(QStringLiteral("ERROR a late")), 1);
        QVERIFY(logs().startsWith(QStringLiteral("[aaaa1] 2026-03-10T11:00:01.000Z a early\n")));
        QVERIFY(m_state->logSession()->isFollowing()); // the first pod's stream goes on

        const QList<QStringList> calls = m_kubectl->calls();
        qint64 streamOfA = 0;
        for (int i = 0; i < calls.size(); ++i) {
            if (!calls[i].contains(QStringLiteral("-f")))
                continue;
            const QString pod = calls[i].last(); // after "--"
            if (pod == kPodA) {
                QVERIFY(calls[i].contains(QStringLiteral("--since-time=2026-03-10T11:00:03Z")));
                streamOfA = m_kubectl->pidOf(i);
            } else if (pod == kPodC) {
                QVERIFY(calls[i].contains(QStringLiteral("--tail=0")));
            }
            QVERIFY(calls[i].contains(QStringLiteral("--timestamps")));
        }
        QVERIFY(streamOfA != 0);

        m_state->logSession()->showPodLogs();
        QVERIFY(!m_state->logSession()->isFollowing());
        QTRY_VERIFY(!processAlive(streamOfA));
        QTRY_COMPARE(logs(), QStringLiteral("one pod\n"));
    }

    // Followed, the merged pods' lines show in time order though one pod's stream lags: lines
    // held for the hold window are placed in order through the usual append; a line later than
    // that goes in place among the lines shown, fetched ones included (the text is built anew
    // then). Equal times keep their arrival order, a line without a time stays with its pod's
    // line before it, and the line cap still holds. Pod A's and B's streams bring their lines
    // (after their delay) and end; C's stream stays open and brings nothing.
    void followedLinesInTimeOrder_data() {
        QTest::addColumn<QByteArray>("aStream");
        QTest::addColumn<int>("aDelayMs");
        QTest::addColumn<QByteArray>("bStream");
        QTest::addColumn<int>("bDelayMs");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("lineCap");
        QTest::addColumn<QStringList>("text");
        QTest::addColumn<bool>("rebuilt");
        const QString a = QStringLiteral("aaaa1"), b = QStringLiteral("bb2");
        const QStringList fetched{shownLine(a, 1, "a1"), shownLine(b, 2, "b2"),
                                  shownLine(a, 5, "a5")};
        QTest::newRow("lag within the hold: appended in order")
            << streamed(5, "a5") + streamed(8, "a8") << 0 << streamed(6, "b6") << 300 << 3000
            << 10000 << fetched + QStringList{shownLine(b, 6, "b6"), shownLine(a, 8, "a8")}
            << false;
        QTest::newRow("equal times in arrival order")
            << streamed(7, "a7") + streamed(8, "a8") << 300 << streamed(8, "b8") << 0 << 3000
            << 10000
            << fetched +
                   QStringList{shownLine(a, 7, "a7"), shownLine(b, 8, "b8"), shownLine(a, 8, "a8")}
            << false;
        QTest::newRow("a line without a time stays with its pod's line")
            << streamed(6, "a6 boom") + "  at frame 1\n  at frame 2\n"
            << 300 << streamed(6, "b6") + streamed(7, "b7") << 0 << 3000 << 10000
            << fetched + QStringList{shownLine(b, 6, "b6"), shownLine(a, 6, "a6 boom"),
                                     shownLine(a, -1, "  at frame 1"),
                                     shownLine(a, -1, "  at frame 2"), shownLine(b, 7, "b7")}
            << false;
        QTest::newRow("later than the hold: in place")
            << streamed(8, "a8") + "  at x\n"
            << 0 << streamed(5, "b5") + streamed(6, "b6") << 1500 << 20 << 10000
            << fetched + QStringList{shownLine(b, 5, "b5"), shownLine(b, 6, "b6"),
                                     shownLine(a, 8, "a8"), shownLine(a, -1, "  at x")}
            << true;
        QTest::newRow("later than the hold: among the fetched lines")
            << streamed(8, "a8") << 0 << streamed(3, "b3") + streamed(9, "b9") << 1500 << 20
            << 10000
            << QStringList{shownLine(a, 1, "a1"), shownLine(b, 2, "b2"), shownLine(b, 3, "b3"),
                           shownLine(a, 5, "a5"), shownLine(a, 8, "a8"), shownLine(b, 9, "b9")}
            << true;
        QTest::newRow("line cap after placing")
            << streamed(8, "a8") << 0 << streamed(3, "b3") << 1500 << 20 << 4
            << QStringList{shownLine(b, 2, "b2"), shownLine(b, 3, "b3"), shownLine(a, 5, "a5"),
                           shownLine(a, 8, "a8")}
            << true;
    }

    void followedLinesInTimeOrder() {
        QFETCH(QByteArray, aStream);
        QFETCH(int, aDelayMs);
        QFETCH(QByteArray, bStream);
        QFETCH(int, bDelayMs);
        QFETCH(int, holdMs);
        QFETCH(int, lineCap);
        QFETCH(QStringList, text);
        QFETCH(bool, rebuilt);
        start([&](FakeKubectl &k) {
            k.respond({"logs", kPodA, "-f"}, aStream, {}, 0, aDelayMs);
            k.respond({"logs", kPodB, "-f"}, bStream, {}, 0, bDelayMs);
            k.respondStreaming({"logs", kPodC, "-f"}, {}, "2026-03-10T11:00:59Z c ", -1, 600000);
            k.respond({"logs", kPodA, "--timestamps"}, streamed(1, "a1") + streamed(5, "a5"));
            k.respond({"logs", kPodB, "--timestamps"}, streamed(2, "b2"));
            k.respond({"logs", kPodC, "--timestamps"}, "");
            k.respond({"logs"}, "one pod\n");
        });
        m_state->logSession()->setMergedHoldWindow(std::chrono::milliseconds(holdMs));
        m_state->logSession()->setFollowLineCap(lineCap);
        m_state->selectPod(pod(kPodA));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->showWorkloadLogs();
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->toggleFollow();
        QVERIFY(m_state->logSession()->isFollowing());

        // Each change of the text while following: an append or a whole new text.
        int appends = 0;
        int rebuilds = 0;
        quint64 revision = m_state->logSession()->logsRevision();
        QObject watch; // the watch ends with this test
        connect(m_state, &HomeScreenState::changed, &watch, [&] {
            if (m_state->logSession()->logsRevision() == revision)
                return;
            revision = m_state->logSession()->logsRevision();
            if (m_state->logSession()->lastAppend().revision == revision)
                ++appends;
            else
                ++rebuilds;
        });
        const auto logs = [this] { return m_state->logs().value_or(QString()); };
        QTRY_COMPARE_WITH_TIMEOUT(logs(), text.join(u'\n') + u'\n', 10000);
        QVERIFY(m_state->logSession()->isFollowing()); // C's stream goes on
        // In order by appends alone, or with the late lines placed by building the text anew
        // (once per batch that holds one; a loaded machine may hand a stream's lines over in
        // more than one batch).
        if (rebuilt) {
            QVERIFY(rebuilds >= 1);
        } else {
            QVERIFY(appends > 0);
            QCOMPARE(rebuilds, 0);
        }
    }

    // Beyond the limit only the first pods are followed (each is a kubectl process), and the
    // snack bar says so.
    void followsAtMostTheLimit() {
        start([](FakeKubectl &k) {
            k.respondStreaming({"logs", "-f"}, {}, "2026-03-10T11:00:09Z tick ", -1, 50);
            k.respond({"logs", "--timestamps"}, "2026-03-10T11:00:01Z early\n");
            k.respond({"logs"}, "one pod\n");
        });
        m_state->logSession()->setFollowedPodLimit(2);
        m_state->selectPod(pod(kPodA));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        m_state->logSession()->showWorkloadLogs();
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QSignalSpy snack(m_state, &HomeScreenState::snackBar);
        m_state->logSession()->toggleFollow();
        QCOMPARE(snack.count(), 1);
        QCOMPARE(snack.at(0).at(0).toString(),
                 QStringLiteral("Following the first 2 of 3 pods; the others keep their fetched "
                                "lines"));
        const auto logs = [this] { return m_state->logs().value_or(QString()); };
        QTRY_VERIFY(logs().contains(QStringLiteral("[aaaa1] 2026-03-10T11:00:09.000Z tick 1")));
        QTRY_VERIFY(logs().contains(QStringLiteral("[bb2]   2026-03-10T11:00:09.000Z tick 1")));
        QVERIFY(!logs().contains(QStringLiteral("[cccc3] 2026-03-10T11:00:09.000Z")));
        const QList<QStringList> calls = m_kubectl->calls();
        QCOMPARE(
            std::count_if(calls.cbegin(), calls.cend(),
                          [](const QStringList &c) { return c.contains(QStringLiteral("-f")); }),
            2);
        m_state->logSession()->toggleFollow();
        QVERIFY(!m_state->logSession()->isFollowing());
    }

    // Choosing another pod while the pods' logs are fetched ends every kubectl run of the fetch.
    void anotherPodEndsTheFetch() {
        start([](FakeKubectl &k) {
            k.respond({"logs", "--timestamps"}, "2026-03-10T11:00:01Z slow\n", {}, 0, 600000);
            k.respond({"logs", "solo"}, "solo says hi\n");
        });
        m_state->selectPod(pod(kPodA));
        m_state->logSession()->showWorkloadLogs();
        QTRY_COMPARE(logRuns().size(), 3);
        const QList<qint64> runs = logRuns();
        QTRY_VERIFY(std::all_of(runs.cbegin(), runs.cend(), processAlive));

        m_state->selectPod(pod(QStringLiteral("solo")));
        QVERIFY(!m_state->logSession()->showingWorkload());
        QVERIFY(!m_state->logSession()->isFetchingWorkload());
        QTRY_VERIFY(std::none_of(runs.cbegin(), runs.cend(), processAlive));
        QTRY_COMPARE(m_state->logs().value_or(QString()), QStringLiteral("solo says hi\n"));
    }

    // The level filter takes a record's declared level before the word test, after the tag.
    void filterByDeclaredLevel_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<int>("prefixWidth");
        QTest::addColumn<bool>("kept");
        const QString infoJson = QStringLiteral(R"({"level":"info","msg":"retry after error"})");
        QTest::newRow("json level beats a word") << infoJson << QStringList{"error"} << 0 << false;
        QTest::newRow("json level kept") << infoJson << QStringList{"info"} << 0 << true;
        // The record reader (and the fields view) skips leading blanks; the filter does too.
        QTest::newRow("json behind blanks: its level, not its words")
            << QStringLiteral(" \t{\"level\":\"error\",\"msg\":\"info\"}") << QStringList{"info"}
            << 0 << false;
        QTest::newRow("logfmt warn")
            << QStringLiteral("level=WARN msg=slow") << QStringList{"warning"} << 0 << true;
        QTest::newRow("json without level: words")
            << QStringLiteral(R"({"msg":"an error"})") << QStringList{"error"} << 0 << true;
        QTest::newRow("plain line: words")
            << QStringLiteral("ERROR x=1") << QStringList{"error"} << 0 << true;
        QTest::newRow("after the tag")
            << QStringLiteral(R"([ab1]   {"severity":"debug","msg":"x"})") << QStringList{"debug"}
            << 8 << true;
        QTest::newRow("tag not read as a level")
            << QStringLiteral("[error] quiet") << QStringList{"error"} << 8 << false;
        QTest::newRow("after the tag and the time")
            << QStringLiteral(R"([ab1]   2026-03-10T11:00:01.000Z {"severity":"debug","msg":"x"})")
            << QStringList{"debug"} << 33 << true;
        // Four levels keep the lines that start like records: the kubelet's time before a
        // plain line does not make it one.
        QTest::newRow("four levels: the time is not the line's")
            << QStringLiteral("[ab1]   2026-03-10T11:00:01.000Z connected")
            << QStringList{"info", "debug", "fail", "warning"} << 33 << false;
        QTest::newRow("four levels: the line's own record time")
            << QStringLiteral("[ab1]   2026-03-10T11:00:01.000Z 2026-03-10 11:00:01 connected")
            << QStringList{"info", "debug", "fail", "warning"} << 33 << true;
    }

    void filterByDeclaredLevel() {
        QFETCH(QString, line);
        QFETCH(QStringList, levels);
        QFETCH(int, prefixWidth);
        QFETCH(bool, kept);
        QCOMPARE(logview::LineFilter(levels, prefixWidth).keeps(line), kept);
    }

    // Fields view rows: a JSON and a logfmt line as their fields (level coloured as its words,
    // other keys dimmed), a plain line as it is; the tag run leads each merged row.
    void fieldsViewRows() {
        HomeScreenState state;
        LogLinesModel model;
        model.setSession(state.logSession());
        for (const char *key : {"info", "warning"})
            state.logView()->toggleLogLevel(QString::fromLatin1(key)); // all five on
        state.logSession()->showLogs(
            QStringLiteral("{\"ts\":\"2026-03-10T11:00:01Z\",\"level\":\"warn\",\"msg\":\"disk "
                           "low\",\"free\":{\"gb\":2},\"host\":\"n1\"}\n"
                           "time=11:00:02 level=info msg=\"two words\" user=\"a b\"\n"
                           "plain ERROR line"));
        state.logView()->toggleFieldsView();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.lineText(0),
                 QStringLiteral("2026-03-10T11:00:01Z warn disk low free={\"gb\":2} host=n1"));
        QCOMPARE(model.lineText(1), QStringLiteral("11:00:02 info two words user=\"a b\""));
        QCOMPARE(model.lineText(2), QStringLiteral("plain ERROR line"));
        QCOMPARE(model.shownText(),
                 model.lineText(0) + u'\n' + model.lineText(1) + u'\n' + model.lineText(2));

        const auto colourOf = [&](int row, const QString &text) {
            for (const logview::StyledRun &run : model.rowRuns(row)) {
                if (run.text == text)
                    return run.color;
            }
            return QStringLiteral("missing");
        };
        QCOMPARE(colourOf(0, "warn"), QString::fromLatin1(AppTheme::amber));
        QCOMPARE(colourOf(0, "disk low"), QString());
        QCOMPARE(colourOf(0, "host=n1"), QString::fromLatin1(AppTheme::mutedText));
        QCOMPARE(colourOf(1, "info"), QString::fromLatin1(AppTheme::green));
        QCOMPARE(colourOf(2, "ERROR"), QString::fromLatin1(AppTheme::red));

        // Back to raw: the lines as written.
        state.logView()->toggleFieldsView();
        QVERIFY(model.lineText(0).startsWith(u'{'));
    }

    void podTags() {
        QCOMPARE(logview::podTag(u"web-6d8b4f7c95-x7k2p"), QStringLiteral("x7k2p"));
        QCOMPARE(logview::podTag(u"db-0"), QStringLiteral("0"));
        QCOMPARE(logview::podTag(u"solo"), QStringLiteral("solo"));
        QVERIFY(logview::podTagColour(0) != logview::podTagColour(1));
    }

    // The merged text: each line its tag field, its time field (the kubelet time, or blanks),
    // then the pod's text at the same column; the tag run covers the tag field alone.
    void mergedText_data() {
        QTest::addColumn<QList<logview::MergedLogLine>>("merged");
        QTest::addColumn<QString>("text");
        const qint64 t = 1797418800LL * 1000000000LL; // 2026-12-16T11:00:00Z
        const QString blank(25, u' ');
        QTest::newRow("tags padded to the longest, times to the millisecond")
            << QList<logview::MergedLogLine>{{1, "a", t + 123456789, false},
                                             {0, "b", t + 1000000000, false}}
            << QStringLiteral("[0]     2026-12-16T11:00:00.123Z a\n"
                              "[x7k2p] 2026-12-16T11:00:01.000Z b");
        QTest::newRow("no time: blanks keep the column")
            << QList<logview::MergedLogLine>{{0, "x", t, false}, {0, "  at y", std::nullopt, false}}
            << "[x7k2p] 2026-12-16T11:00:00.000Z x\n[x7k2p] " + blank + "  at y";
        QTest::newRow("a failed pod's line has no time")
            << QList<logview::MergedLogLine>{{1, "Error: gone", std::nullopt, true}}
            << "[0]     " + blank + "Error: gone";
    }

    void mergedText() {
        QFETCH(QList<logview::MergedLogLine>, merged);
        QFETCH(QString, text);
        const QStringList tags{"x7k2p", "0"};
        QCOMPARE(logview::mergedLogText(merged, tags), text);
        const qsizetype prefix = logview::mergedPrefixWidth(tags);
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].sliced(prefix), merged[i].text);
            const logview::HighlightRun tag = logview::tagRun(lines[i], prefix, tags);
            QCOMPARE(tag.text, lines[i].first(logview::tagFieldWidth(tags)));
            QCOMPARE(tag.color, logview::podTagColour(merged[i].pod));
        }
    }

    // A merged record in the fields view shows one time: its own, else the kubelet's.
    void mergedFieldsRows_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("row");
        QTest::newRow("no time of its own: the kubelet's")
            << QStringLiteral(R"([bb2]   2026-03-10T11:00:01.000Z {"level":"warn","msg":"slow"})")
            << QStringLiteral("[bb2]   2026-03-10T11:00:01.000Z warn slow");
        QTest::newRow("its own time wins")
            << QStringLiteral("[aaaa1] 2026-03-10T11:00:01.000Z ts=11:00:00.9 level=info msg=up")
            << QStringLiteral("[aaaa1] 11:00:00.9 info up");
        QTest::newRow("no time at all") << "[aaaa1] " + QString(25, u' ') + "level=info msg=cont"
                                        << QStringLiteral("[aaaa1] info cont");
    }

    void mergedFieldsRows() {
        QFETCH(QString, line);
        QFETCH(QString, row);
        const QStringList tags{"aaaa1", "bb2"};
        const qsizetype prefix = logview::mergedPrefixWidth(tags);
        const std::optional<logview::StructuredLine> record =
            logview::parseStructuredLine(QStringView(line).sliced(prefix));
        QVERIFY(record);
        const logview::FieldsRow fields = logview::mergedFieldsRow(line, prefix, *record, tags);
        QCOMPARE(fields.text, row);
        QString joined;
        for (const logview::HighlightRun &run : fields.runs)
            joined += run.text;
        QCOMPARE(joined, row);
        QCOMPARE(fields.runs.first(), logview::tagRun(line, prefix, tags));
    }
};

QTEST_GUILESS_MAIN(TestWorkloadView)
#include "tst_workload_view.moc"
