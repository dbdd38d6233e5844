// AppProvider end to end: a config.yaml naming the demo cluster's kubeconfig, the real kubectl,
// and the flows the screens drive (select, list, logs, delete, create, custom command).
#include "demo_cluster_process.h"
#include "kube_json.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "services/config_service.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// The log stream of a container (or the only one), current or previous instance.
LogOptions streamOf(std::optional<QString> container, bool previous) {
    // Fields not set here keep the defaults of LogOptions, so a test that counts lines through
    // this helper also checks the default tail.
    LogOptions options;
    options.container = std::move(container);
    options.previous = previous;
    return options;
}

// The names keep the provider's order, so a test can check the order of the list by its first name
// as well as its membership.
QStringList podNames(const AppProvider &provider) {
    QStringList names;
    for (const Pod &pod : provider.pods())
        names.append(pod.name);
    return names;
}

QStringList namespaceNames(const AppProvider &provider) {
    QStringList names;
    for (const Namespace &ns : provider.namespaces())
        names.append(ns.name);
    return names;
}

// Can be called whether or not an error is set, since value_or gives a placeholder where reading
// an empty optional would be undefined.
QString errorText(const AppProvider &provider) {
    return provider.error().value_or(QStringLiteral("<no error>"));
}

} // namespace

// Tests may delete pods, create namespaces or even stop the cluster, because init() and cleanup()
// give each test function and each data row a new one. Only m_minor is carried from one test to
// the next.
class TestAppProviderEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoClusterProcess> m_cluster;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::unique_ptr<QTemporaryDir> m_documentsDir;
    std::unique_ptr<AppProvider> m_provider;
    // Stays -1 until initTestCase() has run. Tests compare it with 21 and 30 to choose which
    // wording of kubectl's errors to expect.
    int m_minor = -1; // of the kubectl under test: 20 for 1.20

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test functions. Finding kubectl comes first, so
    // that a machine without it gets the hint about the install script and not a complaint about
    // versions.
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        m_minor = kubectlMinorVersion();
    }

    // Every test gets a fresh cluster and a provider initialised from a config.yaml that lists
    // an unrelated cluster first and names the demo cluster as the default.
    void init() {
        // The cluster has to be up before the config is written, because the config text holds the
        // path of the cluster's kubeconfig.
        m_cluster = std::make_unique<DemoClusterProcess>();
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorString()));
        m_workDir = std::make_unique<QTemporaryDir>();
        m_documentsDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_workDir->isValid() && m_documentsDir->isValid());

        // The "elsewhere" entry points to a file in the fresh work directory that is never
        // created. A provider that took the first entry and ignored default-cluster would
        // therefore have no cluster to list, and the tests would fail.
        m_provider = quillmar::test::providerWithConfig(
            m_workDir->path(), m_documentsDir->path(),
            "kube-configs:\n"
            "  - name: \"elsewhere\"\n"
            "    path: \"" +
                m_workDir->filePath(QStringLiteral("missing.kubeconfig")).toUtf8() +
                "\"\n"
                "  - name: \"demo\"\n"
                "    path: \"" +
                m_cluster->kubeconfigPath().toUtf8() +
                "\"\n"
                "default-cluster: \"demo\"\n");
        QVERIFY(m_provider);
    }

    // Qt Test calls this after a failed test too, so the members are released here and not in the
    // test bodies. The provider goes first, while the cluster it talks to is still running. The
    // check for null covers an init() that never got as far as making the cluster.
    void cleanup() {
        m_provider.reset();
        if (m_cluster)
            QCOMPARE(m_cluster->stop(), 0);
        m_cluster.reset();
        m_workDir.reset();
        m_documentsDir.reset();
    }

    void initializeSelectsTheDefaultClusterAndLists() {
        AppProvider &p = *m_provider;
        // Nothing is awaited in this test: the provider that init() received must already have
        // finished loading, with the cluster, the namespace and both lists in place.
        QVERIFY2(!p.error(), qPrintable(errorText(p)));
        QVERIFY(!p.isLoading());
        QVERIFY(p.hasConfigs());
        QVERIFY(p.currentConfig());
        QCOMPARE(p.currentConfig()->name, QStringLiteral("demo"));
        QCOMPARE(p.currentNamespace(), std::optional<QString>(QStringLiteral("default")));
        // namespaces() and namespaceCount() cover the system namespaces as well, while the model
        // below shows 8 of the 12. In the model's order "app-10" comes before "app-9", because "1"
        // sorts before "9".
        QCOMPARE(p.namespaces().size(), 12);
        QCOMPARE(p.namespaceCount(), 12);
        // The list shows the non-system namespaces, "default" first, then by code units.
        QCOMPARE(p.namespaceModel()->names(),
                 (QStringList{"default", "app-10", "app-9", "dev", "monitoring", "payments",
                              "staging", "zz-sandbox"}));
        QCOMPARE(p.podCount(), 9);
        QCOMPARE(p.podModel()->rowCount(), 9);
        QCOMPARE(podNames(p).first(), QStringLiteral("api-server-5c6b7d8f9-qw7rt"));
        const Pod &api = p.pods().first();
        QCOMPARE(api.ready, QStringLiteral("2/2"));
        // The cast to qint64 is there because QCOMPARE wants both sides to be of the same type.
        QCOMPARE(api.restarts, qint64(3));
        QCOMPARE(api.age, QStringLiteral("5h"));
    }

    void switchingNamespaces_data() {
        // The column is an optional so that "no namespace" can be a row of its own, apart from a
        // namespace with an empty name.
        QTest::addColumn<std::optional<QString>>("ns");
        QTest::addColumn<int>("pods");
        QTest::addColumn<QString>("firstPod");
        QTest::newRow("dev") << std::optional<QString>(QStringLiteral("dev")) << 5
                             << "db-migrate-k8j7h";
        QTest::newRow("payments") << std::optional<QString>(QStringLiteral("payments")) << 5
                                  << "fraud-check-5f6g7-h8i9j";
        QTest::newRow("empty") << std::optional<QString>(QStringLiteral("kube-node-lease")) << 0
                               << "";
        // No namespace chosen: kubectl gets "-n" with an empty value and falls back to the
        // kubeconfig context's namespace, "default".
        QTest::newRow("none") << std::optional<QString>() << 9 << "api-server-5c6b7d8f9-qw7rt";
    }

    void switchingNamespaces() {
        QFETCH(std::optional<QString>, ns);
        QFETCH(int, pods);
        QFETCH(QString, firstPod);
        // The task ends only after the pods of the new namespace are loaded, which is why the
        // count can be checked straight away.
        QCoro::waitFor(m_provider->setNamespace(ns));
        QVERIFY2(!m_provider->error(), qPrintable(errorText(*m_provider)));
        // For the "none" row this stays empty: the provider does not put in "default", although
        // the 9 pods listed are those of that namespace.
        QCOMPARE(m_provider->currentNamespace(), ns);
        QCOMPARE(m_provider->podCount(), pods);
        // value(0) gives an empty string for an empty list, which matches the empty firstPod of
        // the "empty" row; first() would not be allowed there.
        QCOMPARE(podNames(*m_provider).value(0), firstPod);
    }

    void logsOfTheSelectedNamespace() {
        // getPodLogs() takes no namespace and reads from the selected one, so the selection has to
        // move away from "default" first.
        QCoro::waitFor(m_provider->setNamespace(QStringLiteral("kube-system")));
        const CommandResult logs =
            QCoro::waitFor(m_provider->getPodLogs(QStringLiteral("kube-apiserver-control-plane")));
        QVERIFY2(logs.success, qPrintable(logs.error));
        // Counting newlines also shows that the last line is complete: 1000 lines with an
        // unfinished last one would give 999.
        QCOMPARE(logs.output.count(QLatin1Char('\n')), 1000);
        // These are the level letters that open a line of the API server's log, so the output
        // starts at the beginning of a line and not in the middle of one.
        QVERIFY(logs.output.startsWith(QLatin1Char('I')) ||
                logs.output.startsWith(QLatin1Char('W')) ||
                logs.output.startsWith(QLatin1Char('E')));

        const CommandResult missing =
            QCoro::waitFor(m_provider->getPodLogs(QStringLiteral("ghost")));
        QVERIFY(!missing.success);
        // What is shown is kubectl's stderr; 1.30 and later name the namespace.
        QCOMPARE(missing.error,
                 m_minor >= 30
                     ? QStringLiteral("error: error from server (NotFound): pods \"ghost\" not "
                                      "found in namespace \"kube-system\"\n")
                     : QStringLiteral("Error from server (NotFound): pods \"ghost\" not found\n"));
        QVERIFY(!m_provider->error()); // logs never touch the shared error
    }

    // The manifest and the description of a pod in its own namespace; the description holds
    // its events.
    void manifestAndDescription() {
        // Unlike getPodLogs(), getPodText() is told the namespace by its caller.
        const QString pod = QStringLiteral("web-frontend-7d9f8b6c4-x2k9p");
        const CommandResult yaml = QCoro::waitFor(m_provider->getPodText(
            pod, QStringLiteral("default"), KubectlService::PodTextKind::Yaml));
        QVERIFY2(yaml.success, qPrintable(yaml.error));
        QVERIFY(yaml.output.startsWith(QStringLiteral("apiVersion: v1\n")));
        // The two spaces after the line break match the name directly under metadata and not one
        // nested deeper. The line break at the end keeps a longer name with the same beginning
        // from matching.
        QVERIFY(yaml.output.contains(QStringLiteral("\n  name: ") + pod + u'\n'));
        const CommandResult described = QCoro::waitFor(m_provider->getPodText(
            pod, QStringLiteral("default"), KubectlService::PodTextKind::Describe));
        QVERIFY2(described.success, qPrintable(described.error));
        QVERIFY(described.output.startsWith(QStringLiteral("Name:")));
        QVERIFY(described.output.contains(QStringLiteral("\nEvents:\n")));
        QVERIFY(described.output.contains(QStringLiteral("Started container nginx")));
        const CommandResult missing = QCoro::waitFor(m_provider->getPodText(
            QStringLiteral("ghost"), QStringLiteral("default"), KubectlService::PodTextKind::Yaml));
        QVERIFY(!missing.success);
        QVERIFY(missing.error.contains(QStringLiteral("\"ghost\" not found")));
    }

    // Each container of a pod with several, and the crashed instance before a restart: the
    // selected namespace is used, with every kubectl (1.20 needs the name, later ones accept it).
    void logsOfEachContainerAndThePreviousInstance() {
        for (const char *container : {"api", "envoy"}) {
            const CommandResult logs = QCoro::waitFor(
                m_provider->getPodLogs(QStringLiteral("api-server-5c6b7d8f9-qw7rt"),
                                       streamOf(QString::fromLatin1(container), false)));
            QVERIFY2(logs.success, qPrintable(logs.error));
            QCOMPARE(logs.output.count(QLatin1Char('\n')), 1000);
        }
        const CommandResult api = QCoro::waitFor(m_provider->getPodLogs(
            QStringLiteral("api-server-5c6b7d8f9-qw7rt"), streamOf(QStringLiteral("api"), false)));
        const CommandResult envoy =
            QCoro::waitFor(m_provider->getPodLogs(QStringLiteral("api-server-5c6b7d8f9-qw7rt"),
                                                  streamOf(QStringLiteral("envoy"), false)));
        // The line counts above would also hold if the container's name were ignored and the same
        // log came back twice. Only differing texts show that the name has an effect.
        QVERIFY(api.output != envoy.output);

        // This pod is asked without a container name, so the previous instance is reached through
        // the flag alone.
        const CommandResult previous = QCoro::waitFor(m_provider->getPodLogs(
            QStringLiteral("checkout-6f5d4c3b2-lm4np"), streamOf(std::nullopt, true)));
        QVERIFY2(previous.success, qPrintable(previous.error));
        QVERIFY(previous.output.contains(QStringLiteral("Application run failed")));

        // A container that has no earlier instance is a failure with kubectl's text, not a
        // successful empty log.
        const CommandResult none = QCoro::waitFor(m_provider->getPodLogs(
            QStringLiteral("api-server-5c6b7d8f9-qw7rt"), streamOf(QStringLiteral("envoy"), true)));
        QVERIFY(!none.success);
        QVERIFY2(
            none.error.contains(QStringLiteral("previous terminated container \"envoy\" in pod "
                                               "\"api-server-5c6b7d8f9-qw7rt\" not found")),
            qPrintable(none.error));
        QVERIFY(!m_provider->error());
    }

    void deletePodReloadsThePods() {
        const CommandResult result = QCoro::waitFor(
            m_provider->deletePod(QStringLiteral("worker-queue-0"), QStringLiteral("default")));
        QVERIFY2(result.success, qPrintable(result.error));
        // 9 pods less the deleted one. The count is right as soon as deletePod() ends, so its task
        // includes the reload.
        QCOMPARE(m_provider->podCount(), 8);
        QVERIFY(!podNames(*m_provider).contains(QStringLiteral("worker-queue-0")));

        const CommandResult again = QCoro::waitFor(
            m_provider->deletePod(QStringLiteral("worker-queue-0"), QStringLiteral("default")));
        QVERIFY(!again.success);
        QCOMPARE(
            again.error,
            QStringLiteral("Error from server (NotFound): pods \"worker-queue-0\" not found\n"));
        // A failed delete leaves the list as it was: still 8, neither emptied nor reduced again.
        QCOMPARE(m_provider->podCount(), 8);
    }

    void createNamespaceAndItsConflict() {
        QCoro::waitFor(m_provider->createNamespace(QStringLiteral("team-b")));
        QVERIFY2(!m_provider->error(), qPrintable(errorText(*m_provider)));
        QVERIFY(m_provider->lastCommandResult() && m_provider->lastCommandResult()->success);
        QVERIFY(namespaceNames(*m_provider).contains(QStringLiteral("team-b")));
        QCOMPARE(m_provider->namespaceCount(), 13);
        // Kept so that the check after the second call can tell a new result from this one left in
        // place.
        const auto first = m_provider->lastCommandResult();

        QCoro::waitFor(m_provider->createNamespace(QStringLiteral("team-b")));
        const auto second = m_provider->lastCommandResult();
        QVERIFY(second && second != first);
        QVERIFY(!second->success);
        const QString kubectlSays = QStringLiteral(
            "Error from server (AlreadyExists): namespaces \"team-b\" already exists\n");
        QCOMPARE(second->error, kubectlSays);
        // A failed create also goes to the shared error, word for word as kubectl wrote it,
        // whereas failed logs leave that error unset.
        QCOMPARE(m_provider->error(), std::optional<QString>(kubectlSays));
        QVERIFY(!m_provider->isLoading());
    }

    void createRegistrySecretAndItsConflict() {
        // The secret call takes no namespace, so the selection made here is what it has to work
        // with.
        QCoro::waitFor(m_provider->setNamespace(QStringLiteral("dev")));
        QCoro::waitFor(m_provider->createDockerRegistrySecret(
            QStringLiteral("regcred"), QStringLiteral("registry.example.com"),
            QStringLiteral("alice"), QStringLiteral("s3cret!"),
            QStringLiteral("alice@example.com")));
        QVERIFY2(!m_provider->error(), qPrintable(errorText(*m_provider)));
        QCOMPARE(m_provider->lastCommandResult()->output,
                 QStringLiteral("secret/regcred created\n"));

        // Server, user, password and email all differ from the first call; the name alone makes
        // the conflict.
        QCoro::waitFor(m_provider->createDockerRegistrySecret(
            QStringLiteral("regcred"), QStringLiteral("r"), QStringLiteral("u"),
            QStringLiteral("p"), QString()));
        QVERIFY(!m_provider->lastCommandResult()->success);
        // With kubectl 1.20 m_minor is 20 and the second text is expected; from 21 on it is the
        // first.
        QCOMPARE(m_provider->error(),
                 std::optional<QString>(
                     m_minor >= 21 ? QStringLiteral("error: failed to create secret secrets "
                                                    "\"regcred\" already exists\n")
                                   : QStringLiteral("Error from server (AlreadyExists): secrets "
                                                    "\"regcred\" already exists\n")));
    }

    void customCommandReadsAndReloads() {
        // This command is written with the leading "kubectl" and the delete further down without
        // it; both forms have to work.
        QCoro::waitFor(m_provider->executeCustomCommand(QStringLiteral("kubectl get pods -n dev")));
        auto result = m_provider->lastCommandResult();
        QVERIFY(result && result->success);
        // Skipping empty parts drops the one after the final line break, which would otherwise
        // make 7.
        const QStringList lines = result->output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6); // header + 5 pods
        QVERIFY(lines.first().startsWith(QStringLiteral("NAME")));
        QVERIFY(result->output.contains(QStringLiteral("dev-shell")));
        QCOMPARE(m_provider->podCount(), 9); // a read: the selected namespace's list is unchanged

        // A delete through the custom command reloads the pods of the selected namespace.
        QCoro::waitFor(m_provider->executeCustomCommand(QStringLiteral("delete pod legacy-db-0")));
        result = m_provider->lastCommandResult();
        QVERIFY2(result->success, qPrintable(result->error));
        QCOMPARE(result->output, QStringLiteral("pod \"legacy-db-0\" deleted\n"));
        QCOMPARE(m_provider->podCount(), 8);
        QVERIFY(!m_provider->error());
    }

    // Live against a cluster that changes on its own: after a while of churn, the rows are the
    // cluster's own list at the version the watch has reached, field by field (ages aside: they
    // are texts of when each record was read).
    void theLiveListFollowsTheCluster() {
        // A second cluster, separate from the quiet one of init(), which plays no part here. The
        // fixed counts of the other tests would not hold on a cluster that keeps changing.
        DemoClusterProcess cluster({"--pods", "200", "--churn", "60", "--seed", "11"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorString()));
        QTemporaryDir dir;
        auto provider =
            quillmar::test::providerWithConfig(dir.path(), dir.path(),
                                               "kube-configs:\n  - name: \"churn\"\n    path: \"" +
                                                   cluster.kubeconfigPath().toUtf8() + "\"\n");
        QVERIFY(provider);
        QVERIFY2(!provider->error(), qPrintable(errorText(*provider)));
        provider->setLive(true);
        QTRY_VERIFY_WITH_TIMEOUT(
            provider->podWatch().isWatching() && provider->namespaceWatch().isWatching(), 20000);
        // The version is text and is turned into a number to measure progress. Starting from 1000,
        // for example, the wait below ends once the watch has reached 1031 or more.
        const qint64 from = provider->podWatch().resourceVersion().toLongLong();
        // Changes arrive and are applied while the cluster keeps changing.
        QTRY_VERIFY_WITH_TIMEOUT(provider->podWatch().resourceVersion().toLongLong() > from + 30,
                                 20000);
        // qWait() keeps the event loop running, so further changes are received and applied during
        // these two seconds.
        QTest::qWait(2000);

        // The rows and the version they stand for, taken at one instant with no change waiting
        // to go into the rows.
        QTRY_VERIFY_WITH_TIMEOUT(!provider->podChangesPending(), 20000);
        // Version and rows are read one after the other without going back to the event loop, so
        // no change can be applied between them. A wait placed here would let the rows move past
        // the version.
        const QString version = provider->podWatch().resourceVersion();
        QList<Pod> shown = provider->pods();
        QProcess kubectl;
        // The cluster goes on changing while kubectl runs, so a plain list would hold later
        // changes than the rows do. An exact match on the version asks for the list as it stood at
        // that moment.
        kubectl.start(QStringLiteral("kubectl"),
                      {QStringLiteral("--kubeconfig"), cluster.kubeconfigPath(),
                       QStringLiteral("get"), QStringLiteral("--raw"),
                       QStringLiteral("/api/v1/namespaces/default/pods?resourceVersion=") +
                           version + QStringLiteral("&resourceVersionMatch=Exact")});
        QVERIFY(kubectl.waitForFinished(60000));
        QCOMPARE(kubectl.exitCode(), 0);
        // The service's own parser reads the answer, so both sides are the same type and can be
        // compared whole.
        QList<Pod> truth = KubectlService::parsePods(kubectl.readAllStandardOutput(),
                                                     QDateTime::currentDateTimeUtc());
        // Guards against a comparison that passes because both lists are empty or nearly so.
        QVERIFY(truth.size() > 100);
        for (Pod &pod : shown)
            pod.age.clear();
        for (Pod &pod : truth)
            pod.age.clear();
        // Names are compared first because a missing, extra or misplaced pod then shows up by
        // name; the comparison of whole pods after it only says true or false.
        QCOMPARE(quillmar::test::podNames(shown), quillmar::test::podNames(truth));
        QVERIFY(shown == truth);
        QVERIFY(!provider->error());
        QVERIFY(!provider->quietError());
        // The provider and its watches end before their cluster does, in the same order as in
        // cleanup().
        provider.reset();
        QCOMPARE(cluster.stop(), 0);
    }

    void stoppedClusterIsAnError() {
        // cleanup() stops the same cluster again and expects 0 there too, so stop() has to give 0
        // for a cluster that has already ended.
        QCOMPARE(m_cluster->stop(), 0);
        QCoro::waitFor(m_provider->loadPods());
        QVERIFY(m_provider->error());
        // Only the beginning is compared, since the text after it depends on how the connection
        // failed.
        QVERIFY2(m_provider->error()->startsWith(QStringLiteral("Exception: Failed to get pods: ")),
                 qPrintable(errorText(*m_provider)));
        // A failed load empties the list: the 9 pods from init() are not left standing beside the
        // error.
        QCOMPARE(m_provider->podCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAppProviderEndToEnd)
#include "tst_app_provider.moc"
