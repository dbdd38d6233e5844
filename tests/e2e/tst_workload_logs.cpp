// The logs of a workload with the real kubectl on the demo cluster: the storefront Deployment's
// pods grouped through their ReplicaSet, fetched a few at a time with the kubelet's times, and
// merged into one time order; its JSON and logfmt pods read as structured lines.
#include "demo_cluster_process.h"
#include "logs/log_merge.h"
#include "logs/log_structured.h"
#include "services/kubectl_service.h"
#include "services/workload.h"
#include "services/workload_logs.h"

#include <QCoroTask>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// The service's log runs, counted: how many run at once at most.
struct CountingSource {
    KubectlService *service;
    int running = 0;
    int mostRunning = 0;

    // The two callbacks capture this, so the CountingSource has to stay at the same address and
    // outlive the fetcher that holds them. Both tests declare it before the fetcher, so it is
    // destroyed after it. A stop goes straight to the service and leaves the counters alone; the
    // count drops when the stopped run's getLogs returns.
    WorkloadLogFetcher::Source source() {
        return {[this](Pod pod, LogOptions options, std::function<void(quint64)> started,
                       KubectlService::LogProgress progress) {
                    return fetch(std::move(pod), std::move(options), std::move(started),
                                 std::move(progress));
                },
                [this](quint64 runId) { service->stop(runId); }};
    }

    // The parameters are taken by value because this is a coroutine: its frame owns them across
    // the co_await, where references to a caller's temporaries would dangle.
    QCoro::Task<CommandResult> fetch(Pod pod, LogOptions options,
                                     std::function<void(quint64)> started,
                                     KubectlService::LogProgress progress) {
        // Counted before the co_await, so a run counts for the whole time it is suspended. With
        // running and mostRunning both at 3, a fourth start makes both 4; when it ends, running is
        // 3 again and mostRunning stays 4.
        mostRunning = std::max(mostRunning, ++running);
        const CommandResult result =
            co_await service->getLogs(pod.name, pod.namespaceName, std::move(options),
                                      std::move(started), std::move(progress));
        --running;
        co_return result;
    }
};

// Filled by runFetch and polled by the test. A separate flag marks the end because the outcome can
// be empty after a finished fetch too.
struct Run {
    bool done = false;
    std::optional<QList<PodLogFetch>> outcome;
};

// The fetcher and the Run are passed as pointers and used after the suspension, so both must
// outlive the coroutine. The flag is set last: once a test sees it, the outcome is already stored.
QCoro::Task<> runFetch(WorkloadLogFetcher *fetcher, QList<Pod> pods, Run *run) {
    run->outcome = co_await fetcher->fetch(std::move(pods));
    run->done = true;
}

} // namespace

class TestWorkloadLogsEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoClusterProcess> m_cluster;
    KubectlService m_service;
    // Listed once in initTestCase and only read by the tests, so both work on the same pods in the
    // same order.
    QList<Pod> m_staging;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        m_cluster = std::make_unique<DemoClusterProcess>();
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorString()));
        m_service.setKubeconfigPath(m_cluster->kubeconfigPath());
        m_service.setNamespaceName(QStringLiteral("default"));
        m_staging = QCoro::waitFor(m_service.getPodsList(QStringLiteral("staging")));
        // With no more pods than the limit, the second test could not show that the limit holds
        // back any run.
        QVERIFY(m_staging.size() > WorkloadLogFetcher::kMaxRunning);
    }

    void cleanupTestCase() {
        // The service shuts down first, while the cluster it talks to is still running. The
        // cluster is null when initTestCase failed before creating it.
        m_service.shutdown();
        if (m_cluster)
            QCOMPARE(m_cluster->stop(), 0);
        m_cluster.reset();
    }

    void mergesTheDeploymentsPodsByTime() {
        const auto selected =
            std::find_if(m_staging.cbegin(), m_staging.cend(), [](const Pod &pod) {
                return pod.name == QLatin1String("storefront-6d8b4f7c95-h9vbn");
            });
        QVERIFY(selected != m_staging.cend());
        QCOMPARE(workloadOf(*selected),
                 std::optional<Workload>(
                     Workload{"Deployment", "storefront", QStringLiteral("staging")}));
        const QList<Pod> pods = workloadPods(m_staging, *selected);
        QStringList names;
        for (const Pod &pod : pods)
            names << pod.name;
        // The order matters as well as the names: the pod indexes 0, 1 and 2 used below are
        // positions in this list.
        QCOMPARE(names, (QStringList{"storefront-6d8b4f7c95-2xkq7", "storefront-6d8b4f7c95-h9vbn",
                                     "storefront-6d8b4f7c95-tw5mz"}));

        CountingSource counting{&m_service};
        WorkloadLogFetcher fetcher(counting.source());
        Run run;
        // The wait below runs the event loop, which lets the suspended fetch go on.
        auto task = runFetch(&fetcher, pods, &run);
        QTRY_VERIFY_WITH_TIMEOUT(run.done, 120000);
        QVERIFY(run.outcome.has_value());
        for (const PodLogFetch &pod : *run.outcome) {
            QVERIFY2(!pod.error, qPrintable(pod.error.value_or(QString())));
            QVERIFY(!pod.lines.isEmpty());
            QVERIFY(pod.lines.size() <= WorkloadLogFetcher::kTailLines);
        }

        const QList<logview::MergedLogLine> merged = logview::mergeLogsByTime(*run.outcome);
        QList<int> linesPerPod(3, 0);
        std::optional<qint64> previous;
        logview::StructuredLineParser parser;
        QList<int> structuredPerPod(3, 0);
        for (const logview::MergedLogLine &line : merged) {
            QVERIFY(!line.error);
            ++linesPerPod[line.pod];
            QVERIFY2(line.timeNs.has_value(), qPrintable(line.text));
            // The times never go back.
            if (previous)
                QVERIFY(*previous <= *line.timeNs);
            previous = line.timeNs;
            // An empty result means the line is not structured; such lines count only in
            // linesPerPod, and the totals after the loop tell which pods may have them.
            if (const auto fields = parser.parse(line.text)) {
                ++structuredPerPod[line.pod];
                QVERIFY(fields->level.has_value());
                QVERIFY(!fields->levelKey.isEmpty());
                QVERIFY(fields->message.has_value());
                QCOMPARE(fields->format, line.pod == 0 ? logview::StructuredLine::Format::Json
                                                       : logview::StructuredLine::Format::Logfmt);
            }
        }
        for (int pod = 0; pod < 3; ++pod)
            QCOMPARE(linesPerPod[pod], run.outcome->at(pod).lines.size());
        // JSON in one pod, logfmt in another, plain text in the third.
        QCOMPARE(structuredPerPod[0], linesPerPod[0]);
        QCOMPARE(structuredPerPod[1], linesPerPod[1]);
        QCOMPARE(structuredPerPod[2], 0);
        // Merged, not one pod after another: every pod's first line comes before every other
        // pod's last line.
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                if (a == b)
                    continue;
                const auto first = std::find_if(merged.cbegin(), merged.cend(),
                                                [a](const auto &line) { return line.pod == a; });
                const auto last = std::find_if(merged.crbegin(), merged.crend(),
                                               [b](const auto &line) { return line.pod == b; });
                // Turns the reverse iterator into a forward index: in 10 lines, a match at crbegin
                // is 10 from crend, so its index is 9. Without a match it would be -1 and the
                // check below would fail.
                const qsizetype lastIndex = (merged.crend() - last) - 1;
                // Checked for both (a, b) and (b, a), so the spans of each two pods must overlap.
                QVERIFY(first - merged.cbegin() < lastIndex);
            }
        }
    }

    // Every pod of the namespace at once: never more than four kubectl processes; a pod with
    // no log to give (one nobody schedules) has its error, the others their lines.
    void fetchesANamespaceFourAtATime() {
        CountingSource counting{&m_service};
        WorkloadLogFetcher fetcher(counting.source());
        Run run;
        auto task = runFetch(&fetcher, m_staging, &run);
        QTRY_VERIFY_WITH_TIMEOUT(run.done, 240000);
        QVERIFY(run.outcome.has_value());
        // Equality checks both sides: the fetcher never exceeds its limit, and it really does
        // reach it instead of running the pods one by one.
        QCOMPARE(counting.mostRunning, int(WorkloadLogFetcher::kMaxRunning));
        QCOMPARE(run.outcome->size(), m_staging.size());
        int failed = 0;
        for (qsizetype i = 0; i < m_staging.size(); ++i) {
            const PodLogFetch &fetched = run.outcome->at(i);
            // Results stand in the order of the pods asked for, whichever run finished first.
            QCOMPARE(fetched.podName, m_staging[i].name);
            if (fetched.error) {
                ++failed;
                QVERIFY(!fetched.error->isEmpty());
            }
        }
        QVERIFY(failed < m_staging.size());
        const QList<logview::MergedLogLine> merged = logview::mergeLogsByTime(*run.outcome);
        const qsizetype errorLines =
            std::count_if(merged.cbegin(), merged.cend(),
                          [](const logview::MergedLogLine &l) { return l.error; });
        // A failed pod adds exactly one line marked as an error to the merged list, so 2 failed
        // pods give 2 such lines.
        QCOMPARE(errorLines, qsizetype(failed));
    }
};

QTEST_GUILESS_MAIN(TestWorkloadLogsEndToEnd)
#include "tst_workload_logs.moc"
