// Pod usage end to end: the real kubectl asks the demo cluster's metrics API, the poller puts
// the figures into the pod rows (the busy pod on CPU, the worker near its memory limit), and a
// cluster without the API (--no-metrics) is asked once and shows no figures.
#include "demo_cluster_process.h"
#include "metrics/metrics_poller.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<AppProvider> providerFor(const DemoClusterProcess &cluster,
                                         const QTemporaryDir &dir) {
    return quillmar::test::providerWithConfig(dir.path(), dir.path(),
                                              "kube-configs:\n  - name: \"demo\"\n    path: \"" +
                                                  cluster.kubeconfigPath().toUtf8() + "\"\n");
}

QVariant figure(AppProvider &provider, const QString &name, int role) {
    const qsizetype row = provider.podModel()->rowOf(QStringLiteral("default"), name);
    return row < 0 ? QVariant() : provider.podModel()->index(int(row)).data(role);
}

} // namespace

class TstPodMetricsEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
    }

    void usageReachesTheRows() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QTemporaryDir dir;
        auto provider = providerFor(cluster, dir);
        QVERIFY(provider);
        QVERIFY2(!provider->error(), qPrintable(provider->error().value_or(QString())));
        QCOMPARE(provider->currentNamespace(), std::optional<QString>(QStringLiteral("default")));
        MetricsPoller poller;
        QSignalSpy polled(&poller, &MetricsPoller::polled);
        poller.setInterval(std::chrono::milliseconds(200));
        poller.setProvider(provider.get());
        poller.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(polled.count() >= 2, 30000);
        QVERIFY(poller.available());
        const QString busy = QStringLiteral("api-server-5c6b7d8f9-qw7rt");
        const QString worker = QStringLiteral("worker-queue-0");
        // Near two cores, and near (under) its 256 Mi limit.
        QVERIFY(figure(*provider, busy, PodListModel::CpuRole).toLongLong() > 1400);
        qint64 workerMemory = 0;
        for (const QVariant &entry : poller.containerHistory(QStringLiteral("default"), worker)) {
            const QVariantMap container = entry.toMap();
            if (container.value("name") == QStringLiteral("worker"))
                workerMemory = qint64(container.value("memory").toList().last().toDouble());
        }
        QVERIFY2(workerMemory > 230LL * 1024 * 1024 && workerMemory < 256LL * 1024 * 1024,
                 qPrintable(QString::number(workerMemory)));
        // The row shows the pod's sum: the worker and its sidecar.
        QVERIFY(figure(*provider, worker, PodListModel::MemoryRole).toLongLong() > workerMemory);
        // A pod that runs no container (crash-looping, pending, done) has no figures.
        QVERIFY(figure(*provider, QStringLiteral("checkout-6f5d4c3b2-lm4np"), PodListModel::CpuRole)
                    .isNull());
        QVERIFY(figure(*provider, QStringLiteral("report-28391745-zt6vb"), PodListModel::MemoryRole)
                    .isNull());
        // Each container has a history, a sample a poll.
        const QVariantList history = poller.containerHistory(QStringLiteral("default"), busy);
        QCOMPARE(history.size(), 2);
        QVERIFY(history.first().toMap().value("cpu").toList().size() >= 2);
    }

    void noMetricsApi() {
        DemoClusterProcess cluster(QStringList{QStringLiteral("--no-metrics")});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QTemporaryDir dir;
        auto provider = providerFor(cluster, dir);
        QVERIFY(provider);
        MetricsPoller poller;
        QSignalSpy polled(&poller, &MetricsPoller::polled);
        poller.setInterval(std::chrono::milliseconds(50));
        poller.setProvider(provider.get());
        poller.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(polled.count() >= 1, 30000);
        QCOMPARE(poller.availability(), MetricsPoller::Availability::Absent);
        QVERIFY(!poller.unavailableReasonVariant().isNull());
        QVERIFY(provider->podModel()->index(0).data(PodListModel::CpuRole).isNull());
        // Further ticks (during a quiet reload through the real kubectl) ask nothing.
        QVERIFY(QCoro::waitFor(provider->reloadPodsQuietly()));
        QCOMPARE(polled.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstPodMetricsEndToEnd)
#include "tst_pod_metrics.moc"
