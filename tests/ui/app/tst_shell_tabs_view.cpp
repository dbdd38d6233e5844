// A shell in the selected pod, in the home screen against the fake kubectl under a real PTY:
// the Shell button and Ctrl+Shift+E open a tab each with kubectl exec for the chosen container,
// the program's output is drawn, a tab's close mark ends its kubectl, and a change of cluster
// and the application's end leave none running.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "platform/clipboard.h"
#include "task_runner.h"
#include "terminal/pty_process.h"
#include "terminal/shell_tabs.h"
#include "terminal/terminal_item.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_session.h"

#include <QQuickItem>
#include <QTest>

using quillmar::test::runTask;

namespace {

const QString kShell = QStringLiteral("command -v bash >/dev/null 2>&1 && exec bash || exec sh");

// A pod of two containers, "app" and "sidecar" ("app" the default one).
QByteArray twoContainerPod() {
    QByteArray pod = podJson(QStringLiteral("web-1"), QStringLiteral("default"));
    pod.replace(R"("spec": {"containers": []})",
                R"("spec": {"containers": [{"name": "app"}, {"name": "sidecar"}]})");
    return pod;
}

ShellTabs *shellsOf(AppHarness &app) {
    return app.homeState()->property("shells").value<ShellTabs *>();
}

// The text of the whole screen, its rows joined by newlines.
QString screenText(const TerminalSession *session) {
    QStringList rows;
    for (int row = 0; row < session->screen()->rows(); ++row)
        rows << session->screen()->screenLine(row).text();
    return rows.join(u'\n');
}

// Index into kubectl.calls() of the exec runs, in start order.
QList<int> execCalls(const FakeKubectl &kubectl) {
    QList<int> found;
    const auto calls = kubectl.calls();
    for (int i = 0; i < calls.size(); ++i)
        if (calls[i].contains(QStringLiteral("exec")))
            found << i;
    return found;
}

} // namespace

class TstShellTabsView : public QObject {
    Q_OBJECT

    static void script(FakeKubectl &kubectl) {
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default"), QStringLiteral("dev")}));
        kubectl.respond({QStringLiteral("pods")}, podsJson({twoContainerPod()}));
        // A shell that greets and then runs until it is ended.
        kubectl.respondStreaming({QStringLiteral("exec")}, "shell ready\r\n", "tick ", -1, 200);
    }

    static void selectPod(AppHarness &app) {
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        app.click(app.item(QStringLiteral("podRow_web-1")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("web-1"));
        QVERIFY(app.settle());
    }

    static QRectF sceneRect(const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

private Q_SLOTS:
    void shellsOpenInTabsAndCloseWithThem() {
        FakeKubectl kubectl;
        script(kubectl);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        selectPod(app);
        ShellTabs *shells = shellsOf(app);
        QVERIFY(shells);
        QVERIFY(!app.visibleItem(QStringLiteral("terminalDock")));

        app.click(app.visibleItem(QStringLiteral("shellButton")));
        QTRY_COMPARE(shells->count(), 1);
        QTRY_COMPARE(execCalls(kubectl).size(), 1); // started once the view has its size
        const int first = execCalls(kubectl).constFirst();
        QStringList expected{QStringLiteral("--kubeconfig")};
        expected << app.provider()->currentConfig()->path << QStringLiteral("exec")
                 << QStringLiteral("-it") << QStringLiteral("web-1") << QStringLiteral("-n")
                 << QStringLiteral("default") << QStringLiteral("-c") << QStringLiteral("app")
                 << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c") << kShell;
        QCOMPARE(kubectl.calls().at(first), expected);
        QVERIFY(app.visibleItem(QStringLiteral("terminalDock")));
        // The floating button rises above the dock instead of covering the terminal's rows.
        QTRY_VERIFY(!sceneRect(app.visibleItem(QStringLiteral("floatingRefreshButton")))
                         .intersects(sceneRect(app.visibleItem(QStringLiteral("terminalDock")))));
        QCOMPARE(app.visibleItem(QStringLiteral("terminalTab0Label"))->property("text").toString(),
                 QStringLiteral("web-1 · app"));
        TerminalSession *session = shells->sessionAt(0);
        QTRY_VERIFY(screenText(session).contains(QStringLiteral("shell ready")));
        // The terminal has the keyboard, and its size in cells is the program's.
        QTRY_VERIFY(app.visibleItem(QStringLiteral("terminalItem"))->hasActiveFocus());
        QCOMPARE(session->screen()->cols(),
                 app.visibleItem(QStringLiteral("terminalItem"))->property("cols").toInt());
        app.screenshot(QStringLiteral("shell-tab"));

        // Ctrl+Shift+C copies the terminal's selection, not the logs, while it has the keyboard.
        {
            auto *item =
                qobject_cast<TerminalItem *>(app.visibleItem(QStringLiteral("terminalItem")));
            QVERIFY(item);
            const auto cell = [item](int col) {
                return item->mapToScene(QPointF(col * item->cellWidth(), 0.5 * item->cellHeight()))
                    .toPoint();
            };
            QTRY_COMPARE(session->screen()->screenLine(0).text(), QStringLiteral("shell ready"));
            Clipboard::setText(QString());
            QTest::mousePress(app.window(), Qt::LeftButton, Qt::NoModifier, cell(0));
            QTest::mouseMove(app.window(), cell(3));
            QTest::mouseMove(app.window(), cell(5));
            QTest::mouseRelease(app.window(), Qt::LeftButton, Qt::NoModifier, cell(5));
            QCOMPARE(item->selectedText(), QStringLiteral("shell"));
            QTest::keyClick(app.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(Clipboard::text(), QStringLiteral("shell"));
        }

        // A second shell by the key, while the terminal has the keyboard: the keys pass it by.
        QTest::keyClick(app.window(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(shells->count(), 2);
        QCOMPARE(shells->currentIndex(), 1);
        QTRY_COMPARE(execCalls(kubectl).size(), 2);
        const qint64 firstPid = kubectl.pidOf(first);
        const qint64 secondPid = kubectl.pidOf(execCalls(kubectl).at(1));
        QVERIFY(firstPid > 0 && secondPid > 0);
        QVERIFY(processAlive(firstPid) && processAlive(secondPid));

        // The first tab's close mark ends its kubectl; the other goes on and stays current.
        app.click(app.visibleItem(QStringLiteral("terminalTab0Close")));
        QTRY_COMPARE(shells->count(), 1);
        QCOMPARE(shells->currentIndex(), 0);
        QTRY_VERIFY(!processAlive(firstPid));
        QVERIFY(processAlive(secondPid));

        // Selecting another pod keeps the terminal; Ctrl+Shift+W closes it.
        QTest::keyClick(app.window(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(shells->count(), 0);
        QTRY_VERIFY(!processAlive(secondPid));
        QTRY_VERIFY(!app.visibleItem(QStringLiteral("terminalDock")));
        // ...and the floating button is back in the window's corner.
        QQuickItem *fab = app.visibleItem(QStringLiteral("floatingRefreshButton"));
        QTRY_COMPARE(sceneRect(fab).bottom(),
                     app.window()->height() - fab->property("anchors").value<QObject *>()
                                                  ->property("margins").toReal());
    }

    void aClusterChangeAndTheEndLeaveNoShell() {
        FakeKubectl kubectl;
        script(kubectl);
        qint64 survivor = 0;
        {
            AppHarness app(clusterYaml({QStringLiteral("alpha"), QStringLiteral("beta")}));
            selectPod(app);
            ShellTabs *shells = shellsOf(app);
            QVERIFY(QMetaObject::invokeMethod(app.homeState(), "openShell"));
            QTRY_COMPARE(execCalls(kubectl).size(), 1);
            const qint64 pid = kubectl.pidOf(execCalls(kubectl).constFirst());
            QTRY_VERIFY(pid > 0 && processAlive(pid));

            std::optional<KubeConfig> other;
            for (const QVariant &config : app.provider()->kubeConfigsVariant())
                if (config.value<KubeConfig>().name != app.provider()->currentConfig()->name)
                    other = config.value<KubeConfig>();
            QVERIFY(other);
            runTask(app.provider()->setKubeConfig(*other));
            QTRY_COMPARE(shells->count(), 0);
            QTRY_VERIFY(!processAlive(pid));

            // A shell of the new cluster stays until the application ends.
            QVERIFY(app.settle());
            app.click(app.item(QStringLiteral("podRow_web-1")));
            QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                         QStringLiteral("web-1"));
            QVERIFY(QMetaObject::invokeMethod(app.homeState(), "openShell"));
            QTRY_COMPARE(execCalls(kubectl).size(), 2);
            survivor = kubectl.pidOf(execCalls(kubectl).at(1));
            QTRY_VERIFY(survivor > 0 && processAlive(survivor));
            QCOMPARE(shells->count(), 1);
        }
        QVERIFY(!processAlive(survivor));
    }
};

QTEST_MAIN(TstShellTabsView)
#include "tst_shell_tabs_view.moc"
