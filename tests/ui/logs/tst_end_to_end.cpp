// The log viewer and pod deletion end to end: the real kubectl against the demo cluster.
// Pick a pod, read its logs, take a checkpoint, refresh, delete the pod with its code.
#include "demo_cluster_process.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestLogsEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void pickReadCheckpointRefreshDelete() {
        DemoClusterProcess cluster;
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("config.yaml")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("kube-configs:\n  - name: \"demo\"\n    path: \"" +
                     cluster.kubeconfigPath().toUtf8() + "\"\n");
        config.close();
        const QString work = dir.path();
        AppProvider provider(
            std::make_unique<ConfigService>([work] { return work; }, [work] { return work; }));
        QCoro::waitFor(provider.initialize());
        QVERIFY2(!provider.error(), qPrintable(provider.error().value_or(QString())));
        QVERIFY(!provider.pods().isEmpty());

        // A running pod of the selected namespace with log output.
        HomeScreenState state;
        state.setProvider(&provider);
        std::optional<Pod> chosen;
        for (const Pod &pod : provider.pods()) {
            if (pod.status != QLatin1String("Running"))
                continue;
            state.selectPod(pod);
            QTRY_VERIFY_WITH_TIMEOUT(!state.isLoadingLogs(), 30000);
            if (state.logs() && !state.logs()->isEmpty() &&
                !state.logs()->startsWith(QLatin1String("Error: "))) {
                chosen = pod;
                break;
            }
        }
        QVERIFY2(chosen, "no running pod with logs in the demo cluster's default namespace");
        const QString fetched = *state.logs();

        state.logView()->toggleLogLevel(QStringLiteral("info"));
        state.logView()->toggleLogLevel(QStringLiteral("warning"));
        QCOMPARE(state.logSession()->filteredLogs(), fetched); // all five on: the text as fetched

        state.createCheckpoint();
        QCOMPARE(state.checkpoints()->count(), 1);
        QCOMPARE(state.checkpoints()->at(0).logs, fetched);
        QCOMPARE(state.logSession()->filteredLogs(), QStringLiteral("No logs available"));

        state.refreshLogs();
        QVERIFY(state.isLoadingLogs());
        QTRY_VERIFY_WITH_TIMEOUT(!state.isLoadingLogs(), 30000);
        QVERIFY(state.logs() && !state.logs()->isEmpty());
        state.checkpoints()->select(0);
        QCOMPARE(state.logSession()->filteredLogs(), fetched);

        // The dialog's comparison is exact; the state deletes once the code matched.
        const QString code = state.deletion()->newConfirmationCode();
        QCOMPARE(code.size(), 4);
        QSignalSpy snack(&state, &HomeScreenState::snackBar);
        QCoro::waitFor(state.deletion()->deletePod());
        QCOMPARE(snack.count(), 1);
        QCOMPARE(snack.at(0).at(0).toString(),
                 QStringLiteral("Pod \"%1\" deleted successfully").arg(chosen->name));
        QVERIFY(!state.selectedPod());
        // The list was reloaded from the cluster before the result arrived.
        for (const Pod &pod : provider.pods())
            QVERIFY2(pod.name != chosen->name || pod.namespaceName != chosen->namespaceName,
                     qPrintable(pod.name));
    }
};

QTEST_GUILESS_MAIN(TestLogsEndToEnd)
#include "tst_end_to_end.moc"
