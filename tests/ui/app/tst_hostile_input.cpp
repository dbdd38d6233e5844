// The whole application against input it must not trust: a config.yaml in the start directory
// (asked about before anything of it is used) and a listing of pods whose names look like
// options, paths or several lines (listed, but nothing runs kubectl with them).
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

namespace {

// Runs the application window against a scripted kubectl and judges it by what the window shows
// and by which command lines reached the fake. Each data row scripts its responses before it
// builds the AppHarness, then waits for the home page and for settle() before it goes through the
// recorded runs. The helpers cut the results down to what the checks need: the snack bar's text,
// and the runs for logs, events or a deletion, so that an empty list means nothing was run for a
// pod.
QStringList snackBarText(const AppHarness &app) {
    QQuickItem *text = app.item(QStringLiteral("snackBarText"));
    // Without a snack bar the list is empty and the caller's value(0) gives an empty string, so
    // the text check fails instead of a null item being read.
    return text ? QStringList{text->property("text").toString()} : QStringList{};
}

// The runs that named a pod: everything but the listings.
QList<QStringList> podRuns(const FakeKubectl &kubectl) {
    QList<QStringList> runs;
    for (const QStringList &argv : kubectl.calls()) {
        // contains() on a list compares whole arguments, so a longer argument that merely holds
        // one of these words does not count.
        if (argv.contains(QStringLiteral("logs")) || argv.contains(QStringLiteral("events")) ||
            argv.contains(QStringLiteral("delete")))
            runs.append(argv);
    }
    return runs;
}

} // namespace

class TstHostileInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startDirectoryConfigIsAskedAbout_data() {
        // A button's object name serves as the answer and is clicked as it stands; "escape" names
        // no item and takes the key branch. Escape expects false, like the user's own file:
        // closing the question is not agreeing.
        QTest::addColumn<QString>("answer"); // the button clicked, or "escape"
        QTest::addColumn<bool>("usesStartFile");
        QTest::newRow("use this file") << "useStartConfigButton" << true;
        QTest::newRow("use my own") << "useOwnConfigButton" << false;
        QTest::newRow("Escape") << "escape" << false;
    }

    void startDirectoryConfigIsAskedAbout() {
        QFETCH(QString, answer);
        QFETCH(bool, usesStartFile);
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")}, podsJson({}));
        AppHarnessOptions options;
        options.startFileAgreed = false;
        // The two files name different kubeconfigs, so the path in a kubectl run tells which file
        // was used.
        options.documentsYaml = "kube-configs:\n  - name: mine\n    path: /k/mine.yaml\n";
        AppHarness app("kube-configs:\n  - name: repo\n    path: k.yaml\ndefault-cluster: repo\n",
                       options);
        // The relative k.yaml is expected as a full path under the start directory, both in the
        // dialog and in the kubectl arguments.
        const QString startKubeconfig = app.workDir() + QStringLiteral("/k.yaml");

        // The question, over the loading view; nothing of the file has reached kubectl.
        QObject *router = app.window()->property("router").value<QObject *>();
        QTRY_VERIFY(router->property("consentDialog").value<QObject *>());
        QObject *dialog = router->property("consentDialog").value<QObject *>();
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(app.page(), QStringLiteral("loading"));
        QCOMPARE(dialog->property("configPath").toString(),
                 app.workDir() + QStringLiteral("/config.yaml"));
        QQuickItem *path = app.visibleItem(QStringLiteral("consentClusterPath"));
        QVERIFY(path);
        QCOMPARE(path->property("text").toString(), startKubeconfig);
        QCOMPARE(kubectl.calls(), QList<QStringList>{});
        if (answer == "useStartConfigButton")
            app.screenshot(QStringLiteral("config-consent"));

        if (answer == "escape")
            QTest::keyClick(app.window(), Qt::Key_Escape);
        else
            app.click(app.visibleItem(answer));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        QVERIFY(!router->property("consentDialog").value<QObject *>());
        QCOMPARE(app.provider()->currentConfig()->path,
                 usesStartFile ? startKubeconfig : QStringLiteral("/k/mine.yaml"));
        // The loop below would pass on an empty list, so this check has to come first.
        QVERIFY(!kubectl.calls().isEmpty());
        // One comparison covers both directions: with the start file every run must carry its
        // path, without it no run may.
        for (const QStringList &argv : kubectl.calls())
            QCOMPARE(argv.contains(startKubeconfig), usesStartFile);
    }

    // Each of these names is listed; selecting the pod and confirming its deletion run nothing,
    // and the user reads why where the logs, the events and the outcome show.
    void podNamesThatAreNotNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("an option that deletes everything") << "--all";
        QTest::newRow("a short option") << "-n";
        QTest::newRow("a path") << "..";
        QTest::newRow("a space") << "web 1";
        QTest::newRow("a line break") << "web\n1";
    }

    void podNamesThatAreNotNames() {
        QFETCH(QString, name);
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")}, namespacesJson({QStringLiteral("dev")}));
        // JSON allows no raw line break inside a string, so it is written as a backslash and an n;
        // parsing turns it back, and the listed name equals the one from the data row.
        const QString inJson = QString(name).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        // The odd name stands between two valid ones: row 1 is the pod under test, row 2 the
        // neighbour selected at the end.
        kubectl.respond(
            {QStringLiteral("pods")},
            quillmar::test::podListJson({QStringLiteral("web-1"), inJson, QStringLiteral("web-2")},
                                        QStringLiteral("dev")));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        QCOMPARE(app.provider()->podCount(), 3);
        // The listing keeps the name unchanged; the refusal comes only when a run would need it.
        QCOMPARE(app.provider()->pods().at(1).name, name);

        QObject *home = app.homeState();
        QMetaObject::invokeMethod(home, "selectPod", Q_ARG(int, 1));
        QTRY_VERIFY(!home->property("isLoadingLogs").toBool());
        const QString why = QStringLiteral("is not a valid Kubernetes name");
        QTRY_VERIFY(home->property("logs").toString().contains(why));
        // The prefix ends at the opening quote because the quoted name differs from row to row.
        QVERIFY(home->property("logs").toString().startsWith(
            QStringLiteral("Error: Not run: the pod name \"")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventsError")));
        QVERIFY(app.visibleItem(QStringLiteral("eventsError"))
                    ->property("text")
                    .toString()
                    .contains(why));

        // Through the dialog, with the code typed as asked.
        app.click(app.visibleItem(QStringLiteral("deletePodButton")));
        QPointer<QObject> dialog;
        // The lookup sits inside the condition so that each retry searches again until the dialog
        // exists.
        QTRY_VERIFY((dialog = app.object(QStringLiteral("deletePodDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        // Keys go to the item with the focus, so digits typed before this would miss the input.
        QTRY_VERIFY(app.item(QStringLiteral("confirmationInput"))->hasActiveFocus());
        for (const QChar digit : dialog->property("code").toString())
            QTest::keyClick(app.window(), digit.toLatin1());
        app.click(app.visibleItem(QStringLiteral("deletePodConfirm")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("snackBar")));
        const QString outcome = snackBarText(app).value(0);
        QVERIFY2(
            outcome.startsWith(QStringLiteral("Failed to delete pod: Not run: the pod name \"")),
            qPrintable(outcome));
        QVERIFY(outcome.contains(why));
        QVERIFY(!outcome.contains(QLatin1Char('\n'))); // shown escaped
        if (name == QStringLiteral("--all"))
            app.screenshot(QStringLiteral("hostile-pod-name"));

        // Waiting first gives a late run time to be recorded, so the empty list is not just an
        // early look.
        QVERIFY(app.settle());
        QCOMPARE(podRuns(kubectl), QList<QStringList>{});
        QCOMPARE(app.provider()->podCount(), 3);

        // The pods beside it still work, each by its own name alone.
        QMetaObject::invokeMethod(home, "selectPod", Q_ARG(int, 2));
        // No pod run was recorded before this selection, so the count needs no clearing and both
        // runs belong to web-2.
        QTRY_COMPARE(podRuns(kubectl).size(), 2); // its logs and its events
        for (const QStringList &argv : podRuns(kubectl)) {
            // One run ends with the bare pod name; the other carries it in a field selector.
            QVERIFY2(argv.last() == QStringLiteral("web-2") ||
                         argv.contains(QStringLiteral("involvedObject.name=web-2")),
                     qPrintable(argv.join(' ')));
        }
        QVERIFY(app.settle());
    }
};

QTEST_MAIN(TstHostileInput)
#include "tst_hostile_input.moc"
