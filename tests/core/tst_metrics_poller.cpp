// The metrics poller over the fake kubectl: one request per namespace and tick, its figures in
// the rows and the history; no more requests once the cluster has no metrics API or forbids
// them, until a load asks again; its run ended and its figures dropped by a cluster change.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "metrics/metrics_poller.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "task_runner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar::test;

namespace {

// The trailing star lets one canned answer serve whichever namespace is asked for. The test that
// must tell two namespaces apart spells the namespace out in its patterns instead.
const QString kMetricsPaths = QStringLiteral("/apis/metrics.k8s.io/*");

// Gives every pod one container, "c0", with the same CPU figure and a fixed 64Mi of memory, so a
// pod's total equals its container's figure: 250 becomes "250m" and a row value of 250. The names
// go into the JSON unescaped and must hold no quotes or backslashes.
QByteArray metricsJson(const QString &ns, const QStringList &pods, int millicores) {
    QByteArrayList items;
    for (const QString &pod : pods)
        items.append(R"({"metadata":{"name":")" + pod.toUtf8() + R"(","namespace":")" +
                     ns.toUtf8() + R"("},"containers":[{"name":"c0","usage":{"cpu":")" +
                     QByteArray::number(millicores) + R"(m","memory":"64Mi"}}]})");
    return R"({"kind":"PodMetricsList","items":[)" + items.join(',') + "]}";
}

// Picks the metrics requests out of the whole log by their API path and keeps their order, so the
// provider's pod listings do not disturb the counts.
QList<QStringList> metricsCalls(const FakeKubectl &kubectl) {
    QList<QStringList> calls;
    for (const QStringList &call : kubectl.calls()) {
        if (call.join(' ').contains(QStringLiteral("/apis/metrics.k8s.io/")))
            calls.append(call);
    }
    return calls;
}

// A pod without a row and a row without a figure both give a null QVariant, so null proves "no
// figure" only where the test knows that the pod is listed.
QVariant rowCpu(AppProvider &provider, const QString &name,
               const QString &ns = QStringLiteral("team-a")) {
    const qsizetype row = provider.podModel()->rowOf(ns, name);
    return row < 0 ? QVariant() : provider.podModel()->index(int(row)).data(PodListModel::CpuRole);
}

} // namespace

// The tests declare the fake first, then the provider, then the poller. Locals are destroyed in
// reverse, so the poller goes before the provider it was given and the fake outlives both; keep
// that order in new tests.
class TstMetricsPoller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pollsTheShownNamespace() {
        FakeKubectl kubectl;
        // Each answer takes a while: ticks meanwhile start nothing.
        kubectl.respond({kMetricsPaths},
                        metricsJson(QStringLiteral("team-a"), {"web-1", "web-2"}, 250), {}, 0, 150);
        // db-0 is listed here but missing from the metrics answer, which gives the test a row
        // without usage.
        kubectl.respond({QStringLiteral("pods")},
                        podListJson({"web-1", "web-2", "db-0"}, QStringLiteral("team-a")));
        QTemporaryDir dir;
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        runTask(provider->setNamespace(QStringLiteral("team-a")));
        QCOMPARE(provider->podCount(), 3);
        kubectl.clearCalls();

        MetricsPoller poller;
        // With a tick every 10 ms and an answer that takes 150 ms, some fifteen ticks fall into
        // one run, so overlapping requests would show up as surplus calls.
        poller.setInterval(std::chrono::milliseconds(10));
        QSignalSpy polled(&poller, &MetricsPoller::polled);
        poller.setProvider(provider.get());
        QVERIFY(metricsCalls(kubectl).isEmpty()); // not shown yet: nothing asked
        poller.setActive(true);
        QTRY_VERIFY(polled.count() >= 3);
        // Polling stops before the log is read. One request may by then have been sent and not yet
        // reported, so after 3 signals either 3 or 4 calls are right.
        poller.setActive(false);
        const QList<QStringList> calls = metricsCalls(kubectl);
        // One request a tick for the whole namespace, never one per pod, never two at once.
        QVERIFY(calls.size() == polled.count() || calls.size() == polled.count() + 1);
        for (const QStringList &call : calls)
            QCOMPARE(call, (QStringList{"--kubeconfig", "/k/alpha.cfg", "get", "--raw",
                                        "/apis/metrics.k8s.io/v1beta1/namespaces/team-a/pods"}));
        QVERIFY(poller.available());
        QCOMPARE(rowCpu(*provider, QStringLiteral("web-1")).toLongLong(), 250);
        // The row exists, as the pod count of 3 showed, so null means that no usage is known,
        // which must stay distinct from a usage of 0.
        QVERIFY(rowCpu(*provider, QStringLiteral("db-0")).isNull());
        // The history is one map per container, holding its name and a list of samples each for
        // CPU and memory. Every finished poll adds a sample, even when the figure is the same as
        // before.
        const QVariantList history =
            poller.containerHistory(QStringLiteral("team-a"), QStringLiteral("web-2"));
        QCOMPARE(history.size(), 1);
        const QVariantMap c0 = history.first().toMap();
        QCOMPARE(c0.value("name").toString(), QStringLiteral("c0"));
        QCOMPARE(c0.value("cpu").toList().size(), polled.count());
        QCOMPARE(c0.value("memory").toList().first().toDouble(), 64.0 * 1024 * 1024);
    }

    // A namespace chosen is asked for its usage once its listing has ended, not a tick later.
    void aChosenNamespaceIsAskedAfterItsListing() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("/apis/metrics.k8s.io/v1beta1/namespaces/team-a/*")},
                        metricsJson(QStringLiteral("team-a"), {"web-1"}, 250));
        kubectl.respond({QStringLiteral("/apis/metrics.k8s.io/v1beta1/namespaces/team-b/*")},
                        metricsJson(QStringLiteral("team-b"), {"db-0"}, 40));
        kubectl.respond({QStringLiteral("team-a"), QStringLiteral("pods")},
                        podListJson({"web-1"}, QStringLiteral("team-a")));
        kubectl.respond({QStringLiteral("team-b"), QStringLiteral("pods")},
                        podListJson({"db-0"}, QStringLiteral("team-b")), {}, 0, 200);
        QTemporaryDir dir;
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        runTask(provider->setNamespace(QStringLiteral("team-a")));
        MetricsPoller poller;
        // With an hour between ticks, no tick falls into the test: the first poll has to come from
        // activation and the second from the namespace change.
        poller.setInterval(std::chrono::hours(1));
        QSignalSpy polled(&poller, &MetricsPoller::polled);
        poller.setProvider(provider.get());
        poller.setActive(true);
        QTRY_COMPARE(polled.count(), 1);
        QCOMPARE(rowCpu(*provider, QStringLiteral("web-1")).toLongLong(), 250);

        kubectl.clearCalls();
        runTask(provider->setNamespace(QStringLiteral("team-b")));
        QTRY_COMPARE(polled.count(), 2);
        QCOMPARE(rowCpu(*provider, QStringLiteral("db-0"), QStringLiteral("team-b")).toLongLong(), 40);
        // The listing went first, then one request for the new namespace.
        const QList<QStringList> calls = kubectl.calls();
        const QList<QStringList> asked = metricsCalls(kubectl);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(
            QStringLiteral("/apis/metrics.k8s.io/v1beta1/namespaces/team-b/pods")));
        // The position is taken in the full log, where 0 would mean that usage was asked for
        // before anything was listed.
        QVERIFY(calls.indexOf(asked.first()) > 0);
    }

    // The reason is looked for as part of the poller's message, so the message may say more than
    // the text given here.
    void stopsWhereThereIsNoMetricsApi_data() {
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QString>("reason");
        QTest::newRow("absent")
            << QByteArray("Error from server (NotFound): the server could not find the requested "
                          "resource\n")
            << "no metrics API";
        QTest::newRow("forbidden")
            << QByteArray("Error from server (Forbidden): pods.metrics.k8s.io is forbidden: User "
                          "\"u\" cannot list resource \"pods\"\n")
            << "you may not read pod metrics";
    }

    void stopsWhereThereIsNoMetricsApi() {
        QFETCH(QByteArray, err);
        QFETCH(QString, reason);
        FakeKubectl kubectl;
        kubectl.respond({kMetricsPaths}, {}, err, 1);
        kubectl.respond({QStringLiteral("pods")}, podListJson({"web-1"}, QStringLiteral("team-a")));
        QTemporaryDir dir;
        auto provider = oneClusterProvider(dir);
        QVERIFY(provider);
        runTask(provider->setNamespace(QStringLiteral("team-a")));
        MetricsPoller poller;
        poller.setInterval(std::chrono::milliseconds(5));
        QSignalSpy polled(&poller, &MetricsPoller::polled);
        poller.setProvider(provider.get());
        poller.setActive(true);
        // A refused request also ends in a polled signal: the signal counts finished runs, not
        // successful ones.
        QTRY_COMPARE(polled.count(), 1);
        QVERIFY(!poller.available());
        QVERIFY(poller.unavailableReasonVariant().toString().contains(reason));
        QVERIFY(rowCpu(*provider, QStringLiteral("web-1")).isNull());
        // Many ticks go by while the list is read again quietly: none asks.
        QVERIFY(runTask(provider->reloadPodsQuietly()));
        QVERIFY(runTask(provider->reloadPodsQuietly()));
        QCOMPARE(metricsCalls(kubectl).size(), 1);
        // A load (a refresh) asks once more.
        runTask(provider->loadPods());
        QTRY_COMPARE(polled.count(), 2);
        QCOMPARE(metricsCalls(kubectl).size(), 2);
    }

    void clusterChangeEndsTheRun() {
        FakeKubectl kubectl;
        // The two answers differ in figure and in time: beta gives 7 at once, alpha gives 5 after
        // 60 seconds. The value found in the row therefore tells whose answer got there.
        kubectl.respond({QStringLiteral("/k/beta.cfg"), kMetricsPaths},
                        metricsJson(QStringLiteral("default"), {"web-1"}, 7));
        kubectl.respond({kMetricsPaths}, metricsJson(QStringLiteral("default"), {"web-1"}, 5), {},
                        0, 60000);
        kubectl.respond({QStringLiteral("pods")}, podListJson({"web-1"}));
        QTemporaryDir dir;
        auto provider =
            providerWithConfig(dir.path(), dir.path(),
                               "kube-configs:\n  - name: \"alpha\"\n    path: \"/k/alpha.cfg\"\n"
                               "  - name: \"beta\"\n    path: \"/k/beta.cfg\"\n");
        QVERIFY(provider);
        MetricsPoller poller;
        poller.setInterval(std::chrono::milliseconds(10));
        QSignalSpy polled(&poller, &MetricsPoller::polled);
        poller.setProvider(provider.get());
        poller.setActive(true);
        QTRY_COMPARE(metricsCalls(kubectl).size(), 1);
        const QList<QStringList> all = kubectl.calls();
        // pidOf takes a position in the full log, not one among the metrics requests, so the first
        // metrics call has to be looked up there.
        const int slow = int(all.indexOf(metricsCalls(kubectl).first()));
        QTRY_VERIFY(kubectl.pidOf(slow) > 0);
        const qint64 pid = kubectl.pidOf(slow);
        // Without this check, a process that had already ended by itself would let the wait after
        // the cluster change pass.
        QVERIFY(processAlive(pid));
        runTask(provider->setKubeConfig(
            KubeConfig{QStringLiteral("beta"), QStringLiteral("/k/beta.cfg")}));
        // Left alone, the process would run for 60 seconds, far beyond the five seconds that
        // QTRY_VERIFY waits, so its end here comes from the cluster change.
        QTRY_VERIFY(!processAlive(pid));
        // The new cluster is asked, its answer in the rows; the old one never arrives.
        QTRY_VERIFY(polled.count() >= 1);
        QCOMPARE(provider->podModel()->index(0).data(PodListModel::CpuRole).toLongLong(), 7);
        QVERIFY(metricsCalls(kubectl).last().contains(QStringLiteral("/k/beta.cfg")));
    }
};

// Timers and child processes need an event loop but no window system, so a QCoreApplication is
// enough. The .moc include must follow because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstMetricsPoller)
#include "tst_metrics_poller.moc"
