// The home screen's dialog flows against the fake kubectl and a config.yaml in a temporary
// directory: what runs, what the result announcement carries, and the cluster changes.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using quillmar::test::kEmptyList;

// Checks the dialog flows without any window. For each test or data row, init builds a fresh fake
// kubectl, config directory, provider and screen state. A test scripts the fake's answers, runs a
// flow, and then looks at the calls the fake recorded, the commandResultReady signal and the
// provider's state. Flow lets the data-driven tests run the command flows through one body:
// startFlow starts a flow and commandWords names the call it should cause. Flows that return a
// task are awaited with QCoro::waitFor; those started through the invokables are awaited by their
// signal.
enum class Flow { CustomCommand, CreateNamespace, CreateSecret };

// The fixed arguments belong together with commandWords: "team-b" and "regcred" appear in both,
// and changing one side alone breaks the scripted answers. The task is handed to the caller, who
// has to await it.
QCoro::Task<> startFlow(HomeScreenState &state, Flow flow) {
    switch (flow) {
    case Flow::CustomCommand:
        return state.dialogFlows()->customCommandFlow(QStringLiteral("get svc"));
    case Flow::CreateNamespace:
        return state.dialogFlows()->createNamespaceFlow(QStringLiteral("team-b"));
    case Flow::CreateSecret:
        break;
    }
    // CreateSecret leaves the switch and ends here, so the function returns a task on every path.
    return state.dialogFlows()->createSecretFlow(
        QStringLiteral("regcred"), QStringLiteral("ghcr.io"), QStringLiteral("bot"),
        QStringLiteral("s3cret"), QStringLiteral("bot@example.com"));
}

// The words that pick the fake's answer for each flow.
QStringList commandWords(Flow flow) {
    switch (flow) {
    case Flow::CustomCommand:
        return {"get", "svc"};
    case Flow::CreateNamespace:
        return {"create", "namespace", "team-b"};
    case Flow::CreateSecret:
        break;
    }
    // The flow titled "Create Docker Registry Secret" runs kubectl's "generic" form;
    // invokablesStartTheFlows checks the full argument list.
    return {"create", "secret", "generic", "regcred"};
}

// All words must occur in one and the same call, but in any order and position: {"get", "svc"}
// matches "--kubeconfig /k/alpha.cfg get svc". Words spread over two calls do not count.
bool anyCallContains(const QList<QStringList> &calls, const QStringList &words) {
    for (const QStringList &argv : calls) {
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString &w) { return argv.contains(w); }))
            return true;
    }
    return false;
}

// Pairs such as "alpha=/k/alpha.cfg", in config order, so that two clusters sharing a name stay
// distinguishable. Without a loaded config the list is empty.
QStringList clusterNames(const AppProvider &provider) {
    QStringList names;
    if (provider.config()) {
        for (const KubeConfig &c : provider.config()->kubeConfigs)
            names.append(c.name + QLatin1Char('=') + c.path);
    }
    return names;
}

} // namespace

// Makes Flow usable as a test data column and with QFETCH. The macro has to stand at global scope,
// hence after the namespace.
Q_DECLARE_METATYPE(Flow)

class TestHomeScreenDialogs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::unique_ptr<QTemporaryDir> m_documentsDir;
    std::unique_ptr<AppProvider> m_provider;
    // Holds a plain pointer to m_provider, so it must be destroyed before it.
    std::unique_ptr<HomeScreenState> m_state;

    // Reads the file from disk on every call, so a test sees what was saved and not what the
    // provider holds in memory. An unreadable file gives an empty text.
    [[nodiscard]] QString configText() const {
        QFile file(m_workDir->filePath(QStringLiteral("config.yaml")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

private Q_SLOTS:
    // Two clusters, "alpha" the default; listings answer with empty lists.
    void init() {
        // The fake and its answers are in place before the provider exists, so that nothing in the
        // setup reaches a real kubectl.
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
        m_workDir = std::make_unique<QTemporaryDir>();
        m_documentsDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_workDir->isValid() && m_documentsDir->isValid());
        m_provider =
            quillmar::test::providerWithConfig(m_workDir->path(), m_documentsDir->path(),
                                               "kube-configs:\n"
                                               "  - name: \"alpha\"\n    path: \"/k/alpha.cfg\"\n"
                                               "  - name: \"beta\"\n    path: \"/k/beta.cfg\"\n"
                                               "default-cluster: \"alpha\"\n");
        QVERIFY(m_provider && m_provider->currentConfig());
        QCOMPARE(m_provider->currentConfig()->name, QStringLiteral("alpha"));
        m_state = std::make_unique<HomeScreenState>();
        m_state->setProvider(m_provider.get());
        // Drops whatever calls the setup made; tests that look at call 0 or count calls rely on
        // the list starting empty.
        m_kubectl->clearCalls();
    }

    void cleanup() {
        m_state.reset();
        m_provider.reset();
        m_kubectl.reset();
        m_workDir.reset();
        m_documentsDir.reset();
    }

    void outcomeIsAnnounced_data() {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("title");

        const QList<std::pair<Flow, QString>> flows{
            {Flow::CustomCommand, "Custom Command"},
            {Flow::CreateNamespace, "Create Namespace"},
            {Flow::CreateSecret, "Create Docker Registry Secret"},
        };
        // Two rows for each flow, exit code 0 and 1, which makes six runs of outcomeIsAnnounced.
        for (const auto &[flow, title] : flows) {
            QTest::newRow(qPrintable(title + " succeeds")) << flow << 0 << title;
            QTest::newRow(qPrintable(title + " fails")) << flow << 1 << title;
        }
    }

    // Success: the result carries the output and the error state is clear. Failure: it
    // carries the tool's standard error, which the provider also holds as its error.
    void outcomeIsAnnounced() {
        QFETCH(Flow, flow);
        QFETCH(int, exitCode);
        QFETCH(QString, title);
        // The title is part of both texts, for example "out of Create Namespace\n", so the output
        // of one flow cannot pass for that of another.
        const QByteArray out = "out of " + title.toUtf8() + "\n";
        const QByteArray err = "Error from server: " + title.toUtf8() + "\n";
        // Only one stream carries text in a row: standard output for exit code 0, standard error
        // for 1.
        m_kubectl->respond(commandWords(flow), exitCode == 0 ? out : QByteArray(),
                           exitCode == 0 ? QByteArray() : err, exitCode);
        QSignalSpy spy(m_state->dialogFlows(), &HomeDialogFlows::commandResultReady);

        QCoro::waitFor(startFlow(*m_state, flow));

        QVERIFY(anyCallContains(m_kubectl->calls(), commandWords(flow)));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), title);
        const QVariant variant = spy.at(0).at(1);
        // Checked first because value() would silently return a default-constructed result for a
        // variant of another type.
        QVERIFY(variant.canConvert<CommandResult>());
        const CommandResult result = variant.value<CommandResult>();
        QCOMPARE(result.success, exitCode == 0);
        // QCOMPARE wants the same type on both sides, hence the cast.
        QCOMPARE(result.exitCode, qint64(exitCode));
        if (exitCode == 0) {
            QCOMPARE(result.output, QString::fromUtf8(out));
            QVERIFY(!m_provider->error());
        } else {
            QCOMPARE(result.error, QString::fromUtf8(err));
            QCOMPARE(m_provider->error(), std::optional<QString>(QString::fromUtf8(err)));
        }
        // The loading state must end after a failure as well as after a success.
        QVERIFY(!m_provider->isLoading());
    }

    // The invokables QML calls start the same flows; the secret's map reaches kubectl with the
    // selected namespace, the password on its standard input only.
    void invokablesStartTheFlows() {
        m_kubectl->respond({"create", "secret"}, "secret/regcred created\n");
        QSignalSpy spy(m_state->dialogFlows(), &HomeDialogFlows::commandResultReady);
        m_state->dialogFlows()->createSecret(QVariantMap{{"name", "regcred"},
                                                         {"server", "ghcr.io"},
                                                         {"username", "bot"},
                                                         {"password", "s3 cret"},
                                                         {"email", "bot@example.com"}});
        // No task is awaited here, so the signal is what marks the end of the flow.
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Create Docker Registry Secret"));
        QCOMPARE(spy.at(0).at(1).value<CommandResult>().output,
                 QStringLiteral("secret/regcred created\n"));
        // value(0) gives an empty list instead of asserting when nothing ran.
        const QStringList argv = m_kubectl->calls().value(0);
        const QStringList expected{"create",
                                   "secret",
                                   "generic",
                                   "--type=kubernetes.io/dockerconfigjson",
                                   "--from-file=.dockerconfigjson=/dev/stdin",
                                   "-n",
                                   "default",
                                   "regcred"};
        // Only the tail is compared, since options such as the kubeconfig may come first. With 10
        // arguments and 8 expected ones, mid(2) is compared.
        QVERIFY2(argv.mid(argv.size() - expected.size()) == expected, qPrintable(argv.join(' ')));
        // Joining with blanks also finds a password that was split at its own blank into the
        // arguments "s3" and "cret".
        QVERIFY(!argv.join(' ').contains(QStringLiteral("s3 cret")));
        QVERIFY(m_kubectl->inputOf(0).contains("\"password\":\"s3 cret\""));

        // Makes index 0 refer to the next announcement.
        spy.clear();
        m_state->dialogFlows()->runCustomCommand(QStringLiteral("get pods -l app=web"));
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Custom Command"));
        // The command line must arrive split into words, with "-l" and "app=web" as separate
        // arguments.
        QVERIFY(anyCallContains(m_kubectl->calls(), {"get", "pods", "-l", "app=web"}));
    }

    // The second command ends while the first one's pod reload still runs: each flow
    // announces its own outcome, once.
    void overlappingCommandsShowTheirOwnResults() {
        // Without this reset the new fake would be built while the old one still exists. Replacing
        // it also drops the answers scripted in init.
        m_kubectl.reset();
        m_kubectl = std::make_unique<FakeKubectl>();
        // The last argument, 800 here against 100 for "get svc", makes the pod listing outlast the
        // second command.
        m_kubectl->respond({"get", "pods"}, kEmptyList, {}, 0, 800);
        m_kubectl->respond({"delete", "pod", "web"}, "pod \"web\" deleted\n");
        m_kubectl->respond({"get", "svc"}, "svc list\n", {}, 0, 100);
        QList<std::pair<QString, QString>> announced;
        connect(m_state->dialogFlows(), &HomeDialogFlows::commandResultReady, this,
                [&announced](const QString &title, const QVariant &result) {
                    announced.append({title, result.value<CommandResult>().output});
                });
        m_state->dialogFlows()->runCustomCommand(QStringLiteral("delete pod web"));
        // The "--raw" call belongs to the reload that follows the delete. Seeing it means the
        // delete itself is done and the second command now starts inside the reload.
        QTRY_VERIFY(anyCallContains(m_kubectl->calls(), {"get", "--raw"}));
        m_state->dialogFlows()->runCustomCommand(QStringLiteral("get svc"));
        QTRY_COMPARE(announced.size(), 1);
        // The command started second is announced first, because the first one still waits for its
        // reload.
        QCOMPARE(announced.at(0).second, QStringLiteral("svc list\n"));
        QTRY_COMPARE(announced.size(), 2);
        QCOMPARE(announced.at(1).second, QStringLiteral("pod \"web\" deleted\n"));
        QCOMPARE(announced.at(1).first, QStringLiteral("Custom Command"));
        // The provider keeps the result of "get svc", which ran last, although the delete was
        // announced last. A flow that read its outcome from here after the reload would announce
        // the wrong output.
        QCOMPARE(m_provider->lastCommandResult()->output, QStringLiteral("svc list\n"));
    }

    void noClusterRunsNothing_data() {
        QTest::addColumn<Flow>("flow");
        QTest::newRow("custom command") << Flow::CustomCommand;
        QTest::newRow("create namespace") << Flow::CreateNamespace;
        QTest::newRow("create secret") << Flow::CreateSecret;
    }

    // After the selected cluster was removed nothing runs and nothing is announced, although
    // an earlier command left a result behind.
    void noClusterRunsNothing() {
        QFETCH(Flow, flow);
        QSignalSpy spy(m_state->dialogFlows(), &HomeDialogFlows::commandResultReady);
        // Leaves a result in the provider, so that a flow announcing a stale one would show up as
        // a count of 1 at the end.
        QCoro::waitFor(m_state->dialogFlows()->customCommandFlow(QStringLiteral("version")));
        QCOMPARE(spy.count(), 1);
        QVERIFY(m_provider->lastCommandResult());

        // "beta" is still configured, yet removing the selected cluster leaves none selected
        // rather than moving on to it.
        QCoro::waitFor(m_state->dialogFlows()->removeClusterFlow(QStringLiteral("alpha")));
        QVERIFY(!m_provider->currentConfig());
        // Both records are cleared so that the zeros below speak only of the flow under test.
        m_kubectl->clearCalls();
        spy.clear();

        QCoro::waitFor(startFlow(*m_state, flow));
        QCOMPARE(m_kubectl->calls().size(), 0);
        QCOMPARE(spy.count(), 0);
    }

    // The screen went away while kubectl ran: the flow ends quietly.
    void screenGoneWhileRunning() {
        m_kubectl->respond({"create", "namespace"}, "namespace/team-b created\n", {}, 0, 300);
        int announced = 0;
        // Declared after the counter and so destroyed before it; that ends the connection while
        // the counter the lambda refers to is still alive.
        QObject context;
        connect(m_state->dialogFlows(), &HomeDialogFlows::commandResultReady, &context,
                [&announced] { ++announced; });
        // A QCoro task starts running at once, so the command is already under way when the state
        // is destroyed on the next line.
        QCoro::Task<> flow = m_state->dialogFlows()->createNamespaceFlow(QStringLiteral("team-b"));
        m_state.reset();
        // The task is move-only. It must still finish although the object that started it is gone.
        QCoro::waitFor(std::move(flow));
        QCOMPARE(announced, 0);
        // The provider outlives the screen, so the command's result is still recorded there.
        QVERIFY(m_provider->lastCommandResult());
        QVERIFY(m_provider->lastCommandResult()->success);
    }

    // Selecting a cluster must also reload its data: both the namespaces and the pods of "default"
    // are requested with the new kubeconfig.
    void selectCluster() {
        QCoro::waitFor(
            m_state->dialogFlows()->selectClusterFlow(KubeConfig{"beta", "/k/beta.cfg"}));
        QCOMPARE(m_provider->currentConfig(),
                 std::optional<KubeConfig>(KubeConfig{"beta", "/k/beta.cfg"}));
        QVERIFY(anyCallContains(m_kubectl->calls(),
                                QStringList{"--kubeconfig", "/k/beta.cfg"} +
                                    quillmar::test::kNamespacesPage));
        QVERIFY(anyCallContains(m_kubectl->calls(), QStringList{"--kubeconfig", "/k/beta.cfg"} +
                                                        quillmar::test::podsPage("default")));
    }

    // A new cluster is saved and becomes the selected one.
    void addClusterSelectsIt() {
        const KubeConfig gamma{"gamma", "/k/gamma.cfg"};
        QCoro::waitFor(m_state->dialogFlows()->addClusterFlow(gamma));
        // The new cluster is appended, keeping the order of the others. The extra parentheses keep
        // the commas of the braced list from splitting the macro's arguments.
        QCOMPARE(clusterNames(*m_provider),
                 (QStringList{"alpha=/k/alpha.cfg", "beta=/k/beta.cfg", "gamma=/k/gamma.cfg"}));
        QCOMPARE(m_provider->currentConfig(), std::optional<KubeConfig>(gamma));
        // The provider's list alone would not show that the cluster was written to config.yaml.
        QVERIFY(configText().contains(QStringLiteral("/k/gamma.cfg")));
        QVERIFY(
            anyCallContains(m_kubectl->calls(), QStringList{"--kubeconfig", "/k/gamma.cfg"} +
                                                    quillmar::test::kNamespacesPage));
    }

    // A second cluster of an existing name is added like any other; removing the name then
    // removes both, and the selection with them.
    void twoClustersOfOneName() {
        const KubeConfig second{"alpha", "/k/alpha-2.cfg"};
        QCoro::waitFor(m_state->dialogFlows()->addClusterFlow(second));
        QCOMPARE(clusterNames(*m_provider),
                 (QStringList{"alpha=/k/alpha.cfg", "beta=/k/beta.cfg", "alpha=/k/alpha-2.cfg"}));
        // The name alone would not tell the two apart; the path shows that the newly added one is
        // selected.
        QCOMPARE(m_provider->currentConfig(), std::optional<KubeConfig>(second));

        QCoro::waitFor(m_state->dialogFlows()->removeClusterFlow(QStringLiteral("alpha")));
        QCOMPARE(clusterNames(*m_provider), QStringList{"beta=/k/beta.cfg"});
        QVERIFY(!m_provider->currentConfig());
        QVERIFY(!m_provider->currentNamespace());
        QVERIFY(m_provider->hasConfigs());
        // init also wrote "alpha" as the default cluster, so this holds only if that entry is gone
        // as well as both list entries.
        QVERIFY(!configText().contains(QStringLiteral("alpha")));
    }

    // Removal affects the selection only when the removed name is the selected one; here "alpha"
    // stays selected.
    void removeAnotherClusterKeepsTheSelection() {
        QCoro::waitFor(m_state->dialogFlows()->removeClusterFlow(QStringLiteral("beta")));
        QCOMPARE(clusterNames(*m_provider), QStringList{"alpha=/k/alpha.cfg"});
        QCOMPARE(m_provider->currentConfig(),
                 std::optional<KubeConfig>(KubeConfig{"alpha", "/k/alpha.cfg"}));
    }

    // With the last cluster gone the router has nothing to show but the setup screen.
    void lastClusterRemoved() {
        QCoro::waitFor(m_state->dialogFlows()->removeClusterFlow(QStringLiteral("alpha")));
        // One cluster is left but none is selected, so having configs and having a selection are
        // separate states.
        QVERIFY(m_provider->hasConfigs());
        QCoro::waitFor(m_state->dialogFlows()->removeClusterFlow(QStringLiteral("beta")));
        QVERIFY(!m_provider->hasConfigs());
        QVERIFY(!m_provider->currentConfig());
        QVERIFY(!configText().contains(QStringLiteral("beta")));
    }
};

// Nothing here opens a window, so a core application with its event loop is enough, and no display
// is needed.
QTEST_GUILESS_MAIN(TestHomeScreenDialogs)
#include "tst_home_screen_dialogs.moc"
