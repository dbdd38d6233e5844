// End to end: the application with the real kubectl against the demo cluster.
#include "app_harness.h"
#include "demo_cluster_process.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <QtQuickTest/quicktest.h>

class TstAppDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void browseTheDemoCluster() {
        if (QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty())
            QSKIP("kubectl is not installed");
        DemoClusterProcess demo;
        QVERIFY2(demo.isRunning(), qPrintable(demo.errorString()));
        AppHarness app("kube-configs:\n  - name: \"demo\"\n    path: \"" +
                       demo.kubeconfigPath().toUtf8() + "\"\n");
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle(60000));
        QCOMPARE(app.item(QStringLiteral("homeBody"))->property("bodyState").toString(),
                 QStringLiteral("panes"));
        QVERIFY(app.provider()->namespaceCount() > 1);
        QVERIFY(app.provider()->podCount() > 0);

        // Another namespace, then a pod of it.
        const QStringList names = app.provider()->namespaceModel()->names();
        QVERIFY(names.size() > 1);
        QString chosen;
        for (const QString &name : names.mid(1)) {
            QQuickItem *row = app.item(QStringLiteral("namespaceRow_") + name);
            if (row && row->isVisible()) {
                chosen = name;
                app.click(row);
                break;
            }
        }
        QVERIFY(!chosen.isEmpty());
        QVERIFY(app.settle(60000));
        QCOMPARE(app.provider()->currentNamespace(), std::optional<QString>(chosen));
        QCOMPARE(app.item(QStringLiteral("podsHeaderText"))->property("text").toString(),
                 QStringLiteral("Pods (%1) in %2").arg(app.provider()->podCount()).arg(chosen));
        if (app.provider()->podCount() > 0) {
            const QString pod = app.provider()->pods().constFirst().name;
            app.click(app.item(QStringLiteral("podRow_") + pod));
            QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(), pod);
            // The log fetch has ended once the log text is there (or its error line).
            QTRY_VERIFY_WITH_TIMEOUT(app.homeState()->property("logs").isValid() &&
                                         !app.homeState()->property("logs").isNull(),
                                     60000);
            QVERIFY(app.settle(60000));
        }
        // A desktop-sized window for the picture (offscreen has no real maximise), drawn once
        // laid out at that size.
        app.window()->resize(1280, 800);
        app.hoverAway();
        QVERIFY(QQuickTest::qWaitForPolish(app.window()));
        app.screenshot(QStringLiteral("home-demo"));
    }
};

QTEST_MAIN(TstAppDemo)
#include "tst_app_demo.moc"
