// AppProvider: notification sequences, error handling, reloads and overlapping loads.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "services/config_service.h"
#include "services/kubectl_service.h"
#include "task_runner.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using OptText = std::optional<QString>;
using quillmar::test::runTask;

namespace {

// Pod ages are measured against this instant, so an expected "1h" holds whenever the tests run.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0), Qt::UTC);

using quillmar::test::kNamespacesPage;
using quillmar::test::namespacesJson;
using quillmar::test::podNames;
using quillmar::test::podsPage;
// A listing of Running one-container pods of those names.
QByteArray podsJson(const QStringList &names, const QString &ns = QStringLiteral("default")) {
    return quillmar::test::podListJson(names, ns);
}

// What the observers see at each notification: "L1|err|pods|namespaces".
QString snapshot(const AppProvider &p) {
    // A dash stands for no error and an empty third field for no pods. "L0|-|web-1,web-2|3" reads
    // as idle, no error, two pods and three namespaces.
    return QStringLiteral("L%1|%2|%3|%4")
        .arg(p.isLoading() ? 1 : 0)
        .arg(p.error().value_or(QStringLiteral("-")))
        .arg(podNames(p.pods()).join(','))
        .arg(p.namespaces().size());
}

// A provider on a config.yaml of its own, with a fixed clock, recording every notification and
// checking at each one that the view models already show the announced lists.
struct Fixture {
    // Declared before the provider, so the directory is removed only after the provider is
    // destroyed.
    QTemporaryDir root;
    std::unique_ptr<AppProvider> provider;
    QStringList seen;
    // Once false it stays false, so one check at the end of a test covers each notification before
    // it.
    bool modelsInStep = true;

    explicit Fixture(const QByteArray &configYaml) {
        QDir().mkpath(root.filePath("work"));
        QDir().mkpath(root.filePath("docs"));
        provider = quillmar::test::providerWithConfig(root.filePath("work"), root.filePath("docs"),
                                                      configYaml, false);
        // Set before any test calls initialize(), so that the first listing already uses the fixed
        // time.
        provider->kubectlService().setClock([] { return kNow; });
        // Sender and context are the same object, so the slot runs inside the emit and records the
        // state as it is at that moment, not a later one.
        QObject::connect(provider.get(), &AppProvider::changed, provider.get(), [this] {
            seen.append(snapshot(*provider));
            // The models are compared with the lists during the notification itself: a view that
            // reacts to changed() must not find old rows in them.
            const bool podsInStep = provider->podModel()->pods() == provider->pods();
            const bool namesInStep = provider->namespaceModel()->names() ==
                                     NamespaceListModel::visibleNames(provider->namespaces());
            modelsInStep = modelsInStep && podsInStep && namesInStep;
        });
    }
    [[nodiscard]] QString configPath() const { return root.filePath("work/config.yaml"); }
};

// The default is the second entry on purpose: picking it can be told apart from just taking the
// first one.
const QByteArray kTwoClusters = "kube-configs:\n  - name: a\n    path: /k/a\n  - name: b\n"
                                "    path: /k/b\ndefault-cluster: b\n";

// Calls are compared element by element, so the kubeconfig option has to stand first, as it does
// in the recorded calls.
QStringList commandLine(const QString &kubeconfig, QStringList rest) {
    return QStringList{"--kubeconfig", kubeconfig} + rest;
}

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data supplies
// the rows for the slot of that name. The class has no members, so tests share nothing through it:
// each one builds the fakes and the fixture it needs as locals. A local fake scripts the answers
// of kubectl and records its calls, while the fixture records what the provider announces.
class TestAppProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initializeSelectsDefaultCluster();
    void initializeFallsBackToFirstCluster();
    void initializeWithUnreadableConfig();
    void selectionClearsListingErrors();
    void failedLoadEmptiesList();
    void nothingRunsWithoutCluster();
    void customCommandReloads_data();
    void customCommandReloads();
    void failedCustomCommandThenReload();
    void createNamespace();
    void createSecretUsesSelectedNamespace();
    void setNamespaceNone();
    void deletePodAndLogs();
    void addAndRemoveClusters();
    void failedAddKeepsConfig();
    void latestLoadWins_data();
    void latestLoadWins();
    void removedClusterDropsLoadsUnderWay();
    void modelsResetOnlyWhenListsChange();
    void namespaceModelOrder();
    void overlappingCommandsGiveTheirOwnRecords();
    void slowCommandStoppedByTheUser();
    void clusterChangeEndsOldLoads();
    void destructionEndsChildren();
    void quitEndsChildren(); // last: runs the application's event loop once
};

// Follows a whole start in which both listings succeed. The configured default "b" is selected
// although "a" comes first, and "default" becomes the namespace.
void TestAppProvider::initializeSelectsDefaultCluster() {
    FakeKubectl fake;
    fake.respond({"namespaces"}, namespacesJson({"default", "kube-system", "app"}));
    fake.respond({"pods"}, podsJson({"web-1", "web-2"}));
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());

    QVERIFY(f.provider->configLoaded());
    QVERIFY(f.provider->hasConfigs());
    QCOMPARE(f.provider->currentConfig(), std::optional<KubeConfig>(KubeConfig{"b", "/k/b"}));
    QCOMPARE(f.provider->currentNamespace(), OptText("default"));
    // The service holds the selection in fields of its own, from which the command lines are
    // built, so they are checked apart from the provider's.
    QCOMPARE(f.provider->kubectlService().kubeconfigPath(), OptText("/k/b"));
    QCOMPARE(f.provider->kubectlService().namespaceName(), OptText("default"));
    QCOMPARE(f.provider->error(), std::nullopt);
    QCOMPARE(f.provider->namespaceCount(), 3);
    QCOMPARE(podNames(f.provider->pods()), (QStringList{"web-1", "web-2"}));
    QCOMPARE(f.provider->pods().first().age, QStringLiteral("1h"));
    // The comparison covers the full list: namespaces are fetched before pods, and one extra
    // kubectl run would fail the test.
    QCOMPARE(fake.calls(),
             (QList<QStringList>{
                 commandLine("/k/b", kNamespacesPage),
                 commandLine("/k/b", podsPage("default"))}));
    // The sequence is compared as a whole, so an added, dropped or reordered notification fails
    // here even when the final state is right. Other tests rely on these positions when they look
    // at single entries.
    QCOMPARE(f.seen, (QStringList{
                         "L1|-||0",            // initialize marks itself busy
                         "L1|-||0",            // loadNamespaces starts
                         "L0|-||3",            // ... and ends
                         "L1|-||3",            // loadPods starts
                         "L0|-|web-1,web-2|3", // ... and ends
                         "L0|-|web-1,web-2|3", // setKubeConfig notifies
                         "L0|-|web-1,web-2|3", // initialize ends
                     }));
    QVERIFY(f.modelsInStep);
}

// The default is written "B" but the entry is named "b". Names are matched by case, so nothing
// fits and the first entry is taken.
void TestAppProvider::initializeFallsBackToFirstCluster() {
    FakeKubectl fake;
    Fixture f("kube-configs:\n  - name: a\n    path: /k/a\n  - name: b\n    path: /k/b\n"
              "default-cluster: B\n");
    runTask(f.provider->initialize());
    QCOMPARE(f.provider->currentConfig(), std::optional<KubeConfig>(KubeConfig{"a", "/k/a"}));
    // The fake's empty answers fail both listings; the selection clears that again.
    QCOMPARE(f.provider->error(), std::nullopt);
}

// The only entry has no name, so the configuration cannot be parsed. The provider still ends its
// start: it counts as loaded, holds an empty configuration, selects nothing and runs no kubectl.
void TestAppProvider::initializeWithUnreadableConfig() {
    FakeKubectl fake;
    Fixture f("kube-configs:\n  - path: /k/a\n");
    runTask(f.provider->initialize());
    // Four layers each add their own "Exception: " prefix, from loading the file on the outside,
    // through the whole configuration and entry 0, to the missing field on the inside.
    QCOMPARE(
        f.provider->error(),
        OptText("Exception: Failed to load configuration: Exception: Failed to parse AppConfig: "
                "Exception: Error parsing kube-configs[0]: Exception: Missing or empty \"name\" "
                "field"));
    QVERIFY(f.provider->configLoaded());
    QCOMPARE(f.provider->config(), std::optional<AppConfig>(AppConfig{}));
    QVERIFY(!f.provider->hasConfigs());
    QCOMPARE(f.provider->currentConfig(), std::nullopt);
    QVERIFY(fake.calls().isEmpty());
    // Just the busy mark and the end: with no cluster to select, neither listing adds
    // notifications of its own.
    QCOMPARE(f.seen.size(), 2);
    QCOMPARE(f.seen.first(), QStringLiteral("L1|-||0"));
    QVERIFY(f.seen.last().startsWith("L0|Exception: Failed to load configuration"));
}

// The listings fail in two ways, one by exit code 1 and the other by output that is not JSON.
// Neither stops the selection, which ends with "default" chosen, empty lists and no error.
void TestAppProvider::selectionClearsListingErrors() {
    FakeKubectl fake;
    fake.respond({"namespaces"}, {}, "forbidden", 1);
    fake.respond({"pods"}, "not json");
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    QCOMPARE(f.provider->currentNamespace(), OptText("default"));
    QCOMPARE(f.provider->error(), std::nullopt);
    QVERIFY(f.provider->pods().isEmpty());
    QVERIFY(f.provider->namespaces().isEmpty());
    // The failures were visible while the loads ran, then cleared by the selection.
    QCOMPARE(f.seen.at(2), QStringLiteral("L0|Exception: Failed to get namespaces: forbidden||0"));
    // In the order shown by initializeSelectsDefaultCluster(), index 4 is the end of the pod load
    // and index 5 the notification of the selection.
    QVERIFY(f.seen.at(4).startsWith("L0|Exception: Failed to parse pods: Exception: "));
    QCOMPARE(f.seen.at(5), QStringLiteral("L0|-||0"));
}

// After a failed listing the old rows are not kept: the pod from the first load must be gone, and
// the error must be there in its place.
void TestAppProvider::failedLoadEmptiesList() {
    Fixture f(kTwoClusters);
    {
        // This fake is in force for the first load only; the failing one made after the block
        // answers the second.
        FakeKubectl fake;
        fake.respond({"pods"}, podsJson({"web-1"}));
        runTask(f.provider->initialize());
        QCOMPARE(f.provider->podCount(), 1);
    }
    FakeKubectl failing;
    failing.respond({"pods"}, {}, "error: connection refused\n", 1);
    f.seen.clear();
    runTask(f.provider->loadPods());
    // The tool's standard error is taken over as it is, with its line feed at the end.
    QCOMPARE(f.provider->error(),
             OptText("Exception: Failed to get pods: error: connection refused\n"));
    QCOMPARE(f.provider->podCount(), 0);
    // While the load runs the old pod is still listed; it goes in the same notification that
    // brings the error.
    QCOMPARE(f.seen,
             (QStringList{"L1|-|web-1|0",
                          "L0|Exception: Failed to get pods: error: connection refused\n||0"}));
    QVERIFY(f.modelsInStep);

    f.seen.clear();
    // Clearing the error notifies once and does not bring the pods back.
    f.provider->clearError();
    QCOMPARE(f.provider->error(), std::nullopt);
    QCOMPARE(f.seen, QStringList{"L0|-||0"});
}

// With no cluster to talk to, loads and commands return without a notification, a kubectl run or a
// record. deletePod() and getPodLogs() owe their caller a result, so they give a failure instead.
void TestAppProvider::nothingRunsWithoutCluster() {
    FakeKubectl fake;
    Fixture f("kube-configs: []\n");
    runTask(f.provider->initialize());
    QVERIFY(!f.provider->hasConfigs());
    // Drops what initialize() announced, so that the check for an empty list below speaks only of
    // the calls in between.
    f.seen.clear();

    runTask(f.provider->loadNamespaces());
    runTask(f.provider->loadPods());
    runTask(f.provider->executeCustomCommand("get pods"));
    runTask(f.provider->createNamespace("x"));
    runTask(f.provider->createDockerRegistrySecret("s", "r", "u", "p", "e"));
    const CommandResult deleted = runTask(f.provider->deletePod("web-1", "dev"));
    const CommandResult logs = runTask(f.provider->getPodLogs("web-1"));

    const CommandResult expected = CommandResult::failure("No cluster selected");
    QCOMPARE(deleted, expected);
    // The fields are also checked one by one, because the comparison above would not notice a
    // change inside CommandResult::failure() itself.
    QCOMPARE(deleted.success, false);
    QCOMPARE(deleted.output, QString());
    QCOMPARE(deleted.exitCode, qint64(1));
    QCOMPARE(logs, expected);
    QVERIFY(f.seen.isEmpty());
    QVERIFY(fake.calls().isEmpty());
    QCOMPARE(f.provider->lastCommandResult(), nullptr);
}

// The rows fit a case-sensitive search of the command's text. "delete", "create" or "apply" asks
// for a reload, and "namespace" beside it turns the reload from pods to namespaces. "app=recreate"
// counts because it contains "create", while "Delete" does not, and "namespace" alone changes
// nothing.
void TestAppProvider::customCommandReloads_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reload"); // "", "pods" or "namespaces"
    QTest::newRow("get pods") << "get pods"
                              << "";
    QTest::newRow("delete pod") << "delete pod web-1"
                                << "pods";
    QTest::newRow("create namespace") << "create namespace team-b"
                                      << "namespaces";
    QTest::newRow("apply") << "apply -f app.yaml"
                           << "pods";
    QTest::newRow("recreate in a label") << "get pods -l app=recreate"
                                         << "pods";
    QTest::newRow("Delete is not delete") << "Delete pod web-1"
                                          << "";
    QTest::newRow("delete namespace") << "kubectl delete namespace old"
                                      << "namespaces";
    QTest::newRow("namespace without a change") << "get namespaces"
                                                << "";
}

// Runs one command for each row and tells from the recorded calls which listing followed it, if
// one did.
void TestAppProvider::customCommandReloads() {
    QFETCH(QString, command);
    QFETCH(QString, reload);
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    // Calls and notifications of the start are forgotten here, so the counts below belong to the
    // command alone.
    fake.clearCalls();
    f.seen.clear();
    const auto before = f.provider->lastCommandResult();

    runTask(f.provider->executeCustomCommand(command));
    const QList<QStringList> calls = fake.calls();
    QCOMPARE(calls.size(), reload.isEmpty() ? 1 : 2);
    // The namespace option goes before the user's arguments. How the text is split is taken from
    // the service itself, so this checks where the arguments stand and not the splitting.
    QCOMPARE(calls.first(),
             commandLine("/k/b", QStringList{"-n", "default"} +
                                     KubectlService::customCommandArguments(command)));
    if (reload == "pods")
        QCOMPARE(calls.last(), commandLine("/k/b", podsPage("default")));
    if (reload == "namespaces")
        QCOMPARE(calls.last(),
                 commandLine("/k/b", kNamespacesPage));
    // The command notifies at its start and its end; a reload puts its own start and end between
    // those two.
    QCOMPARE(f.seen.size(), reload.isEmpty() ? 2 : 4);
    QVERIFY(f.provider->lastCommandResult());
    QVERIFY(f.provider->lastCommandResult() != before);
    QVERIFY(f.provider->lastCommandResult()->success);
    QVERIFY(!f.provider->isLoading());
}

// Shows how long the error of a failed command lasts: a reload that succeeds wipes it from the
// provider, while the record of the command keeps it.
void TestAppProvider::failedCustomCommandThenReload() {
    FakeKubectl fake;
    fake.respond({"delete"}, {}, "Error from server (NotFound): pods \"x\" not found\n", 1);
    // An empty but valid listing. With no answer scripted the reload would fail to parse and leave
    // an error of its own.
    fake.respond({"pods"}, podsJson({}));
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    f.seen.clear();

    runTask(f.provider->executeCustomCommand("delete pod x"));
    const QString stderrText = "Error from server (NotFound): pods \"x\" not found\n";
    // The command starts; the reload starts with the command's error showing; the reload ends and
    // clears it; the command ends.
    QCOMPARE(f.seen, (QStringList{"L1|-||0", "L1|" + stderrText + "||0", "L0|-||0", "L0|-||0"}));
    QCOMPARE(f.provider->error(), std::nullopt);
    QVERIFY(f.provider->lastCommandResult());
    QCOMPARE(f.provider->lastCommandResult()->success, false);
    QCOMPARE(f.provider->lastCommandResult()->error, stderrText);
    QCOMPARE(f.provider->lastCommandResult()->exitCode, qint64(1));

    // Without a reload the tool's standard error stays.
    runTask(f.provider->executeCustomCommand("delete"));
    QCOMPARE(f.provider->error(), std::nullopt); // "delete" reloads pods, which succeed
    FakeKubectl other;
    // "top pods" contains none of the words that cause a reload, so nothing clears the error
    // afterwards.
    other.respond({"top"}, {}, "metrics not available", 1);
    runTask(f.provider->executeCustomCommand("top pods"));
    QCOMPARE(f.provider->error(), OptText("metrics not available"));

    // A new record each time, even when equal to the last one.
    const auto first = f.provider->lastCommandResult();
    runTask(f.provider->executeCustomCommand("top pods"));
    // This compares the pointers and the next line the contents: the repeated command made a
    // second object with equal values.
    QVERIFY(f.provider->lastCommandResult() != first);
    QCOMPARE(*f.provider->lastCommandResult(), *first);
}

// One provider goes through three fakes in turn: a start, a create whose reload fails, and a
// create that fails itself.
void TestAppProvider::createNamespace() {
    Fixture f(kTwoClusters);
    {
        FakeKubectl fake;
        // Nothing is scripted, so both listings fail; the selection clears that error and the next
        // block begins without one.
        runTask(f.provider->initialize());
    }
    {
        // A successful create stays a success even when the reload fails.
        FakeKubectl fake;
        fake.respond({"create"}, "namespace/team-b created\n");
        fake.respond({"namespaces"}, {}, "timeout", 1);
        f.seen.clear();
        runTask(f.provider->createNamespace("team-b"));
        QCOMPARE(f.provider->error(), std::nullopt);
        QCOMPARE(f.provider->lastCommandResult()->output,
                 QStringLiteral("namespace/team-b created\n"));
        QCOMPARE(fake.calls().size(), 2);
        // Start of the create, start of the reload, end of the reload and end of the create. The
        // reload's error is visible at the third and cleared by the fourth.
        QCOMPARE(f.seen.size(), 4);
        QCOMPARE(f.seen.at(2),
                 QStringLiteral("L0|Exception: Failed to get namespaces: timeout||0"));
        QCOMPARE(f.seen.at(3), QStringLiteral("L0|-||0"));
    }
    {
        FakeKubectl fake;
        fake.respond({"create"}, {}, "AlreadyExists", 1);
        f.seen.clear();
        runTask(f.provider->createNamespace("team-b"));
        QCOMPARE(f.provider->error(), OptText("AlreadyExists"));
        QCOMPARE(fake.calls().size(), 1); // no reload after a failure
        // With no reload there are only two notifications, and the error arrives with the second.
        QCOMPARE(f.seen, (QStringList{"L1|-||0", "L0|AlreadyExists||0"}));
    }
}

// Covers the two forms of the secret command, with a namespace selected and with none, and where
// the credentials travel.
void TestAppProvider::createSecretUsesSelectedNamespace() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    runTask(f.provider->setNamespace(QStringLiteral("dev")));
    fake.clearCalls();
    // Chooses the way in which kubectl reads the secret from its standard input, which the fake
    // records for the check below.
    f.provider->kubectlService().setSecretThroughFile(false);
    const CommandRecord made =
        runTask(f.provider->createDockerRegistrySecret("reg", "r.io", "me", "pw", ""));
    // No user name or password appears among the arguments: they name /dev/stdin as the source,
    // and only the secret's name and namespace are added.
    const QStringList secretArgs{"create", "secret", "generic",
                                 "--type=kubernetes.io/dockerconfigjson",
                                 "--from-file=.dockerconfigjson=/dev/stdin"};
    QCOMPARE(fake.calls(), (QList<QStringList>{
                               commandLine("/k/b", secretArgs + QStringList{"-n", "dev", "reg"})}));
    // The credentials arrive here as a docker config JSON, on the input of the first recorded run.
    QCOMPARE(fake.inputOf(0), KubectlService::dockerConfigJson("r.io", "me", "pw", ""));
    QCOMPARE(f.provider->error(), std::nullopt);
    // The caller gets the very record that the provider keeps as its last one, not an equal copy.
    QVERIFY(made && made == f.provider->lastCommandResult());

    FakeKubectl failing;
    failing.respond({"secret"}, {}, "secret exists", 1);
    runTask(f.provider->setNamespace(std::nullopt));
    // setNamespace() has just run kubectl for its listing; those calls must not count below.
    failing.clearCalls();
    f.seen.clear();
    runTask(f.provider->createDockerRegistrySecret("reg", "r.io", "me", "pw", "e@x"));
    // With no namespace selected an empty "-n" goes in front of the subcommand, whereas a selected
    // one follows the options.
    QCOMPARE(failing.calls(),
             (QList<QStringList>{
                 commandLine("/k/b", QStringList{"-n", ""} + secretArgs + QStringList{"reg"})}));
    QCOMPARE(f.provider->error(), OptText("secret exists"));
    QCOMPARE(f.seen, (QStringList{"L1|-||0", "L0|secret exists||0"}));
}

// Selecting no namespace is a choice of its own: the provider reports none, while the service
// holds an empty text, which is passed on as an empty "-n".
void TestAppProvider::setNamespaceNone() {
    FakeKubectl fake;
    fake.respond({"pods"}, podsJson({"p"}, "x"));
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    fake.clearCalls();
    f.seen.clear();
    runTask(f.provider->setNamespace(std::nullopt));
    QCOMPARE(f.provider->currentNamespace(), std::nullopt);
    QCOMPARE(f.provider->currentNamespaceVariant(), QVariant());
    QCOMPARE(f.provider->kubectlService().namespaceName(), OptText(""));
    // The listing asks kubectl once which namespace it lists without one, and lists that one.
    QList<QStringList> calls = fake.calls();
    // Sorted, so that the order in which the two runs were recorded does not matter.
    std::sort(calls.begin(), calls.end());
    QCOMPARE(calls,
             (QList<QStringList>{commandLine("/k/b", {"-n", "", "config", "view", "--minify", "-o",
                                                      "jsonpath={..namespace}"}),
                                 commandLine("/k/b", podsPage("default"))}));
    // Start and end of the listing, then the notification of the selection itself. The pod "p" is
    // there from the start on, because the earlier load had listed it.
    QCOMPARE(f.seen, (QStringList{"L1|-|p|0", "L0|-|p|0", "L0|-|p|0"}));
    // The context's namespace may arrive after the task has ended, so this waits for it. No answer
    // is scripted for that question, and "default" is the result.
    QTRY_COMPARE(f.provider->contextNamespaceVariant(), QVariant(QStringLiteral("default")));
}

// The pod to delete is in "prod" while "dev" is selected, which shows which of the two namespaces
// each operation uses.
void TestAppProvider::deletePodAndLogs() {
    FakeKubectl fake;
    fake.respond({"delete"}, "pod \"web-1\" deleted\n");
    fake.respond({"logs"}, "hello\n");
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    runTask(f.provider->setNamespace(QStringLiteral("dev")));
    fake.clearCalls();
    f.seen.clear();

    const CommandResult deleted = runTask(f.provider->deletePod("web-1", "prod"));
    QVERIFY(deleted.success);
    QCOMPARE(deleted.output, QStringLiteral("pod \"web-1\" deleted\n"));
    // The logs come from the selected namespace, not the pod's own.
    const CommandResult logs = runTask(f.provider->getPodLogs("web-1"));
    QCOMPARE(logs.output, QStringLiteral("hello\n"));
    // The delete uses the namespace it was given; the reload and the logs use the selected one.
    // The "--" ends the options, so that a pod name is never read as one.
    QCOMPARE(fake.calls(),
             (QList<QStringList>{
                 commandLine("/k/b", {"delete", "pod", "-n", "prod", "--", "web-1"}),
                 commandLine("/k/b", podsPage("dev")),
                 commandLine("/k/b", {"logs", "-n", "dev", "--tail", "1000",
                                      "--limit-bytes=16777217", "--", "web-1"})}));
    QCOMPARE(f.seen.size(), 2); // the reload's busy marking only
    // Deleting and reading logs hand their results to the caller alone; the last command's record
    // stays unset.
    QCOMPARE(f.provider->lastCommandResult(), nullptr);

    FakeKubectl failing;
    failing.respond({"delete"}, {}, "NotFound", 1);
    const CommandResult refused = runTask(f.provider->deletePod("web-1", "prod"));
    QCOMPARE(refused.success, false);
    QCOMPARE(refused.error, QStringLiteral("NotFound"));
    // Nothing was deleted, so the list is not fetched again.
    QCOMPARE(failing.calls().size(), 1); // no reload
}

// Goes through adding a cluster, removing one that is not selected and removing the selected one.
// Only the last may touch the selection and the lists.
void TestAppProvider::addAndRemoveClusters() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    f.seen.clear();

    runTask(f.provider->addKubeConfig(KubeConfig{"c", "/k/c"}));
    QCOMPARE(f.provider->config()->kubeConfigs.size(), 3);
    QCOMPARE(f.provider->kubeConfigsVariant().size(), 3);
    QCOMPARE(f.provider->kubeConfigsVariant().last().value<KubeConfig>(),
             (KubeConfig{"c", "/k/c"}));
    QCOMPARE(f.provider->currentConfig()->name, QStringLiteral("b")); // adding does not select
    // Adding a cluster is announced once and starts no load.
    QCOMPARE(f.seen.size(), 1);

    // Removing another cluster leaves the selection alone.
    runTask(f.provider->removeKubeConfig("a"));
    QCOMPARE(f.provider->currentConfig()->name, QStringLiteral("b"));
    QCOMPARE(f.provider->currentNamespace(), OptText("default"));
    QCOMPARE(f.seen.size(), 2);

    // The lists are filled first, because removing the selected cluster could not be seen to empty
    // lists that were empty already.
    FakeKubectl withPods;
    withPods.respond({"pods"}, podsJson({"p1"}));
    withPods.respond({"namespaces"}, namespacesJson({"default"}));
    runTask(f.provider->loadPods());
    runTask(f.provider->loadNamespaces());
    QCOMPARE(f.provider->podCount(), 1);
    f.seen.clear();

    // Selection, namespace, pods and namespaces all go together, in the single notification
    // checked below.
    runTask(f.provider->removeKubeConfig("b"));
    QCOMPARE(f.provider->currentConfig(), std::nullopt);
    QCOMPARE(f.provider->currentNamespace(), std::nullopt);
    QCOMPARE(f.provider->podCount(), 0);
    QCOMPARE(f.provider->namespaceCount(), 0);
    QCOMPARE(f.provider->error(), std::nullopt);
    // The runner keeps its fields.
    QCOMPARE(f.provider->kubectlService().kubeconfigPath(), OptText("/k/b"));
    QCOMPARE(f.provider->kubectlService().namespaceName(), OptText("default"));
    QCOMPARE(f.seen, QStringList{"L0|-||0"});
    QVERIFY(f.modelsInStep);
    QCOMPARE(f.provider->podModel()->rowCount(), 0);
}

// The configuration in memory must not run ahead of the file: when the save fails, adding and
// removing both leave it as it was and report the error.
void TestAppProvider::failedAddKeepsConfig() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    const auto before = f.provider->config();
    // The file's place becomes a directory: the save cannot replace it.
    QVERIFY(QFile::remove(f.configPath()));
    QVERIFY(QDir().mkpath(f.configPath()));
    f.seen.clear();

    runTask(f.provider->addKubeConfig(KubeConfig{"c", "/k/c"}));
    QCOMPARE(f.provider->config(), before);
    QVERIFY(f.provider->error());
    QVERIFY2(
        f.provider->error()->startsWith("Exception: Failed to save configuration: Exception: "),
        qPrintable(*f.provider->error()));
    QCOMPARE(f.seen.size(), 1);

    // "b" is the selected cluster, so this also shows that a removal that could not be saved does
    // not clear the selection.
    runTask(f.provider->removeKubeConfig("b"));
    QCOMPARE(f.provider->config(), before);
    QCOMPARE(f.provider->currentConfig()->name, QStringLiteral("b"));
    QVERIFY(f.provider->error()->startsWith("Exception: Failed to save configuration: "));
}

// Both kinds of late reply matter: an old list must not replace the new one, and an old failure
// must neither empty it nor show its error.
void TestAppProvider::latestLoadWins_data() {
    QTest::addColumn<bool>("staleFails");
    QTest::newRow("older reply is a list") << false;
    QTest::newRow("older reply is a failure") << true;
}

// Starts two overlapping loads and lets the older one answer last, first for pods and then for
// namespaces. In both cases the result of the load started last has to stay.
void TestAppProvider::latestLoadWins() {
    QFETCH(bool, staleFails);
    FakeKubectl fake;
    // The namespace chosen first answers last.
    if (staleFails)
        fake.respond({"old"}, {}, "old went away", 1, 900);
    else
        fake.respond({"old"}, podsJson({"old-pod"}, "old"), {}, 0, 900);
    // The delays of 900 and 50 milliseconds turn the order of the replies around.
    fake.respond({"new"}, podsJson({"new-pod"}, "new"), {}, 0, 50);
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    f.seen.clear();

    // A task starts running when it is called, not when it is awaited, so both loads are under way
    // before the first runTask().
    auto first = f.provider->setNamespace(QStringLiteral("old"));
    auto second = f.provider->setNamespace(QStringLiteral("new"));
    runTask(std::move(second));
    QCOMPARE(podNames(f.provider->pods()), QStringList{"new-pod"});
    // isLoading is a plain flag: the first load to end cleared it while the other still runs.
    QVERIFY(!f.provider->isLoading());
    // Waits for the outdated load as well, so that its reply has come in before the state is
    // checked again.
    runTask(std::move(first));

    QCOMPARE(f.provider->currentNamespace(), OptText("new"));
    QCOMPARE(podNames(f.provider->pods()), QStringList{"new-pod"});
    QCOMPARE(f.provider->error(), std::nullopt);
    // Looks at each notification, not just the final state: the old namespace's pod or error must
    // not have shown even for a moment.
    for (const QString &state : std::as_const(f.seen))
        QVERIFY2(!state.contains("old"), qPrintable(state));
    QVERIFY(f.modelsInStep);

    // Overlapping namespace loads follow the same rule. Each run reads the script of the fake
    // that was in force when it started.
    FakeKubectl slowCluster;
    slowCluster.respond({"namespaces"}, namespacesJson({"x", "y", "z"}), {}, 0, 900);
    // Started under the slow script, so its reply of three names comes after 900 milliseconds,
    // when the quick load has long finished.
    auto older = f.provider->loadNamespaces();
    {
        FakeKubectl fastCluster;
        fastCluster.respond({"namespaces"}, namespacesJson({"p"}), {}, 0, 0);
        runTask(f.provider->loadNamespaces());
    }
    QCOMPARE(f.provider->namespaceCount(), 1);
    runTask(std::move(older));
    // Three here would mean that the older reply had replaced the newer list.
    QCOMPARE(f.provider->namespaceCount(), 1);
    QCOMPARE(f.provider->namespaces().first().name, QStringLiteral("p"));
}

// A listing is still running when its cluster is removed; its pods must not turn up in a provider
// with no cluster selected.
void TestAppProvider::removedClusterDropsLoadsUnderWay() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    // Scripted after the start, so that only the load below is slow.
    fake.respond({"pods"}, podsJson({"gone"}), {}, 0, 600);
    auto load = f.provider->loadPods();
    runTask(f.provider->removeKubeConfig("b"));
    // Lets the load come to its end; without this the checks would pass just because the reply was
    // still on its way.
    runTask(std::move(load));
    QCOMPARE(f.provider->currentConfig(), std::nullopt);
    QVERIFY(f.provider->pods().isEmpty());
    QVERIFY(f.modelsInStep);
}

// A reset makes a view rebuild its rows, so the models may reset when a list was loaded but not at
// each changed().
void TestAppProvider::modelsResetOnlyWhenListsChange() {
    FakeKubectl fake;
    fake.respond({"pods"}, podsJson({"a", "b"}));
    fake.respond({"namespaces"}, namespacesJson({"default", "dev"}));
    Fixture f(kTwoClusters);
    // The testers check the models' consistency at each of their signals, so they are attached
    // before the first load, as are the spies.
    QAbstractItemModelTester podTester(f.provider->podModel());
    QAbstractItemModelTester namespaceTester(f.provider->namespaceModel());
    QSignalSpy podResets(f.provider->podModel(), &QAbstractItemModel::modelReset);
    QSignalSpy namespaceResets(f.provider->namespaceModel(), &QAbstractItemModel::modelReset);
    runTask(f.provider->initialize());
    // One reset for each model, although the start sends several notifications.
    QCOMPARE(podResets.size(), 1);
    QCOMPARE(namespaceResets.size(), 1);

    // Each of these steps notifies without loading a list: the error, the busy flag, a command
    // that needs no reload and a new cluster.
    f.provider->clearError();
    f.provider->setLoading(true);
    f.provider->setLoading(false);
    runTask(f.provider->executeCustomCommand("get pods"));
    runTask(f.provider->addKubeConfig(KubeConfig{"c", "/c"}));
    QCOMPARE(podResets.size(), 1);
    QCOMPARE(namespaceResets.size(), 1);

    runTask(f.provider->loadPods());
    // The same two pods came back, and the model is reset all the same; the namespace model is
    // left alone.
    QCOMPARE(podResets.size(), 2);
    QCOMPARE(namespaceResets.size(), 1);

    const PodListModel *model = f.provider->podModel();
    QCOMPARE(model->rowCount(), 2);
    const QModelIndex row = model->index(1, 0);
    QCOMPARE(model->data(row, PodListModel::NameRole), QVariant("b"));
    QCOMPARE(model->data(row, PodListModel::NamespaceRole), QVariant("default"));
    QCOMPARE(model->data(row, PodListModel::StatusRole), QVariant("Running"));
    QCOMPARE(model->data(row, PodListModel::ReadyRole), QVariant("1/1"));
    QCOMPARE(model->data(row, PodListModel::RestartsRole).toLongLong(), 0);
    QCOMPARE(model->data(row, PodListModel::AgeRole), QVariant("1h"));
    // A missing host address is an invalid QVariant and not an empty text.
    QCOMPARE(model->data(row, PodListModel::HostIPRole), QVariant());
    // Role names are the words by which QML delegates reach the values, so renaming one would
    // break them without a compile error.
    QCOMPARE(model->roleNames().value(PodListModel::NamespaceRole), QByteArray("namespace"));
    QCOMPARE(model->roleNames().value(PodListModel::HostIPRole), QByteArray("hostIP"));
}

// Checks which namespaces are shown and in what order. visibleNames() is static and works on a
// plain list, so no provider or fake is needed.
void TestAppProvider::namespaceModelOrder() {
    const auto names = [](const QStringList &fetched) {
        QList<Namespace> list;
        for (const QString &name : fetched)
            list.append(Namespace{{name, name}});
        return NamespaceListModel::visibleNames(list);
    };
    // The kube- namespaces are hidden, "default" leads and the rest are sorted.
    QCOMPARE(names({"default", "kube-system", "kube-public", "kube-node-lease", "app-b", "app-a"}),
             (QStringList{"default", "app-a", "app-b"}));
    // "default" is added though it was not fetched. Sorting goes by character code, so "Zed" comes
    // before "alpha", and "app-10" before "app-9" because "1" is less than "9".
    QCOMPARE(names({"app-9", "app-10", "Zed", "alpha"}),
             (QStringList{"default", "Zed", "alpha", "app-10", "app-9"}));
    QCOMPARE(names({"cert-manager", "tigera-operator", "calico-system", "metallb-system",
                    "ingress-nginx", "kubernetes-dashboard"}),
             QStringList{"default"});
    QCOMPARE(names({}), QStringList{"default"});
    // A fetched "default" is moved to the front and not listed twice.
    QCOMPARE(names({"b", "default", "a"}), (QStringList{"default", "a", "b"}));
    // UTF-16 code units: U+00E9 (é) before U+1F600's surrogates, after ASCII.
    QCOMPARE(names({QString::fromUtf8("😀"), QString::fromUtf8("é"), "z"}),
             (QStringList{"default", "z", QString::fromUtf8("é"), QString::fromUtf8("😀")}));
}

// Each operation gives the record it made, whatever ended in between.
void TestAppProvider::overlappingCommandsGiveTheirOwnRecords() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    // The first command takes 500 milliseconds and the second 50, so the second starts later and
    // ends earlier.
    fake.respond({"first"}, "one\n", {}, 0, 500);
    fake.respond({"second"}, "two\n", {}, 0, 50);
    fake.clearCalls();
    auto first = f.provider->executeCustomCommand("get first");
    // Waits until the first run is recorded, so that the two commands really overlap.
    QTRY_COMPARE(fake.calls().size(), 1);
    const CommandRecord second = runTask(f.provider->executeCustomCommand("get second"));
    const CommandRecord firstRecord = runTask(std::move(first));
    QVERIFY(firstRecord && second);
    QCOMPARE(firstRecord->output, QStringLiteral("one\n"));
    QCOMPARE(second->output, QStringLiteral("two\n"));
    QCOMPARE(f.provider->lastCommandResult(), firstRecord); // the one that ended last
}

// Past the threshold a command is offered to stop (without a changed() of its own); stopped,
// it is a failed command like any other.
void TestAppProvider::slowCommandStoppedByTheUser() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    // Ten minutes, far more than the test would wait: only the stop can end this command.
    fake.respond({"-w"}, "web-1 Running\n", {}, 0, 600000);
    fake.clearCalls();
    f.seen.clear();
    // Lowered so that the command counts as slow almost at once.
    f.provider->setSlowCommandThreshold(std::chrono::milliseconds(50));
    QSignalSpy slow(f.provider.get(), &AppProvider::slowCommandsChanged);

    auto task = f.provider->executeCustomCommand("get pods -w");
    QTRY_COMPARE(slow.count(), 1);
    const QVariantList offered = f.provider->property("slowCommands").toList();
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered.at(0).toMap().value("commandLine").toString(),
             QStringLiteral("kubectl --kubeconfig /k/b -n default get pods -w"));
    // Still only the start of the command: the offer to stop has a signal of its own.
    QCOMPARE(f.seen, QStringList{"L1|-||0"});
    // The fake records its process id once it runs, which may come after the run became slow.
    QTRY_VERIFY(fake.pidOf(0) > 0);
    // Read while the process is alive, because it is needed at the end to show that the process is
    // gone.
    const qint64 pid = fake.pidOf(0);

    // Called by name, as QML would do it; the call gives false if stopCommand cannot be invoked
    // with an id of this type.
    QVERIFY(
        QMetaObject::invokeMethod(f.provider.get(), "stopCommand",
                                  Q_ARG(quint64, offered.at(0).toMap().value("id").toULongLong())));
    const CommandRecord made = runTask(std::move(task));
    QVERIFY(made);
    QCOMPARE(*made, CommandResult::failure(QStringLiteral("Stopped by the user")));
    QCOMPARE(f.provider->lastCommandResult(), made);
    QCOMPARE(f.provider->error(), OptText("Stopped by the user"));
    QCOMPARE(f.seen, (QStringList{"L1|-||0", "L0|Stopped by the user||0"}));
    // The second signal is the command leaving the list of slow ones.
    QCOMPARE(slow.count(), 2);
    QVERIFY(f.provider->property("slowCommands").toList().isEmpty());
#ifdef Q_OS_UNIX
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for would still exist, so -1 shows that it was collected too.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
#endif
}

// Selecting another cluster ends the listings of the old one; the new cluster's lists show.
void TestAppProvider::clusterChangeEndsOldLoads() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    // Both words have to match, so each cluster gets its own answer to the same listing: "b" would
    // take ten minutes, "a" replies at once.
    fake.respond({"/k/b", "pods"}, podsJson({"old"}), {}, 0, 600000);
    fake.respond({"/k/a", "pods"}, podsJson({"new"}));
    fake.clearCalls();
    auto oldLoad = f.provider->loadPods();
    // The old listing must have a running process before the cluster changes, or there would be
    // nothing to end.
    QTRY_VERIFY(fake.pidOf(0) > 0);
    const qint64 pid = fake.pidOf(0);

    runTask(f.provider->setKubeConfig(KubeConfig{"a", "/k/a"}));
    runTask(std::move(oldLoad)); // ends when its child has ended, long before the fake's delay
#ifdef Q_OS_UNIX
    QCOMPARE(::kill(pid_t(pid), 0), -1);
#endif
    QCOMPARE(podNames(f.provider->pods()), QStringList{"new"});
    // The old listing was cut off, but this does not count as a failure to show the user.
    QCOMPARE(f.provider->error(), std::nullopt);
}

// Destroying the provider (as at the end of the application) leaves no kubectl behind.
void TestAppProvider::destructionEndsChildren() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    fake.respond({"port-forward"}, {}, {}, 0, 600000);
    fake.clearCalls();
    // The returned task is dropped here, and the command runs on without anybody waiting for it.
    f.provider->executeCustomCommand("port-forward pod/web-1 8080");
    QTRY_VERIFY(fake.pidOf(0) > 0);
    const qint64 pid = fake.pidOf(0);
    f.provider.reset();
#ifdef Q_OS_UNIX
    // Checked right after the reset, with no event loop in between: the destructor itself has to
    // end the child and wait for it.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
#endif
}

// At quit the children are ended before the event loop is left for good; what they give back
// is neither recorded nor shown.
void TestAppProvider::quitEndsChildren() {
    FakeKubectl fake;
    Fixture f(kTwoClusters);
    runTask(f.provider->initialize());
    fake.respond({"proxy"}, {}, {}, 0, 600000);
    fake.clearCalls();
    const CommandRecord before = f.provider->lastCommandResult();
    auto task = f.provider->executeCustomCommand("proxy");
    QTRY_VERIFY(fake.pidOf(0) > 0);
    const qint64 pid = fake.pidOf(0);
    // Quitting before exec() would have no effect, so the call is queued and runs as the loop's
    // first work.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // The command must have finished by the time exec() returns, since in an application no loop
    // would run after it to finish it.
    QVERIFY(task.isReady());
    // A null record, unlike the failure that a stop by the user gives.
    QCOMPARE(runTask(std::move(task)), CommandRecord());
    QCOMPARE(f.provider->lastCommandResult(), before);
    // Although its result is dropped, the command still has to take back the busy mark it set.
    QVERIFY(!f.provider->isLoading());
#ifdef Q_OS_UNIX
    QCOMPARE(::kill(pid_t(pid), 0), -1);
#endif
}

// Creates a QCoreApplication without a display; the provider and its item models need no more than
// that, and quitEndsChildren() runs its event loop.
QTEST_GUILESS_MAIN(TestAppProvider)
#include "tst_app_provider.moc"
