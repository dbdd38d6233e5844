// The logs of a workload: fetched a few pods at a time (and ended when no longer wanted), then
// merged by the kubelet's time.
#include "fake_kubectl_control.h"
#include "logs/log_merge.h"
#include "services/kubectl_service.h"
#include "services/workload_logs.h"

#include <QCoroTask>
#include <QHash>
#include <QtTest>

#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using Outcome = std::optional<QList<PodLogFetch>>;

namespace {

// Only the name and namespace are set. The container list stays empty, which is why web-a in the
// kubectl test is asked for without -c.
QList<Pod> podsNamed(const QStringList &names, const QString &ns = QStringLiteral("shop")) {
    QList<Pod> pods;
    for (const QString &name : names) {
        Pod pod;
        pod.name = name;
        pod.namespaceName = ns;
        pods << pod;
    }
    return pods;
}

// Runs a fetch to its end in the background; the test waits on `done`.
struct Run {
    // Set after `outcome`, so a test that has seen `done` can read the outcome at once. The Run
    // must outlive its coroutine, which writes through a plain pointer.
    bool done = false;
    Outcome outcome;
};

QCoro::Task<> runFetch(WorkloadLogFetcher *fetcher, QList<Pod> pods, Run *run,
                       KubectlService::LogProgress progress = {}) {
    run->outcome = co_await fetcher->fetch(std::move(pods), LogRange(), std::move(progress));
    run->done = true;
}

// A log source whose runs last until the test lets them end (or the fetcher stops them),
// counting how many run at once. A run waits as a suspended coroutine; every change wakes the
// waiting runs from the event loop, as a process's end would. A stopped run gives what the
// service gives: success, `stopped`, and a line that came before.
class HeldSource {
public:
    // Runs that have started and not yet ended; a run waiting to be released counts.
    int running = 0;
    int mostRunning = 0;
    // Pod names in the order their runs began. The list never shrinks, so its size also numbers
    // the runs.
    QStringList started;
    // Stops go by run id and releases by pod name, so a stop hits one run even if a later fetch
    // asks for the same pod.
    QSet<quint64> stopped;
    QSet<QString> released;
    bool releaseAll = false;

    void release(const QString &pod) {
        released.insert(pod);
        wake();
    }
    void releaseEverything() {
        releaseAll = true;
        wake();
    }
    // The run of `pod` tells that it has read so far `bytes` and `lines`.
    void tell(const QString &pod, qint64 bytes, qint64 lines) {
        QVERIFY(m_progress.contains(pod));
        m_progress[pod](bytes, lines);
    }

    WorkloadLogFetcher::Source source() {
        return {[this](Pod pod, LogOptions options, std::function<void(quint64)> startedRun,
                       KubectlService::LogProgress progress) {
                    m_progress.insert(pod.name, std::move(progress));
                    return fetch(std::move(pod), std::move(options), std::move(startedRun));
                },
                [this](quint64 runId) {
                    stopped.insert(runId);
                    wake();
                }};
    }

private:
    // An awaitable that always suspends and leaves the coroutine's handle in m_waiting. It carries
    // no result: the woken run checks the conditions itself.
    struct Change {
        HeldSource *source;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) {
            source->m_waiting.push_back(waiting);
        }
        void await_resume() const noexcept {}
    };

    void wake() {
        // The list is emptied before anything resumes, so each handle is scheduled once, and a run
        // that must go on waiting adds itself to the fresh list. Resuming through a zero timer
        // keeps a run from ending inside the fetcher's own call to stop it.
        for (const std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }

    QCoro::Task<CommandResult> fetch(Pod pod, LogOptions options,
                                     std::function<void(quint64)> startedRun) {
        const quint64 id = quint64(started.size()) + 1;
        started << pod.name;
        startedRun(id);
        mostRunning = std::max(mostRunning, ++running);
        while (!releaseAll && !released.contains(pod.name) && !stopped.contains(id))
            co_await Change{this};
        --running;
        if (stopped.contains(id)) {
            CommandResult partial{true, pod.name + QStringLiteral(" came\n"), {}, 0};
            partial.stopped = true;
            co_return partial;
        }
        if (pod.name.endsWith(QLatin1String("broken")))
            co_return CommandResult{false, {}, QStringLiteral("pod is gone\n"), 1};
        // What the options asked for, so that the test sees them arrive.
        co_return CommandResult{true,
                                QStringLiteral("%1 tail=%2 timestamps=%3\r\nsecond line\n")
                                    .arg(pod.name)
                                    .arg(options.tailLines.value_or(-1))
                                    .arg(options.timestamps),
                                {},
                                0};
    }

    std::vector<std::coroutine_handle<>> m_waiting;
    QHash<QString, KubectlService::LogProgress> m_progress;
};

// Puts merged lines into one comparable string, with the pod given as its index in the fetched
// list. A line "a1" of the first pod and an error "gone" of the second read "0:a1|!1:gone".
QString describe(const QList<logview::MergedLogLine> &lines) {
    QStringList out;
    for (const logview::MergedLogLine &line : lines)
        out << QStringLiteral("%1%2:%3")
                   .arg(line.error ? QStringLiteral("!") : QString())
                   .arg(line.pod)
                   .arg(line.text);
    return out.join(QLatin1Char('|'));
}

} // namespace

class TestWorkloadLogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Ten pods, at most four runs at a time; each result lands in its pod's place whatever
    // order the runs end in, a failed run gives its error text.
    void fetchesFourAtATimeInPodOrder() {
        HeldSource held;
        WorkloadLogFetcher fetcher(held.source());
        QStringList names;
        for (int i = 0; i < 10; ++i)
            names << QStringLiteral("web-%1").arg(i);
        // The failing pod sits in the middle and outside the first four, so its error must land at
        // index 6 with good results on both sides.
        names[6] = QStringLiteral("web-broken");
        Run run;
        auto task = runFetch(&fetcher, podsNamed(names), &run);

        QTRY_COMPARE(held.running, 4);
        QCOMPARE(held.started, names.mid(0, 4));
        // The third of the four running pods ends first, so results stored in order of completion
        // would be out of place below.
        held.release(QStringLiteral("web-2"));
        // Waits for the fifth start before counting again: right after the release the count may
        // still be 4 from the old runs.
        QTRY_COMPARE(held.started.size(), 5);
        QCOMPARE(held.running, 4);
        QCOMPARE(held.started.last(), QStringLiteral("web-4"));
        QVERIFY(fetcher.isFetching());

        held.releaseEverything();
        QTRY_VERIFY(run.done);
        // The peak covers the whole fetch, including moments between the checks above when a fifth
        // run could have slipped in.
        QCOMPARE(held.mostRunning, 4);
        QCOMPARE(held.started.size(), 10);
        QVERIFY(!fetcher.isFetching());
        QVERIFY(run.outcome.has_value());
        const QList<PodLogFetch> &results = *run.outcome;
        QCOMPARE(results.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(results[i].podName, names[i]);
            if (i == 6) {
                QCOMPARE(results[i].error, std::optional<QString>(QStringLiteral("pod is gone")));
                QVERIFY(results[i].lines.isEmpty());
            } else {
                QCOMPARE(results[i].error, std::nullopt);
                // The source sent "\r\n" after the first line and "\n" after the second. Neither
                // ending may remain in the lines, and the last one must not add an empty line.
                QCOMPARE(results[i].lines,
                         (QStringList{names[i] + QStringLiteral(" tail=1000 timestamps=1"),
                                      QStringLiteral("second line")}));
            }
        }
    }

    // Beyond fifty pods the caller picks: only the first fifty are fetched.
    void fetchesAtMostFiftyPods() {
        HeldSource held;
        // Set directly, without wake(), as nothing is waiting yet. Each run then ends without
        // suspending.
        held.releaseAll = true;
        WorkloadLogFetcher fetcher(held.source());
        QStringList names;
        for (int i = 0; i < 60; ++i)
            names << QStringLiteral("p-%1").arg(i);
        Run run;
        auto task = runFetch(&fetcher, podsNamed(names), &run);
        QTRY_VERIFY(run.done);
        QVERIFY(run.outcome.has_value());
        QCOMPARE(run.outcome->size(), WorkloadLogFetcher::kMaxPods);
        QCOMPARE(held.started, names.mid(0, WorkloadLogFetcher::kMaxPods));
    }

    // A newer fetch stops the runs of the older one, which gives nothing and starts no more
    // pods; cancel() does the same to the newer one; so does the fetcher's end.
    void newerFetchAndCancelEndTheRuns() {
        HeldSource held;
        // Held by pointer so that the test can destroy the fetcher in the middle of a fetch while
        // `held` lives on.
        auto fetcher = std::make_unique<WorkloadLogFetcher>(held.source());
        Run first;
        // Six pods for four places: "e" and "f" are still queued when the newer fetch comes, which
        // shows that a stopped fetch leaves its queue alone.
        auto firstTask = runFetch(fetcher.get(), podsNamed({"a", "b", "c", "d", "e", "f"}), &first);
        QTRY_COMPARE(held.running, 4);

        Run second;
        auto secondTask = runFetch(fetcher.get(), podsNamed({"x", "y"}), &second);
        QTRY_VERIFY(first.done);
        QCOMPARE(first.outcome, std::nullopt);
        QCOMPARE(held.stopped, (QSet<quint64>{1, 2, 3, 4}));
        // Retried, because stopped runs count themselves down from the event loop while the two
        // new ones begin.
        QTRY_COMPARE(held.running, 2);
        QCOMPARE(held.started, (QStringList{"a", "b", "c", "d", "x", "y"}));

        fetcher->cancel();
        QTRY_VERIFY(second.done);
        QCOMPARE(second.outcome, std::nullopt);
        // Checked without a retry: once the cancelled fetch reports its end, both of its runs must
        // already be over.
        QCOMPARE(held.running, 0);
        QVERIFY(!fetcher->isFetching());

        Run third;
        auto thirdTask = runFetch(fetcher.get(), podsNamed({"z"}), &third);
        QTRY_COMPARE(held.running, 1);
        // The fetch is suspended inside the fetcher being destroyed. It must still finish with no
        // outcome, rather than leave the waiting coroutine hanging.
        fetcher.reset();
        QTRY_VERIFY(third.done);
        QCOMPARE(third.outcome, std::nullopt);
        QCOMPARE(held.running, 0);
    }

    // The progress is the sum over the pods of what each run has read; Stop ends every run
    // under way and starts no more pods, and the fetch gives what came: the stopped pods' lines,
    // the finished pods' whole logs, and the pods not started stopped and empty. Cancelled, the
    // runs tell no more.
    void stopGivesWhatCame() {
        HeldSource held;
        WorkloadLogFetcher fetcher(held.source());
        QList<std::pair<qint64, qint64>> told;
        const KubectlService::LogProgress progress = [&told](qint64 bytes, qint64 lines) {
            told.append({bytes, lines});
        };
        Run run;
        auto task = runFetch(&fetcher, podsNamed({"a", "b", "c", "d", "e", "f"}), &run, progress);
        QTRY_COMPARE(held.running, 4);
        held.tell(QStringLiteral("a"), 100, 2);
        held.tell(QStringLiteral("b"), 50, 1);
        held.tell(QStringLiteral("a"), 160, 3); // a run tells its own sum so far
        QCOMPARE(told, (QList<std::pair<qint64, qint64>>{{100, 2}, {150, 3}, {210, 4}}));
        held.release(QStringLiteral("c"));
        QTRY_COMPARE(held.started.size(), 5);
        held.tell(QStringLiteral("e"), 40, 1);
        QCOMPARE(told.last(), (std::pair<qint64, qint64>{250, 5}));

        fetcher.stop();
        QTRY_VERIFY(run.done);
        QCOMPARE(held.stopped, (QSet<quint64>{1, 2, 4, 5})); // a, b, d, e; c had ended
        QCOMPARE(held.started, (QStringList{"a", "b", "c", "d", "e"}));
        QCOMPARE(held.running, 0);
        QVERIFY(!fetcher.isFetching());
        QVERIFY(run.outcome.has_value());
        const QList<PodLogFetch> &results = *run.outcome;
        QCOMPARE(results.size(), 6);
        for (const qsizetype i : {0, 1, 3, 4}) {
            QVERIFY(results[i].stopped);
            QCOMPARE(results[i].lines, QStringList{results[i].podName + QStringLiteral(" came")});
            QCOMPARE(results[i].error, std::nullopt);
        }
        QVERIFY(!results[2].stopped);
        QCOMPARE(results[2].lines.size(), 2);
        QVERIFY(results[5].stopped);
        QVERIFY(results[5].lines.isEmpty());
        fetcher.stop(); // nothing under way: nothing happens
        QCOMPARE(held.stopped.size(), 4);

        // A cancelled fetch's runs tell no more.
        told.clear();
        Run cancelled;
        auto cancelledTask = runFetch(&fetcher, podsNamed({"x"}), &cancelled, progress);
        QTRY_COMPARE(held.running, 1);
        held.tell(QStringLiteral("x"), 10, 1);
        fetcher.cancel();
        held.tell(QStringLiteral("x"), 20, 2);
        QTRY_VERIFY(cancelled.done);
        QCOMPARE(cancelled.outcome, std::nullopt);
        QCOMPARE(told, (QList<std::pair<qint64, qint64>>{{10, 1}}));
    }

    // Through the service: `kubectl logs` per pod in its own namespace with the last 1000 lines
    // and the kubelet's times, the default container of a pod with several; a newer fetch ends
    // the kubectl processes of the older one.
    void fetchesThroughKubectlAndEndsItsProcesses() {
        FakeKubectl fake;
        fake.respond({"logs", "web-a"}, "2026-01-01T00:00:01Z a1\n");
        fake.respond({"logs", "web-b"}, {}, "Error from server (NotFound): pods \"web-b\"\n", 1);
        KubectlService service;
        WorkloadLogFetcher fetcher(service);
        QList<Pod> pods = podsNamed({"web-a", "web-b"}, QStringLiteral("staging"));
        // The default is the second container, so taking the first of the list would show up as
        // "-c app" in the calls.
        pods[1].containers = {ContainerInfo{"app", true, 0, "Running", {}, false},
                              ContainerInfo{"proxy", true, 0, "Running", {}, false}};
        pods[1].defaultContainer = QStringLiteral("proxy");

        Run run;
        auto task = runFetch(&fetcher, pods, &run);
        QTRY_VERIFY_WITH_TIMEOUT(run.done, 30000);
        QVERIFY(run.outcome.has_value());
        QCOMPARE(run.outcome->at(0).lines, QStringList{"2026-01-01T00:00:01Z a1"});
        QCOMPARE(run.outcome->at(1).error,
                 std::optional<QString>("Error from server (NotFound): pods \"web-b\""));
        QList<QStringList> calls = fake.calls();
        // The two processes run side by side, so their calls may be recorded in either order.
        // Sorted, web-a comes first because "--tail=1000" is less than "-c".
        std::sort(calls.begin(), calls.end());
        QCOMPARE(calls,
                 (QList<QStringList>{{"logs", "-n", "staging", "--tail=1000",
                                      "--limit-bytes=8388609", "--timestamps", "--", "web-a"},
                                     {"logs", "-n", "staging", "-c", "proxy", "--tail=1000",
                                      "--limit-bytes=8388609", "--timestamps", "--", "web-b"}}));

        // Starts the call list again at zero, so that indexes 0 to 3 and the final count belong to
        // the second half alone.
        fake.clearCalls();
        fake.respondStreaming({"logs"}, {}, "2026-01-01T00:00:01Z line ", -1, 50);
        Run endless;
        auto endlessTask =
            runFetch(&fetcher, podsNamed({"s-1", "s-2", "s-3", "s-4", "s-5", "s-6"}), &endless);
        QTRY_COMPARE_WITH_TIMEOUT(fake.calls().size(), 4, 30000);
        QList<qint64> pids;
        for (int call = 0; call < 4; ++call) {
            // A call can be recorded before its pid is known. The pids are gathered before the
            // newer fetch, while the processes are still running.
            QTRY_VERIFY_WITH_TIMEOUT(fake.pidOf(call) > 0, 30000);
            pids << fake.pidOf(call);
        }
        Run newer;
        // A fetch of no pods still replaces the older one. Its outcome is an empty list, not
        // nullopt, which is kept for a fetch that was ended.
        auto newerTask = runFetch(&fetcher, {}, &newer);
        QTRY_VERIFY(newer.done);
        QCOMPARE(newer.outcome, std::optional<QList<PodLogFetch>>(QList<PodLogFetch>{}));
        QTRY_VERIFY_WITH_TIMEOUT(endless.done, 30000);
        QCOMPARE(endless.outcome, std::nullopt);
        for (const qint64 pid : pids)
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 30000);
        // Still four: s-5 and s-6 were queued and must not start after the stop.
        QCOMPARE(fake.calls().size(), 4);
    }

    // Each time read, and as the merged view shows it: UTC to the millisecond, cut not rounded.
    void readsKubeletTimes_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("nanos");
        // Characters taken by the time and the one space after it, so the text begins at this
        // index. Rows without a time carry -1 and 0, which are not compared.
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown"); // empty: no time

        // 2026-12-16T08:53:42Z is 1797411222 s after 1970.
        const qint64 base = 1797411222LL * 1000000000LL;
        QTest::newRow("nanoseconds") << "2026-12-16T08:53:42.390608127Z {\"a\":1}"
                                     << base + 390608127 << 31 << "2026-12-16T08:53:42.390Z";
        // The fraction is filled up on the right: .39 is 390000000 ns, not 39.
        QTest::newRow("trailing zeros dropped")
            << "2026-12-16T08:53:42.39Z x" << base + 390000000 << 24 << "2026-12-16T08:53:42.390Z";
        QTest::newRow("no fraction")
            << "2026-12-16T08:53:42Z x" << base << 21 << "2026-12-16T08:53:42.000Z";
        // The tenth digit is dropped from the value but still counts in the length: 30 digits and
        // signs of time would be 31 here, plus the space makes 32.
        QTest::newRow("more than nine digits")
            << "2026-12-16T08:53:42.1234567891Z x" << base + 123456789 << 32
            << "2026-12-16T08:53:42.123Z";
        QTest::newRow("zone offset")
            << "2026-12-16T10:53:42+02:00 x" << base << 26 << "2026-12-16T08:53:42.000Z";
        QTest::newRow("zone offset across midnight")
            << "2027-01-01T01:30:00.5+02:00 x" << 1798759800500000000LL << 28
            << "2026-12-31T23:30:00.500Z";
        // No space follows, so the length is just the 20 characters of the time.
        QTest::newRow("time alone")
            << "2026-12-16T08:53:42Z" << base << 20 << "2026-12-16T08:53:42.000Z";
        QTest::newRow("leap year day") << "2024-02-29T00:00:00Z x" << 1709164800LL * 1000000000LL
                                       << 21 << "2024-02-29T00:00:00.000Z";
        // This is -500000 ns. Division towards zero would give millisecond 0 and show 1970;
        // rounding down gives -1 and so 23:59:59.999.
        QTest::newRow("before 1970: the millisecond below")
            << "1969-12-31T23:59:59.9995Z x" << qint64(-500000) << 26 << "1969-12-31T23:59:59.999Z";
        QTest::newRow("no zone") << "2026-12-16T08:53:42 x" << qint64(-1) << 0 << "";
        QTest::newRow("space for T") << "2026-12-16 08:53:42Z x" << qint64(-1) << 0 << "";
        // The time must be followed by a space or the end of the line, or it is taken as part of
        // the text.
        QTest::newRow("text right after") << "2026-12-16T08:53:42Zx" << qint64(-1) << 0 << "";
        QTest::newRow("month 13") << "2026-13-16T08:53:42Z x" << qint64(-1) << 0 << "";
        QTest::newRow("February 30") << "2026-02-30T08:53:42Z x" << qint64(-1) << 0 << "";
        QTest::newRow("zone hour 24") << "2026-12-16T08:53:42+24:00 x" << qint64(-1) << 0 << "";
        QTest::newRow("empty fraction") << "2026-12-16T08:53:42.Z x" << qint64(-1) << 0 << "";
        // Signed 64-bit nanoseconds reach into the year 2262, so this well-formed time is refused
        // instead of overflowing.
        QTest::newRow("year beyond 64-bit nanoseconds")
            << "9999-12-31T23:59:59Z x" << qint64(-1) << 0 << "";
        QTest::newRow("year zero") << "0000-01-01T00:00:00Z x" << qint64(-1) << 0 << "";
        QTest::newRow("plain line")
            << "at com.example.Main.run(Main.java:42)" << qint64(-1) << 0 << "";
        QTest::newRow("empty") << "" << qint64(-1) << 0 << "";
    }

    void readsKubeletTimes() {
        QFETCH(QString, line);
        QFETCH(qint64, nanos);
        QFETCH(int, length);
        QFETCH(QString, shown);
        const auto time = logview::kubeletTimePrefix(line);
        QCOMPARE(time.has_value(), !shown.isEmpty());
        if (time) {
            QCOMPARE(time->nanos, nanos);
            QCOMPARE(time->length, qsizetype(length));
            QCOMPARE(logview::kubeletTimeText(time->nanos), shown);
        }
    }

    void mergesByTime_data() {
        QTest::addColumn<QList<PodLogFetch>>("pods");
        QTest::addColumn<QString>("merged"); // pod:text, "!" before an error line

        // Builds a line with a time within one minute; `time` is the seconds, with a fraction if
        // wanted, such as "01.12".
        const auto at = [](const char *time, const char *text) {
            return QStringLiteral("2026-12-16T08:00:%1Z %2")
                .arg(QLatin1String(time), QLatin1String(text));
        };
        QTest::newRow("interleaved")
            << QList<PodLogFetch>{{"a", {at("01", "a1"), at("04", "a2")}, {}},
                                  {"b", {at("02", "b1"), at("03", "b2"), at("05", "b3")}, {}}}
            << "0:a1|1:b1|1:b2|0:a2|1:b3";
        // Fractions compare as numbers: .1 comes before .12, though "Z" sorts after "2".
        QTest::newRow("fractions of different length")
            << QList<PodLogFetch>{{"a", {at("01.12", "a1")}, {}}, {"b", {at("01.1", "b1")}, {}}}
            << "1:b1|0:a1";
        // The last line of "b" is earlier than the one before it, yet it stays behind it: a pod's
        // own order is never changed, even where its times run backwards.
        QTest::newRow("equal times keep pod then line order")
            << QList<PodLogFetch>{{"a", {at("01", "a1"), at("01", "a2")}, {}},
                                  {"b", {at("01", "b1"), at("00", "b0?")}, {}},
                                  {"c", {at("01", "c1")}, {}}}
            << "0:a1|0:a2|1:b1|1:b0?|2:c1";
        // "  File x" and "ValueError" hold the place of the 02 line, so b2 at 03 cannot come
        // between them.
        QTest::newRow("lines without time follow their line")
            << QList<PodLogFetch>{{"a",
                                   {at("02", "Traceback:"), "  File x", "ValueError",
                                    at("05", "a2")},
                                   {}},
                                  {"b", {at("01", "b1"), at("03", "b2")}, {}}}
            << "1:b1|0:Traceback:|0:  File x|0:ValueError|1:b2|0:a2";
        QTest::newRow("lines before any time come first")
            << QList<PodLogFetch>{{"a", {at("01", "a1")}, {}},
                                  {"b", {"banner", "", at("00", "b1")}, {}}}
            << "1:banner|1:|1:b1|0:a1";
        // The error has no time and so goes to the front. The failed pod keeps its index, which
        // leaves "c" as 2.
        QTest::newRow("a failed pod gives one error line")
            << QList<PodLogFetch>{{"a", {at("01", "a1")}, {}},
                                  {"b", {}, QStringLiteral("pods \"b\" not found")},
                                  {"c", {at("00", "c1")}, {}}}
            << "!1:Error: pods \"b\" not found|2:c1|0:a1";
        QTest::newRow("empty logs") << QList<PodLogFetch>{{"a", {}, {}}, {"b", {}, {}}} << "";
    }

    void mergesByTime() {
        QFETCH(QList<PodLogFetch>, pods);
        QFETCH(QString, merged);
        QCOMPARE(describe(logview::mergeLogsByTime(pods)), merged);
    }

    // The time goes with the line, in nanoseconds, and leaves its text.
    void keepsTheTimeApartFromTheText() {
        // One space goes with the time, while the second line keeps both of its leading spaces.
        // That line is placed by the time before it but is given none of its own.
        const QList<logview::MergedLogLine> merged = logview::mergeLogsByTime(
            {{"a", {"2026-12-16T08:53:42.5Z {\"msg\":\"hi\"}", "  continued"}, {}}});
        const qint64 nanos = 1797411222LL * 1000000000LL + 500000000;
        QCOMPARE(merged, (QList<logview::MergedLogLine>{{0, "{\"msg\":\"hi\"}", nanos, false},
                                                        {0, "  continued", std::nullopt, false}}));
    }
};

// No GUI is needed, but the application object is: timers, processes and the QTRY macros depend on
// its event loop.
QTEST_GUILESS_MAIN(TestWorkloadLogs)
#include "tst_workload_logs.moc"
