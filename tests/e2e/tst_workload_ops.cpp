// A workload's restart, rollout status and scale through KubectlService, with every kubectl of
// the matrix against the demo cluster: the restart replaces the pods (new ones in the cluster's
// list), the followed status ends in success, and a scale changes the number of pods.
#include "demo_cluster_process.h"
#include "services/kubectl_service.h"

#include <QCoroTask>
#include <QSet>
#include <QtTest>

namespace {

QString textOf(const CommandResult &result) {
    return QStringLiteral("%1 | out: %2 | err: %3")
        .arg(result.toString(), result.output.left(300), result.error);
}

// The pods of `ns` whose names start with `prefix`.
QSet<QString> podsNamed(KubectlService &service, const QString &ns, const QString &prefix) {
    QSet<QString> names;
    for (const Pod &pod : QCoro::waitFor(service.getPodsList(ns))) {
        if (pod.name.startsWith(prefix))
            names.insert(pod.name);
    }
    return names;
}

} // namespace

class TestWorkloadOpsEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoClusterProcess> m_cluster;
    KubectlService m_service;

private Q_SLOTS:
    void initTestCase() {
        m_cluster = std::make_unique<DemoClusterProcess>();
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorString()));
        m_service.setKubeconfigPath(m_cluster->kubeconfigPath());
    }
    void cleanupTestCase() {
        m_service.shutdown();
        QCOMPARE(m_cluster->stop(), 0);
    }

    void restartReplacesPods_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("deployment") << "Deployment"
                                    << "storefront"
                                    << "staging"
                                    << "storefront-";
        QTest::newRow("daemonset") << "DaemonSet"
                                   << "node-exporter"
                                   << "monitoring"
                                   << "node-exporter-";
        QTest::newRow("statefulset") << "StatefulSet"
                                     << "shop-worker"
                                     << "app-9"
                                     << "shop-worker-";
    }
    void restartReplacesPods() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, ns);
        QFETCH(QString, prefix);
        const QSet<QString> before = podsNamed(m_service, ns, prefix);
        QVERIFY(!before.isEmpty());
        const CommandResult restarted = QCoro::waitFor(m_service.restartWorkload(kind, name, ns));
        QVERIFY2(restarted.success, qPrintable(textOf(restarted)));
        QVERIFY2(restarted.output.contains(name), qPrintable(textOf(restarted)));

        QByteArray streamed;
        quint64 runId = 0;
        const CommandResult status = QCoro::waitFor(m_service.followRolloutStatus(
            kind, name, ns, [&](quint64 id) { runId = id; },
            [&](const QByteArray &chunk) { streamed += chunk; }));
        QVERIFY2(status.success, qPrintable(textOf(status) + QString::fromUtf8(streamed)));
        QVERIFY(runId != 0);
        // Each kind's words for a finished rollout, as kubectl's status viewers print them.
        static const QRegularExpression done(
            QStringLiteral("successfully rolled out|roll out complete|rolling update complete"));
        const QStringList lines = QString::fromUtf8(streamed).trimmed().split(QLatin1Char('\n'));
        QVERIFY2(done.match(lines.constLast()).hasMatch(), streamed.constData());

        // Same number of pods, all of them new (a StatefulSet's keep their names: new uids are
        // not in a name list, so for it the count and the rollout's end are what is checked).
        const QSet<QString> after = podsNamed(m_service, ns, prefix);
        QCOMPARE(after.size(), before.size());
        if (kind != QLatin1String("StatefulSet"))
            QVERIFY2(!after.intersects(before), qPrintable(QStringList(after.values()).join(' ')));
    }

    void scaleChangesThePodCount() {
        const CommandResult up = QCoro::waitFor(
            m_service.scaleWorkload(QStringLiteral("Deployment"), QStringLiteral("grafana"),
                                    QStringLiteral("monitoring"), 3));
        QVERIFY2(up.success, qPrintable(textOf(up)));
        QVERIFY2(up.output.contains(QStringLiteral("scaled")), qPrintable(textOf(up)));
        QTRY_COMPARE_WITH_TIMEOUT(
            podsNamed(m_service, QStringLiteral("monitoring"), QStringLiteral("grafana-")).size(),
            3, 30000);
        const CommandResult none = QCoro::waitFor(
            m_service.scaleWorkload(QStringLiteral("StatefulSet"), QStringLiteral("ledger"),
                                    QStringLiteral("payments"), 0));
        QVERIFY2(none.success, qPrintable(textOf(none)));
        QTRY_COMPARE_WITH_TIMEOUT(
            podsNamed(m_service, QStringLiteral("payments"), QStringLiteral("ledger-")).size(), 0,
            30000);
    }

    // A workload that is not there: kubectl's own failure, nothing pretended.
    void missingWorkload() {
        const CommandResult result = QCoro::waitFor(m_service.restartWorkload(
            QStringLiteral("Deployment"), QStringLiteral("ghost"), QStringLiteral("default")));
        QVERIFY(!result.success);
        QVERIFY2(result.error.contains(QStringLiteral("not found")), qPrintable(textOf(result)));
    }
};

QTEST_GUILESS_MAIN(TestWorkloadOpsEndToEnd)
#include "tst_workload_ops.moc"
