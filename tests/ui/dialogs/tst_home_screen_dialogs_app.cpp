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

        {
            QQuickItem *target = app.visibleItem(QStringLiteral("customCommandButton"));
            QVERIFY2(target, "app.visibleItem(QStringLiteral(\"customCommandButton\"))");
            app.click(target);
        }
        QObject *dialog = openedDialog(app, QStringLiteral("customCommandDialog"));
        QVERIFY(dialog);
        QVERIFY(part(dialog, "commandInput")->setProperty("text", QStringLiteral("version")));
        {
            QQuickItem *target = part(dialog, "executeButton");
            QVERIFY2(target, "part(dialog, \"executeButton\")");
            app.click(target);
        }
        QObject *result = openedDialog(app, QStringLiteral("commandResultDialog"));
        QVERIFY(result);
        QCOMPARE(result->property("title").toString(), QStringLiteral("Custom Command"));
        QCOMPARE(part(result, "resultText")->property("text").toString(),
                 QStringLiteral("Client Version: v1.32\n"));
        app.screenshot(QStringLiteral("dialog-command-result"));
        {
            QQuickItem *target = part(result, "closeButton");
            QVERIFY2(target, "part(result, \"closeButton\")");
            app.click(target);
        }
        QVERIFY(noDialogOpen(app));

        {
            QQuickItem *target = app.visibleItem(QStringLiteral("createNamespaceButton"));
            QVERIFY2(target, "app.visibleItem(QStringLiteral(\"createNamespaceButton\"))");
            app.click(target);
        }
        dialog = openedDialog(app, QStringLiteral("createNamespaceDialog"));
        QVERIFY(dialog);
        QVERIFY(part(dialog, "namespaceNameInput")->setProperty("text", QStringLiteral("app-a")));
        {
            QQuickItem *target = part(dialog, "createButton");
            QVERIFY2(target, "part(dialog, \"createButton\")");
            app.click(target);
        }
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

        {
            QQuickItem *target = app.visibleItem(QStringLiteral("clusterSelector"));
            QVERIFY2(target, "app.visibleItem(QStringLiteral(\"clusterSelector\"))");
            app.click(target);
        }
        QObject *dialog = openedDialog(app, QStringLiteral("clusterConfigDialog"));
        QVERIFY(dialog);
        app.screenshot(QStringLiteral("dialog-cluster-config"));
        {
            QQuickItem *target = part(dialog, "clusterRowArea1");
            QVERIFY2(target, "part(dialog, \"clusterRowArea1\")");
            app.click(target);
        }
        QTRY_COMPARE(app.provider()->currentConfig().value_or(KubeConfig{}).name,
                     QStringLiteral("beta"));
        QVERIFY(app.settle());
        QTRY_COMPARE(
            app.visibleItem(QStringLiteral("clusterSelectorText"))->property("text").toString(),
            QStringLiteral("beta"));

        // Delete the selected cluster: the home screen stays, with no cluster selected.
        QVERIFY(noDialogOpen(app));
        {
            QQuickItem *target = app.visibleItem(QStringLiteral("clusterSelector"));
            QVERIFY2(target, "app.visibleItem(QStringLiteral(\"clusterSelector\"))");
            app.click(target);
        }
        dialog = openedDialog(app, QStringLiteral("clusterConfigDialog"));
        QVERIFY(dialog);
        {
            QQuickItem *target = part(dialog, "deleteConfigButton1");
            QVERIFY2(target, "part(dialog, \"deleteConfigButton1\")");
            app.click(target);
        }
        QObject *confirm = openedDialog(app, QStringLiteral("deleteClusterConfigDialog"));
        QVERIFY(confirm);
        QCOMPARE(part(confirm, "configNameText")->property("text").toString(),
                 QStringLiteral("Name: beta"));
        {
            QQuickItem *target = part(confirm, "deleteButton");
            QVERIFY2(target, "part(confirm, \"deleteButton\")");
            app.click(target);
        }
        QTRY_VERIFY(!app.provider()->currentConfig());
        QCOMPARE(app.page(), QStringLiteral("home"));
        QTRY_COMPARE(
            app.visibleItem(QStringLiteral("clusterSelectorText"))->property("text").toString(),
            QStringLiteral("Select Cluster"));

        // Delete the last one: the setup screen follows.
        QVERIFY(noDialogOpen(app));
        {
            QQuickItem *target = app.visibleItem(QStringLiteral("clusterSelector"));
            QVERIFY2(target, "app.visibleItem(QStringLiteral(\"clusterSelector\"))");
            app.click(target);
        }
        dialog = openedDialog(app, QStringLiteral("clusterConfigDialog"));
        QVERIFY(dialog);
        {
            QQuickItem *target = part(dialog, "deleteConfigButton0");
            QVERIFY2(target, "part(dialog, \"deleteConfigButton0\")");
            app.click(target);
        }
        confirm = openedDialog(app, QStringLiteral("deleteClusterConfigDialog"));
        QVERIFY(confirm);
        {
            QQuickItem *target = part(confirm, "deleteButton");
            QVERIFY2(target, "part(confirm, \"deleteButton\")");
            app.click(target);
        }
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(!app.provider()->hasConfigs());
    }
};

QTEST_MAIN(TestHomeScreenDialogsApp)
#include "tst_home_screen_dialogs_app.moc"
