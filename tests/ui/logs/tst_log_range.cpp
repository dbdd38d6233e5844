// The log's range over the fake kubectl: the arguments of every choice for the pod, a chosen
// container, the previous instance, the merged workload and the follow's start; "Load older
// lines"; a long fetch's progress and Stop, for the pod and for the merged view.
#include "fake_kubectl_control.h"
#include "home_state_fixture.h"
#include "logs/log_rows.h"
#include "services/log_range.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A listed pod of the ReplicaSet "web-5d8f9c7b6" in "shop"; "api" and "envoy" containers when
// `sidecar`, the first of them restarted.
QByteArray podItem(const QString &name, bool sidecar = false) {
    const QString containers =
        sidecar ? QStringLiteral(R"("spec": {"containers": [{"name": "api"}, {"name": "envoy"}]},
            "status": {"phase": "Running", "containerStatuses": [
            {"name": "api", "ready": true, "restartCount": 2},
            {"name": "envoy", "ready": true, "restartCount": 0}]})")
                : QStringLiteral(R"("status": {"phase": "Running",
            "containerStatuses": [{"ready": true, "restartCount": 1}]})");
    return QStringLiteral(R"({"metadata": {"name": "%1", "namespace": "shop",
        "creationTimestamp": "2026-03-10T11:00:00Z", "ownerReferences": [{"kind": "ReplicaSet",
        "name": "web-5d8f9c7b6", "controller": true}]}, %2})")
        .arg(name, containers)
        .toUtf8();
}

const QString kPodA = QStringLiteral("web-5d8f9c7b6-aaaa1");
const QString kPodB = QStringLiteral("web-5d8f9c7b6-bb2");
const QString kSidecar = QStringLiteral("api-7c9d8-sc1");

QByteArray numberedLines(int count) {
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "line " + QByteArray::number(i) + '\n';
    return out;
}

// The arguments between the pod's "logs -n NS [-c C]" and "--" of the last run whose argv
// holds `word`.
QStringList rangeWords(const QList<QStringList> &calls, const QString &word) {
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (!it->contains(QStringLiteral("logs")) || !it->contains(word))
            continue;
        QStringList words = it->mid(it->indexOf(QStringLiteral("logs")) + 1);
        words = words.mid(0, words.indexOf(QStringLiteral("--")));
        for (const QString &option : {QStringLiteral("-n"), QStringLiteral("-c")}) {
            if (const qsizetype at = words.indexOf(option); at >= 0)
                words.remove(at, 2);
        }
        return words;
    }
    return {};
}

} // namespace

class TestLogRange : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::HomeStateFixture> m_home;
    AppProvider *m_provider = nullptr;
    HomeScreenState *m_state = nullptr;
    LogSession *m_session = nullptr;

    void start(const std::function<void(FakeKubectl &)> &rules) {
        m_kubectl = std::make_unique<FakeKubectl>();
        rules(*m_kubectl);
        m_kubectl->respond({"get", "namespaces"}, R"({"items": []})");
        m_kubectl->respond({"get", "pods"}, "{\"items\": [" + podItem(kPodA) + "," +
                                                podItem(kPodB) + "," + podItem(kSidecar, true) +
                                                "]}");
        m_home = std::make_unique<quillmar::test::HomeStateFixture>();
        m_provider = m_home->provider();
        m_state = m_home->state();
        QVERIFY(m_state);
        m_session = m_state->logSession();
        m_session->setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC); });
        QCoro::waitFor(m_provider->loadPods());
        QCOMPARE(m_provider->pods().size(), 3);
    }
    [[nodiscard]] const Pod &pod(const QString &name) const {
        const QList<Pod> &pods = m_provider->pods();
        return *std::find_if(pods.cbegin(), pods.cend(),
                             [&](const Pod &p) { return p.name == name; });
    }
    void selectAndLoad(const QString &name) {
        m_state->selectPod(pod(name));
        QTRY_VERIFY(!m_session->isLoadingLogs());
    }
    void choose(const QString &key) {
        if (key == u"since")
            QCOMPARE(m_session->chooseStartTime(QStringLiteral("2026-03-10T09:30:00Z")), QString());
        else
            m_session->chooseRange(key);
        QTRY_VERIFY(!m_session->isLoadingLogs());
    }

private Q_SLOTS:
    void cleanup() {
        m_session = nullptr;
        m_state = nullptr;
        m_provider = nullptr;
        m_home.reset();
        m_kubectl.reset();
    }

    // Each choice's words, for every source a fetch reads: the pod, a chosen container, the
    // previous instance, every merged pod of the workload (each with its share of the bound).
    void rangeArguments_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("words");
        const QString bound = QStringLiteral("--limit-bytes=16777217");
        const QString share = QStringLiteral("--limit-bytes=5242881"); // 16 MB over 3 pods
        struct Choice {
            const char *key;
            QStringList tail; // the range's own words, in the order kubectl gets them
        };
        const QList<Choice> choices{
            {"tail", {}},
            {"5m", {"--since=5m"}},
            {"1h", {"--since=1h"}},
            {"24h", {"--since=24h"}},
            {"since", {"--since-time=2026-03-10T09:30:00Z"}},
            {"whole", {"--tail=-1"}},
        };
        for (const Choice &c : choices) {
            const QStringList byTime = c.tail.filter(QStringLiteral("--since"));
            const QStringList tail = QString::fromLatin1(c.key) == u"tail"
                                         ? QStringList{"--tail", "1000"}
                                         : c.tail.filter(QStringLiteral("--tail"));
            QTest::addRow("pod, %s", c.key) << "pod" << c.key << tail + QStringList{bound} + byTime;
            QTest::addRow("container, %s", c.key)
                << "container" << c.key << tail + QStringList{bound} + byTime;
            QTest::addRow("previous, %s", c.key)
                << "previous" << c.key << tail + QStringList{bound, "--previous"} + byTime;
            const QStringList mergedTail = QString::fromLatin1(c.key) == u"tail"
                                               ? QStringList{"--tail=1000"}
                                               : c.tail.filter(QStringLiteral("--tail"));
            QTest::addRow("workload, %s", c.key)
                << "workload" << c.key << mergedTail + QStringList{share, "--timestamps"} + byTime;
        }
    }
    void rangeArguments() {
        QFETCH(QString, source);
        QFETCH(QString, key);
        QFETCH(QStringList, words);
        start([](FakeKubectl &k) { k.respond({"logs"}, "one line\n"); });
        const QString name = source == u"container" || source == u"previous" ? kSidecar : kPodA;
        selectAndLoad(name);
        if (source == u"container") {
            m_session->chooseContainer(QStringLiteral("envoy"));
            QTRY_VERIFY(!m_session->isLoadingLogs());
        } else if (source == u"previous") {
            QCOMPARE(m_session->selectedContainer(), QStringLiteral("api"));
            m_session->togglePreviousLogs();
            QTRY_VERIFY(!m_session->isLoadingLogs());
        } else if (source == u"workload") {
            m_session->showWorkloadLogs();
            QTRY_VERIFY(m_session->showingWorkload() && !m_session->isLoadingLogs());
        }
        m_kubectl->clearCalls();
        choose(key);
        const QList<QStringList> calls = m_kubectl->calls();
        if (source == u"workload") {
            // Every merged pod's fetch, and the view stays merged.
            QVERIFY(m_session->showingWorkload());
            for (const QString &merged : {kPodA, kPodB})
                QCOMPARE(rangeWords(calls, merged), words);
        } else {
            QCOMPARE(rangeWords(calls, name), words);
            if (source != u"pod")
                QVERIFY(calls.last().contains(source == u"container" ? QStringLiteral("envoy")
                                                                     : QStringLiteral("api")));
        }
        // A newly chosen pod starts at the usual range.
        m_kubectl->clearCalls();
        selectAndLoad(kPodB);
        QCOMPARE(m_session->rangeLabel(), QStringLiteral("Last 1,000 lines"));
        QCOMPARE(rangeWords(m_kubectl->calls(), kPodB),
                 (QStringList{"--tail", "1000", "--limit-bytes=16777217"}));
    }

    // The lines a follow starts with under each range.
    void followStart_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("usual") << "tail" << QStringList{"-f", "--tail=1000"};
        QTest::newRow("last hour") << "1h" << QStringList{"-f", "--tail=10000", "--since=1h"};
        QTest::newRow("since") << "since"
                               << QStringList{"-f", "--tail=10000",
                                              "--since-time=2026-03-10T09:30:00Z"};
        // After the whole log, from its newest lines, as after the usual fetch.
        QTest::newRow("whole") << "whole" << QStringList{"-f", "--tail=1000"};
    }
    void followStart() {
        QFETCH(QString, key);
        QFETCH(QStringList, words);
        start([](FakeKubectl &k) {
            k.respondStreaming({"logs", "-f"}, "tail\n", "new ", -1, 50);
            k.respond({"logs"}, "one line\n");
        });
        selectAndLoad(kPodA);
        choose(key);
        m_kubectl->clearCalls();
        m_session->toggleFollow();
        QTRY_VERIFY(!m_kubectl->calls().isEmpty());
        QCOMPARE(rangeWords(m_kubectl->calls(), QStringLiteral("-f")), words);
        m_session->toggleFollow();
    }

    // A fetch that filled its count offers older lines: 10,000, then 100,000, then all; one
    // that did not, or a time range, offers none.
    void loadOlderSteps() {
        start([](FakeKubectl &k) {
            k.respond({"logs", "--tail=100000"}, numberedLines(12));
            k.respond({"logs", "--tail=10000"}, numberedLines(10000));
            k.respond({"logs", "--tail=-1"}, numberedLines(12));
            k.respond({"logs", "--tail"}, numberedLines(1000));
        });
        selectAndLoad(kPodA);
        QVERIFY(m_session->canLoadOlder());
        m_session->loadOlderLines();
        QTRY_VERIFY(!m_session->isLoadingLogs());
        QCOMPARE(m_session->rangeLabel(), QStringLiteral("Last 10,000 lines"));
        QVERIFY(m_kubectl->calls().last().contains(QStringLiteral("--tail=10000")));
        QVERIFY(m_session->canLoadOlder());
        m_session->loadOlderLines();
        QTRY_VERIFY(!m_session->isLoadingLogs());
        QVERIFY(m_kubectl->calls().last().contains(QStringLiteral("--tail=100000")));
        // 12 lines of 100,000: the whole log is there.
        QVERIFY(!m_session->canLoadOlder());
        const qsizetype runs = m_kubectl->calls().size();
        m_session->loadOlderLines();
        QCOMPARE(m_kubectl->calls().size(), runs);

        // Straight from the count, the whole log is the last step.
        selectAndLoad(kPodB);
        m_session->loadOlderLines();
        QTRY_VERIFY(!m_session->isLoadingLogs());
        m_session->loadOlderLines();
        QTRY_VERIFY(!m_session->isLoadingLogs());
        QVERIFY(!m_session->canLoadOlder()); // 12 lines of 100,000
        QCOMPARE(LogRange::lastLines(100'000).older(), LogRange::whole());
        QCOMPARE(LogRange::whole().older(), std::nullopt);

        m_session->chooseRange(QStringLiteral("1h"));
        QTRY_VERIFY(!m_session->isLoadingLogs());
        QVERIFY(!m_session->canLoadOlder());
    }

    // A long fetch tells its progress; Stop ends its kubectl and keeps the whole lines that came.
    void stopKeepsWhatArrived() {
        start([](FakeKubectl &k) { k.respondStreaming({"logs"}, {}, "line ", -1, 1); });
        m_session->setFetchProgressInterval(std::chrono::milliseconds(0));
        QSignalSpy snacks(m_session, &LogSession::snackBar);
        m_state->selectPod(pod(kPodA));
        QTRY_VERIFY(m_session->fetchedLines() >= 20);
        QVERIFY(m_session->canStopFetch());
        QVERIFY2(m_session->fetchProgress().startsWith(QStringLiteral("Loading… ")),
                 qPrintable(m_session->fetchProgress()));
        QVERIFY(m_session->fetchProgress().contains(QStringLiteral(" lines")));
        const qint64 pid = m_kubectl->pidOf(int(m_kubectl->calls().size()) - 1);
        QVERIFY(pid > 0 && processAlive(pid));
        m_session->stopFetch();
        QTRY_VERIFY(!m_session->isLoadingLogs());
        QTRY_VERIFY(!processAlive(pid));
        QVERIFY(m_session->logs());
        const QStringList lines = m_session->logs()->split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 20);
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i], QStringLiteral("line %1").arg(i + 1));
        QVERIFY(m_session->logs()->endsWith(u'\n')); // no half line
        QVERIFY(!m_session->canStopFetch());
        QVERIFY(m_session->fetchProgress().isEmpty());
        QVERIFY(!m_session->canLoadOlder());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0][0].toString(),
                 QStringLiteral("Loading stopped: %1 lines kept").arg(lines.size()));
    }

    // The merged view's fetch tells what all its pods have read together; Stop ends every
    // pod's kubectl and shows the whole lines that came, merged by time (the pods' logs are at
    // seconds of their own: B's, then A's, then the sidecar's), and says it stopped, though the
    // sidecar's log had ended before, cut at its share of the bound.
    void stopEndsEveryMergedRun() {
        constexpr qint64 share = 5 * 1024 * 1024; // of the bound, for each of three pods
        constexpr int lineBytes = 40;             // the sidecar's lines: 131,072 fill the share
        constexpr int sidecarKept = share / lineBytes;
        constexpr int firstLines = 30; // A and B: written at once, then one more every second
        const struct {
            QString pod;
            QByteArray time;
            QString word;
            bool endless;
        } pods[] = {{kPodB, "2026-03-10T11:00:01Z ", QStringLiteral("b"), true},
                    {kPodA, "2026-03-10T11:00:02Z ", QStringLiteral("a"), true},
                    {kSidecar, "2026-03-10T11:00:03Z ", QStringLiteral("s"), false}};
        const auto firstLine = [](const QString &word, int k, bool padded) {
            return QStringLiteral("%1 first %2").arg(word).arg(k, padded ? 10 : 0, 10, QChar(u'0'));
        };
        start([&](FakeKubectl &k) {
            for (const auto &p : pods) {
                QByteArray first;
                const int count = p.endless ? firstLines : sidecarKept + 1000;
                for (int i = 1; i <= count; ++i)
                    first += p.time + firstLine(p.word, i, !p.endless).toUtf8() + '\n';
                if (p.endless)
                    k.respondStreaming({"logs", "--timestamps", p.pod}, first,
                                       p.time + p.word.toUtf8() + " next ", -1, 1000);
                else
                    k.respond({"logs", "--timestamps", p.pod}, first);
            }
            k.respond({"logs"}, "own line\n");
        });
        QCOMPARE(int(pods[2].time.size()) + firstLine(QStringLiteral("s"), 1, true).size() + 1,
                 lineBytes);
        m_session->setFetchProgressInterval(std::chrono::milliseconds(0));
        selectAndLoad(kPodA);
        QSignalSpy snacks(m_session, &LogSession::snackBar);
        m_kubectl->clearCalls();
        m_session->showWorkloadLogs();
        QVERIFY(m_session->showingWorkload());
        // The sidecar's share and A's and B's first lines: more than any one pod has written.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->fetchedLines() >= sidecarKept + 2 * firstLines, 20000);
        QVERIFY(m_session->isLoadingLogs());
        QVERIFY(m_session->canStopFetch());
        QVERIFY2(m_session->fetchProgress().startsWith(QStringLiteral("Loading… ")),
                 qPrintable(m_session->fetchProgress()));
        QVERIFY(m_session->fetchProgress().contains(QStringLiteral(" lines")));
        const QList<QStringList> calls = m_kubectl->calls();
        QCOMPARE(calls.size(), 3);
        QList<qint64> pids;
        for (int call = 0; call < calls.size(); ++call) {
            QTRY_VERIFY(m_kubectl->pidOf(call) > 0);
            pids << m_kubectl->pidOf(call);
        }
        const qint64 told = m_session->fetchedLines();

        m_session->stopFetch();
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->isLoadingLogs(), 20000);
        for (const qint64 pid : std::as_const(pids))
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 20000);
        QVERIFY(m_session->showingWorkload());
        QVERIFY(m_session->logs());
        const QStringList lines = m_session->logs()->split(u'\n');
        QVERIFY(lines.size() >= told); // all that was told came, in whole lines
        const qsizetype width = m_session->prefixWidth();
        QVERIFY(width > 0);
        // Each pod's lines in its own order, the pods in time order, each line with its tag.
        qsizetype at = 0;
        for (const auto &p : pods) {
            const QString tag = u'[' + logview::podTag(p.pod) + u']';
            const QString time = QString::fromLatin1(p.time.chopped(2)) + QStringLiteral(".000Z");
            int count = 0;
            for (; at < lines.size() && lines[at].startsWith(tag); ++at) {
                ++count;
                const QString expected =
                    count <= firstLines || !p.endless
                        ? firstLine(p.word, count, !p.endless)
                        : QStringLiteral("%1 next %2").arg(p.word).arg(count - firstLines);
                QCOMPARE(lines[at].mid(width), expected);
                QCOMPARE(lines[at].mid(width - 25, 24), time);
            }
            if (p.endless)
                QVERIFY2(count >= firstLines, qPrintable(p.pod));
            else
                QCOMPARE(count, sidecarKept);
        }
        QCOMPARE(at, lines.size());
        QVERIFY(!m_session->canStopFetch());
        QVERIFY(m_session->fetchProgress().isEmpty());
        QVERIFY(!m_session->canLoadOlder());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0][0].toString(),
                 QStringLiteral("Loading stopped: %1 lines kept")
                     .arg(QLocale(QLocale::English).toString(lines.size())));
        // No pod was fetched again.
        QCOMPARE(m_kubectl->calls().size(), 3);
    }

    // A fetch that another pod's replaces ends its kubectl.
    void supersededFetchEnds() {
        start([](FakeKubectl &k) {
            k.respondStreaming({"logs", kPodA}, {}, "line ", -1, 5);
            k.respond({"logs"}, "b\n");
        });
        m_state->selectPod(pod(kPodA));
        QTRY_VERIFY(m_session->canStopFetch());
        const qint64 pid = m_kubectl->pidOf(int(m_kubectl->calls().size()) - 1);
        selectAndLoad(kPodB);
        QCOMPARE(*m_session->logs(), QStringLiteral("b\n"));
        QTRY_VERIFY(!processAlive(pid));
    }
};

QTEST_GUILESS_MAIN(TestLogRange)
#include "tst_log_range.moc"
