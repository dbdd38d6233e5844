// End to end: the home screen's dialogs over the real kubectl and the demo cluster. A namespace
// and a registry secret are created by filling the dialogs and pressing "Create"; the outcome
// arrives in the result dialog and in the cluster.
#include "demo_cluster_process.h"
#include "item_finder.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"

#include <QCoroTask>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

// Drives the home screen's QML dialogs through a real kubectl. initTestCase builds one chain that
// all tests share: the cluster process, a config naming its kubeconfig, the provider, the screen
// state and a window hosting HomeDialogs. A test opens a dialog by invoking a method on m_dialogs,
// fills its inputs, invokes its create or execute and collects the outcome with resultShown, which
// also closes the result dialog. Since the fixture is shared, a test should leave no dialog open
// and no provider error behind.
Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

// Callers have to check for null before using the result, as setText and resultShown do.
QObject *childNamed(QObject *dialog, const char *name) {
    return quillmar::test::findObject(dialog, QLatin1String(name));
}

// QObject::setProperty returns false when the object declares no such property, so both a missing
// field and a field without "text" fail the caller's QVERIFY.
bool setText(QObject *dialog, const char *field, const QString &text) {
    QObject *input = childNamed(dialog, field);
    return input && input->setProperty("text", text);
}

} // namespace

class TestDialogsEndToEnd : public QObject {
    Q_OBJECT

private:
    // Each member depends on earlier ones, so their reverse destruction order matches the one
    // cleanupTestCase spells out.
    std::unique_ptr<DemoClusterProcess> m_cluster;
    std::unique_ptr<QTemporaryDir> m_workDir;
    std::unique_ptr<QTemporaryDir> m_documentsDir;
    std::unique_ptr<AppProvider> m_provider;
    std::unique_ptr<HomeScreenState> m_state;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
    // Not owned: it belongs to the object tree of m_window and dangles once the window is reset.
    QObject *m_dialogs = nullptr;

    // The dialog HomeDialogs opened last, once it is fully open; null after 5 s without one.
    QObject *openedDialog() { return quillmar::test::openedDialog(m_dialogs, {}, 5000); }

    // The title and text of the result dialog that follows a flow, which is then closed; empty
    // texts when none opened within 20 s.
    std::pair<QString, QString> resultShown() {
        // The limit is longer than the one in openedDialog() because a complete kubectl run lies
        // between pressing "Create" and the result.
        QObject *dialog =
            quillmar::test::openedDialog(m_dialogs, QStringLiteral("commandResultDialog"), 20000);
        if (!dialog)
            return {};
        QObject *text = childNamed(dialog, "resultText");
        // Both texts are copied out before the close, after which the dialog is not read again. A
        // missing "resultText" gives an empty text, so the caller's comparison fails instead of
        // dereferencing null.
        const std::pair<QString, QString> shown{dialog->property("title").toString(),
                                                text ? text->property("text").toString()
                                                     : QString()};
        QMetaObject::invokeMethod(dialog, "close");
        // Waits until lastOpened is null again, so that the next openedDialog() in the same test
        // cannot pick up the dialog that is still closing.
        const bool closed = QTest::qWaitFor(
            [&] { return m_dialogs->property("lastOpened").value<QObject *>() == nullptr; }, 5000);
        // A dialog that stays open also yields empty texts, which makes the caller's title check
        // fail.
        return closed ? shown : std::pair<QString, QString>{};
    }

private Q_SLOTS:
    void initTestCase() {
        // Qt Quick Controls picks its style when the module is first loaded, so this has to
        // precede the creation of the component.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The cluster comes before the provider because the config written below contains its
        // kubeconfig path.
        m_cluster = std::make_unique<DemoClusterProcess>();
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorString()));
        m_workDir = std::make_unique<QTemporaryDir>();
        m_documentsDir = std::make_unique<QTemporaryDir>();
        m_provider =
            quillmar::test::providerWithConfig(m_workDir->path(), m_documentsDir->path(),
                                               "kube-configs:\n  - name: \"demo\"\n    path: \"" +
                                                   m_cluster->kubeconfigPath().toUtf8() + "\"\n");
        QVERIFY(m_provider);
        QVERIFY2(!m_provider->error(), qPrintable(m_provider->error().value_or(QString())));
        m_state = std::make_unique<HomeScreenState>();
        m_state->setProvider(m_provider.get());

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_engine.get());
        // The alias is how C++ reaches HomeDialogs from the window. Connections binds to d.flows,
        // which is assigned only after creation, and follows it then.
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Quillmar\n"
                          "ApplicationWindow { width: 1000; height: 800; visible: true\n"
                          "  property alias dialogs: d\n"
                          "  HomeDialogs { id: d; anchors.fill: parent }\n"
                          // As the home screen does: results of the flows open the result dialog.
                          "  Connections { target: d.flows\n"
                          "    function onCommandResultReady(title, result) {\n"
                          "      d.showCommandResult(title, result) } } }\n",
                          QUrl(QStringLiteral("qrc:/e2e/Host.qml")));
        // create() returns null when the QML has errors; the next check prints them.
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_dialogs = m_window->property("dialogs").value<QObject *>();
        QVERIFY(m_dialogs);
        m_dialogs->setProperty("flows", QVariant::fromValue<QObject *>(m_state->dialogFlows()));
        m_dialogs->setProperty("provider", QVariant::fromValue<QObject *>(m_provider.get()));
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(m_window.get())));
    }

    void cleanupTestCase() {
        // The QML objects go first, while the engine, state and provider they refer to still
        // exist; the cluster goes last, after the provider that talks to it.
        m_window.reset();
        m_engine.reset();
        m_state.reset();
        m_provider.reset();
        // Null when initTestCase stopped early, for example because kubectl is not installed.
        if (m_cluster)
            QCOMPARE(m_cluster->stop(), 0);
        m_cluster.reset();
    }

    void createNamespace() {
        QMetaObject::invokeMethod(m_dialogs, "openCreateNamespace");
        QObject *dialog = openedDialog();
        QVERIFY(dialog);
        // The blanks around the name are deliberate: the expected output "namespace/team-e2e
        // created" appears only if they are trimmed before kubectl runs.
        QVERIFY(setText(dialog, "namespaceNameInput", QStringLiteral("  team-e2e ")));
        QMetaObject::invokeMethod(dialog, "create");

        const auto [title, text] = resultShown();
        QCOMPARE(title, QStringLiteral("Create Namespace"));
        QCOMPARE(text, QStringLiteral("namespace/team-e2e created\n"));
        QVERIFY(!m_provider->error());
        // There is no wait here: the provider's list must already hold the new namespace when
        // resultShown returns.
        QVERIFY(
            std::any_of(m_provider->namespaces().begin(), m_provider->namespaces().end(),
                        [](const Namespace &ns) { return ns.name == QLatin1String("team-e2e"); }));

        // The same name again: the failure is shown and left in the error state behind it.
        QMetaObject::invokeMethod(m_dialogs, "openCreateNamespace");
        dialog = openedDialog();
        QVERIFY(dialog);
        QVERIFY(setText(dialog, "namespaceNameInput", QStringLiteral("team-e2e")));
        QMetaObject::invokeMethod(dialog, "create");
        const auto [againTitle, againText] = resultShown();
        QCOMPARE(againTitle, QStringLiteral("Create Namespace"));
        QVERIFY2(againText.contains(QLatin1String("already exists")), qPrintable(againText));
        // The dialog must show the provider's error unchanged, not a reworded copy of it.
        QCOMPARE(m_provider->error(), std::optional<QString>(againText));
        // The provider is shared with the other test, which should not start with this error.
        m_provider->clearError();
    }

    void createSecret() {
        QMetaObject::invokeMethod(m_dialogs, "openCreateSecret");
        QObject *dialog = openedDialog();
        QVERIFY(dialog);
        QVERIFY(setText(dialog, "secretNameInput", QStringLiteral("regcred-e2e")));
        QVERIFY(setText(dialog, "registryServerInput", QStringLiteral("registry.example.com")));
        QVERIFY(setText(dialog, "usernameInput", QStringLiteral("bot")));
        // The value is padded with blanks, while the output is searched for the bare word below,
        // so an echo would be found whether or not the blanks were kept.
        QVERIFY(setText(dialog, "passwordInput", QStringLiteral(" pw-e2e-7731 ")));
        QVERIFY(setText(dialog, "emailInput", QStringLiteral("bot@example.com")));
        QMetaObject::invokeMethod(dialog, "create");

        const auto [title, text] = resultShown();
        QCOMPARE(title, QStringLiteral("Create Docker Registry Secret"));
        QCOMPARE(text, QStringLiteral("secret/regcred-e2e created\n"));
        QVERIFY(!text.contains(QLatin1String("pw-e2e-7731")));

        // The cluster holds it, in the selected namespace.
        QMetaObject::invokeMethod(m_dialogs, "openCustomCommand");
        dialog = openedDialog();
        QVERIFY(dialog);
        // The secret is read back through the custom command dialog, which takes the arguments
        // without the word "kubectl".
        QVERIFY(setText(dialog, "commandInput", QStringLiteral("get secrets -n default")));
        QMetaObject::invokeMethod(dialog, "execute");
        const auto [listTitle, listText] = resultShown();
        QCOMPARE(listTitle, QStringLiteral("Custom Command"));
        QVERIFY2(listText.contains(QLatin1String("regcred-e2e")), qPrintable(listText));
        QVERIFY(listText.contains(QLatin1String("kubernetes.io/dockerconfigjson")));
    }
};

// The test shows a real window, so it needs a GUI application object, which the guiless variant of
// this macro does not create.
QTEST_MAIN(TestDialogsEndToEnd)
#include "tst_dialogs_e2e.moc"
