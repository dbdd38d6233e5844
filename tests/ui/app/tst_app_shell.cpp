// The window and the router: start-up, page choice, maximise-once, the setup screen driven
// through its controls with a scripted file picker, the snack bar, and termination signals.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "platform/termination_signals.h"
#include "task_runner.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using quillmar::test::runTask;

namespace {

// `qml` made in the app's engine and put on its window; null (the error reported) when it fails.
std::unique_ptr<QObject> onWindow(AppHarness &app, const char *qml) {
    QQmlComponent component(qmlEngine(app.window()));
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        qWarning("%s", qPrintable(component.errorString()));
        return root;
    }
    qobject_cast<QQuickItem *>(root.get())->setParentItem(app.window()->contentItem());
    return root;
}

} // namespace

class TstAppShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A termination signal reaches the event loop as a call of the handler (main's quits), not
    // as the default end of the process, and each signal calls it again.
    void terminationSignalsReachTheEventLoop() {
        int calls = 0;
        onTerminationSignals([&calls] { ++calls; });
        ::kill(::getpid(), SIGTERM);
        QTRY_COMPARE(calls, 1);
        ::kill(::getpid(), SIGHUP);
        QTRY_COMPARE(calls, 2);
    }

    void startsAt600x700CentredShownAndFocused() {
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QVERIFY(app.window());
        QCOMPARE(app.window()->title(), QStringLiteral("Quillmar - Kubernetes Management"));
        QTRY_COMPARE(app.controller.showCount(), 1);
        QCOMPARE(app.controller.focusCount(), 1);
        QVERIFY(app.window()->isVisible());
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.settle());
        QCOMPARE(app.window()->size(), QSize(600, 700));
        QCOMPARE(app.controller.maximizeCount(), 0);
        QVERIFY(app.visibleItem(QStringLiteral("configSetupScreen")));
        app.screenshot(QStringLiteral("setup-screen"));
    }

    void clustersLeadHomeAndMaximiseOnce() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")}, namespacesJson({QStringLiteral("default")}),
                        {}, 0, 150);
        kubectl.respond({QStringLiteral("pods")}, podsJson({}), {}, 0, 150);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QTRY_COMPARE(app.controller.maximizeCount(), 1);
        QVERIFY(app.routerState()->property("hasMaximized").toBool());
        QVERIFY(app.settle());
        // Later loads of the home screen do not maximise again.
        app.click(app.visibleItem(QStringLiteral("floatingRefreshButton")));
        QTRY_VERIFY(app.provider()->isLoading());
        QVERIFY(app.settle());
        QCOMPARE(app.controller.maximizeCount(), 1);
    }

    void unreadableConfigShowsSetup() {
        FakeKubectl kubectl;
        AppHarness app("kube-configs: [unclosed\n");
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.provider()->error().has_value());
        QVERIFY(app.settle());
        QCOMPARE(app.controller.maximizeCount(), 0);
    }

    // The first cluster through the setup screen's controls: home, maximised; after the last
    // cluster is removed and another added, maximised again.
    void setupFlowThenRemoveAndAddAgain() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")}, podsJson({}));
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.settle());

        // Submit with nothing: only the name warning.
        app.click(app.visibleItem(QStringLiteral("submitButton")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("snackBar")));
        QCOMPARE(app.item(QStringLiteral("snackBarText"))->property("text").toString(),
                 QStringLiteral("Please enter a name for the configuration"));
        QCOMPARE(app.item(QStringLiteral("snackBar"))->property("color").value<QColor>(),
                 QColor("#D29922"));

        app.filePicker()->scriptPick(app.workDir() + QStringLiteral("/staging.yml"));
        app.click(app.visibleItem(QStringLiteral("selectFileButton")));
        QTRY_COMPARE(app.item(QStringLiteral("configNameField"))->property("text").toString(),
                     QStringLiteral("staging"));
        QCOMPARE(app.item(QStringLiteral("fileBoxText"))->property("text").toString(),
                 app.workDir() + QStringLiteral("/staging.yml"));

        app.click(app.visibleItem(QStringLiteral("submitButton")));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QTRY_COMPARE(app.controller.maximizeCount(), 1);
        QVERIFY(app.settle());
        QCOMPARE(app.provider()->currentConfig()->name, QStringLiteral("staging"));

        runTask(app.provider()->removeKubeConfig(QStringLiteral("staging")));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(!app.routerState()->property("hasMaximized").toBool());

        app.filePicker()->scriptPick(app.workDir() + QStringLiteral("/prod.yaml"));
        app.click(app.visibleItem(QStringLiteral("selectFileButton")));
        QTRY_COMPARE(app.item(QStringLiteral("configNameField"))->property("text").toString(),
                     QStringLiteral("prod"));
        app.click(app.visibleItem(QStringLiteral("submitButton")));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QTRY_COMPARE(app.controller.maximizeCount(), 2);
        QVERIFY(app.settle());
    }

    // A failed save: the setup screen stays, nothing is selected, and the message carries the
    // provider's error text.
    void failedAddKeepsSetup() {
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(app.settle());
        // config.yaml replaced by a directory: the atomic save cannot replace it.
        QDir work(app.workDir());
        QVERIFY(work.remove(QStringLiteral("config.yaml")));
        QVERIFY(work.mkpath(QStringLiteral("config.yaml/blocker")));

        app.filePicker()->scriptPick(QStringLiteral("/k/prod.yaml"));
        app.click(app.visibleItem(QStringLiteral("selectFileButton")));
        QTRY_COMPARE(app.item(QStringLiteral("configNameField"))->property("text").toString(),
                     QStringLiteral("prod"));
        app.click(app.visibleItem(QStringLiteral("submitButton")));
        QTRY_VERIFY(app.provider()->error().has_value());
        QTRY_COMPARE(app.item(QStringLiteral("submitButton"))->property("enabled").toBool(), true);
        QCOMPARE(app.page(), QStringLiteral("setup"));
        QVERIFY(!app.provider()->currentConfig().has_value());
        const QString text = app.item(QStringLiteral("snackBarText"))->property("text").toString();
        QCOMPARE(text, QStringLiteral("Error adding configuration: ") + *app.provider()->error());
        QVERIFY(text.startsWith(QStringLiteral("Error adding configuration: Exception: ")));
        QCOMPARE(app.item(QStringLiteral("snackBar"))->property("color").value<QColor>(),
                 QColor("#F85149"));
        QVERIFY(kubectl.calls().isEmpty());
    }

    // A message shows for the bar's duration (four seconds unless shortened, as here); a new one
    // replaces the one showing, in its own colour.
    void snackBarShowsForItsDuration() {
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QQuickItem *bar = app.item(QStringLiteral("snackBar"));
        QVERIFY(bar && !bar->isVisible());
        QCOMPARE(bar->property("duration").toInt(), 4000);

        // Long enough that the first message is still up when the second one comes.
        bar->setProperty("duration", 60000);
        QMetaObject::invokeMethod(app.window(), "showSnackBar",
                                  Q_ARG(QVariant, QStringLiteral("Saved")),
                                  Q_ARG(QVariant, QStringLiteral("success")));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->property("color").value<QColor>(), QColor("#3FB950"));

        bar->setProperty("duration", 200);
        QMetaObject::invokeMethod(app.window(), "showSnackBar",
                                  Q_ARG(QVariant, QStringLiteral("Failed")),
                                  Q_ARG(QVariant, QStringLiteral("error")));
        QVERIFY(bar->isVisible());
        QCOMPARE(app.item(QStringLiteral("snackBarText"))->property("text").toString(),
                 QStringLiteral("Failed"));
        QCOMPARE(bar->property("color").value<QColor>(), QColor("#F85149"));
        QTRY_VERIFY(!bar->isVisible());
    }

    // Ctrl+Q takes the path of closing the window, wherever the focus is.
    void ctrlQClosesTheWindow() {
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QTRY_VERIFY(app.window()->isVisible());
        QTest::keyClick(app.window(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!app.window()->isVisible());
    }

    // A tooltip hides what lies under it: over white, its inside is the theme's surface colour,
    // not a blend.
    void tooltipsAreOpaque() {
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        const std::unique_ptr<QObject> root = onWindow(app, R"(
import QtQuick
import Quillmar

Rectangle {
    property alias tip: tip
    width: 400
    height: 300
    color: "white"
    AppToolTip { id: tip; x: 20; y: 20; text: "Copy namespace name" }
}
)");
        QVERIFY(root);
        QObject *tip = root->property("tip").value<QObject *>();
        QMetaObject::invokeMethod(tip, "open");
        QTRY_VERIFY(tip->property("opened").toBool());
        auto *background = tip->property("background").value<QQuickItem *>();
        QVERIFY(background);
        // The user points somewhere once the window has settled its size and place.
        int step = 0;
        QTRY_VERIFY((QTest::mouseMove(app.window(), QPoint(300 + (++step % 2), 250)),
                     background->isVisible()));
        const QPointF inside = background->mapToScene(QPointF(3, 3));
        const QImage shot = app.window()->grabWindow();
        const qreal ratio = shot.devicePixelRatio();
        QCOMPARE(shot.pixelColor((inside * ratio).toPoint()).name(), QStringLiteral("#161b22"));
    }

    // An item that slides under a pointer that did not move since the window changed size is
    // told it is hovered; its tooltip opens unseen and shows once the pointer moves.
    void noTooltipWithoutARealHover() {
        FakeKubectl kubectl;
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        const std::unique_ptr<QObject> root = onWindow(app, R"(
import QtQuick
import Quillmar

Rectangle {
    property alias tip: tip
    x: 300
    width: 200
    height: 200
    color: "white"
    HoverHandler { id: hover }
    AppToolTip { id: tip; visible: hover.hovered; text: "Copy namespace name" }
}
)");
        QVERIFY(root);
        auto *item = qobject_cast<QQuickItem *>(root.get());
        auto *tip = root->property("tip").value<QObject *>();
        QTest::mouseMove(app.window(), QPoint(50, 50));
        app.window()->resize(640, 720);
        QTRY_COMPARE(app.window()->width(), 640);

        item->setX(0);
        QTRY_VERIFY(tip->property("opened").toBool());
        auto *content = tip->property("contentItem").value<QQuickItem *>();
        auto *background = tip->property("background").value<QQuickItem *>();
        QVERIFY(!content->isVisible());
        QVERIFY(!background->isVisible());

        QTest::mouseMove(app.window(), QPoint(60, 60));
        QTRY_VERIFY(content->isVisible());
        QVERIFY(background->isVisible());
    }
};

QTEST_MAIN(TstAppShell)
#include "tst_app_shell.moc"
