// The dialogs inside the whole application: the top-bar buttons and the cluster selector open
// them, and their outcome shows on the home screen (result dialog, error state, selector,
// setup screen after the last cluster is gone).
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include <QtTest>

namespace {

const QStringList kNamespaces{QStringLiteral("default"), QStringLiteral("app-a")};

void script(FakeKubectl &kubectl) {
    kubectl.respond({QStringLiteral("get"), QStringLiteral("namespaces")},
                    namespacesJson(kNamespaces));
    kubectl.respond({QStringLiteral("get"), QStringLiteral("pods")}, podsJson({}));
}

// The dialog the home screen opened last, once fully open.
QObject *openedDialog(AppHarness &app, const QString &objectName) {
    return quillmar::test::openedDialog(app.object(QStringLiteral("homeDialogs")), objectName);
}

// A real click on `target`; false when there is none.
bool clickOn(AppHarness &app, QQuickItem *target) {
    if (!target)
        return false;
    app.click(target);
    return true;
}

// Items of a dialog by objectName.
QQuickItem *part(QObject *dialog, const char *name) {
    return quillmar::test::findItem(dialog, QLatin1String(name));
}

bool noDialogOpen(AppHarness &app) {
    return QTest::qWaitFor(
        [&] {
            return app.object(QStringLiteral("homeDialogs"))
                       ->property("lastOpened")
                       .value<QObject *>() == nullptr;
        },
        5000);
}

} // namespace

class TestHomeScreenDialogsApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Success: the result dialog shows the output over the panes. Failure: it shows the tool's
    // error, and behind it the home screen's error state.
    void customCommandAndFailedNamespace() {
        FakeKubectl kubectl;
        script(kubectl);
        kubectl.respond({QStringLiteral("version")}, "Client Version: v1.32\n");
        kubectl.respond({QStringLiteral("create"), QStringLiteral("namespace")}, {},
                        "Error from server (AlreadyExists): namespaces \"app-a\" already exists\n",
                        1);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        QVERIFY(clickOn(app, app.visibleItem(QStringLiteral("customCommandButton"))));
        QObject *dialog = openedDialog(app, QStringLiteral("customCommandDialog"));
        QVERIFY(dialog);
        QVERIFY(part(dialog, "commandInput")->setProperty("text", QStringLiteral("version")));
        QVERIFY(clickOn(app, part(dialog, "executeButton")));
        QObject *result = openedDialog(app, QStringLiteral("commandResultDialog"));
        QVERIFY(result);
        QCOMPARE(result->property("title").toString(), QStringLiteral("Custom Command"));
        QCOMPARE(part(result, "resultText")->property("text").toString(),
                 QStringLiteral("Client Version: v1.32\n"));
        app.screenshot(QStringLiteral("dialog-command-result"));
        QVERIFY(clickOn(app, part(result, "closeButton")));
        QVERIFY(noDialogOpen(app));

        QVERIFY(clickOn(app, app.visibleItem(QStringLiteral("createNamespaceButton"))));
        dialog = openedDialog(app, QStringLiteral("createNamespaceDialog"));
        QVERIFY(dialog);
        QVERIFY(part(dialog, "namespaceNameInput")->setProperty("text", QStringLiteral("app-a")));
        QVERIFY(clickOn(app, part(dialog, "createButton")));
        result = openedDialog(app, QStringLiteral("commandResultDialog"));
        QVERIFY(result);
        QCOMPARE(result->property("title").toString(), QStringLiteral("Create Namespace"));
        QCOMPARE(part(result, "headerIcon")->property("name").toString(), QStringLiteral("error"));
        QVERIFY(app.provider()->error());
        QVERIFY(app.provider()->error()->contains(QLatin1String("AlreadyExists")));
        app.screenshot(QStringLiteral("dialog-create-namespace-failed"));
    }

    // Select another cluster, then delete the selected one, then the last one.
    void clusterSelectorFlows() {
        FakeKubectl kubectl;
        script(kubectl);
        AppHarness app(clusterYaml({QStringLiteral("alpha"), QStringLiteral("beta")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        QVERIFY(clickOn(app, app.visibleItem(QStringLiteral("clusterSelector"))));
        QObject *dialog = openedDialog(app, QStringLiteral("clusterConfigDialog"));
        QVERIFY(dialog);
        app.screenshot(QStringLiteral("dialog-cluster-config"));
        QVERIFY(clickOn(app, part(dialog, "clusterRowArea1")));
        QTRY_COMPARE(app.provider()->currentConfig().value_or(KubeConfig{}).name,
                     QStringLiteral("beta"));
        QVERIFY(app.settle());
        QTRY_COMPARE(
            app.visibleItem(QStringLiteral("clusterSelectorText"))->property("text").toString(),
            QStringLiteral("beta"));

        // Delete the selected cluster: the home screen stays, with no cluster selected.
        QVERIFY(noDialogOpen(app));
        QVERIFY(clickOn(app, app.visibleItem(QStringLiteral("clusterSelector"))));
        dialog = openedDialog(app, QStringLiteral("clusterConfigDialog"));
        QVERIFY(dialog);
        QVERIFY(clickOn(app, part(dialog, "deleteConfigButton1")));
        QObject *confirm = openedDialog(app, QStringLiteral("deleteClusterConfigDialog"));
        QVERIFY(confirm);
        QCOMPARE(part(confirm, "configNameText")->property("text").toString(),
                 QStringLiteral("Name: beta"));
        QVERIFY(clickOn(app, part(confirm, "deleteButton")));
        QTRY_VERIFY(!app.provider()->currentConfig());
        QCOMPARE(app.page(), QStringLiteral("home"));
        QTRY_COMPARE(
            app.visibleItem(QStringLiteral("clusterSelectorText"))->property("text").toString(),
            QStringLiteral("Select Cluster"));

        // Delete the last one: the setup screen follows.
        QVERIFY(noDialogOpen(app));
        QVERIFY(clickOn(app, app.visibleItem(QStringLiteral("clusterSelector"))));
        dialog = openedDialog(app, QStringLiteral("clusterConfigDialog"));
        QVERIFY(dialog);
        QVERIFY(clickOn(app, part(dialog, "deleteConfigButton0")));
        confirm = openedDialog(app, QStringLiteral("deleteClusterConfigDialog"));
        QVERIFY(confirm);
        QVERIFY(clickOn(app, part(confirm, "deleteButton")));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(!app.provider()->hasConfigs());
    }
};

QTEST_MAIN(TestHomeScreenDialogsApp)
#include "tst_home_screen_dialogs_app.moc"
