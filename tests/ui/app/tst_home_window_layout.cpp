// What the home screen leaves to the window and to the top bar's layout: the "Logs copied!" label
// (owned by the window, so it goes even when the panel that showed it goes first), a long
// cluster name, which is elided and never covers the four buttons, and the panes at the start
// size, where they stack and every one of them stays usable.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "task_runner.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

using quillmar::test::runTask;

namespace {

const QStringList kButtons{QStringLiteral("liveControl"),
                           QStringLiteral("createNamespaceButton"),
                           QStringLiteral("createSecretButton"),
                           QStringLiteral("customCommandButton"), QStringLiteral("refreshButton")};

QRectF sceneRect(QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Resizes the window (out of a maximised start) and waits until the scene follows.
bool resizeWindow(AppHarness &app, int width, int height) {
    app.window()->showNormal();
    app.window()->resize(width, height);
    return QTest::qWaitFor([&] {
        return app.window()->contentItem()->width() == width &&
               app.window()->contentItem()->height() == height;
    });
}

} // namespace

class TstHomeWindowLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Copy, then the whole home screen (and its details panel) goes before the label's time is
    // up: the label still goes.
    void logsCopiedLabelOutlivesThePanel() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(QStringLiteral("api"), QStringLiteral("default"))}));
        kubectl.respond({QStringLiteral("logs")}, "INFO ready\n");
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        QQuickItem *label = app.item(QStringLiteral("logsCopiedLabel"));
        QVERIFY(label);
        QVERIFY(!label->isVisible());
        QCOMPARE(label->property("interval").toInt(), 1500);

        app.click(app.item(QStringLiteral("podRow_api")));
        QTRY_COMPARE(app.homeState()->property("logs").toString(), QStringLiteral("INFO ready\n"));
        QVERIFY(app.settle());

        // Long enough to leave the home screen while it shows, then shortened (which restarts
        // the running timer) so that the test does not wait the full time.
        label->setProperty("interval", 600000);
        app.click(app.visibleItem(QStringLiteral("copyLogsButton")));
        QTRY_VERIFY(label->isVisible());
        const QRectF shown = sceneRect(label);
        QCOMPARE(shown.right(), app.window()->width() - 60.0);
        QCOMPARE(shown.top(), app.window()->height() * 0.3);

        runTask(app.provider()->removeKubeConfig(QStringLiteral("alpha")));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        QTRY_VERIFY(!app.item(QStringLiteral("detailsPanel")));
        QVERIFY(label->isVisible());
        label->setProperty("interval", 100);
        QTRY_VERIFY(!label->isVisible());
    }

    // At the window's start width and narrower, a long name is cut with an ellipsis, its
    // tooltip gives it whole, and the selector ends before the first of the buttons; a short
    // name is shown whole.
    void longClusterName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("elided");
        const QString longName =
            QStringLiteral("production-eu-west-1-payments-platform-blue-green-canary-cluster");
        QTest::newRow("long, start width") << longName << 600 << true;
        QTest::newRow("long, narrow") << longName << 420 << true;
        QTest::newRow("short, start width") << QStringLiteral("alpha") << 600 << false;
    }
    // At the start size (600 x 700, also the least the window takes) the lists stack above the
    // details: a pod's whole name shows, the chips stay on one row, the logs' buttons stay in
    // the header and the log area keeps its ten lines.
    void startSizeKeepsEveryPaneUsable() {
        FakeKubectl kubectl;
        const QString pod = QStringLiteral("checkout-6f5d4c3b2-lm4np");
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(pod, QStringLiteral("default"))}));
        QByteArray log;
        for (int i = 0; i < 50; ++i)
            log += "10:00:00 ERROR line " + QByteArray::number(i) + "\n";
        kubectl.respond({QStringLiteral("logs")}, log);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        QCOMPARE(app.window()->minimumWidth(), 600);
        QCOMPARE(app.window()->minimumHeight(), 700);
        QVERIFY(resizeWindow(app, 600, 700));
        app.click(app.item(QStringLiteral("podRow_") + pod));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("logList")));
        QTRY_COMPARE(app.item(QStringLiteral("logList"))->property("count").toInt(), 50);
        QVERIFY(app.settle());

        // Stacked: the lists above, the details under them, each as wide as it can be.
        const QRectF pods = sceneRect(app.item(QStringLiteral("podPane")));
        const QRectF details = sceneRect(app.item(QStringLiteral("detailsPane")));
        QVERIFY(details.top() >= pods.bottom());
        QCOMPARE(details.width(), 600.0);
        QQuickItem *row = app.item(QStringLiteral("podRow_") + pod);
        QQuickItem *name = row->findChild<QQuickItem *>(QStringLiteral("podName"));
        QVERIFY(name);
        QVERIFY2(!name->property("truncated").toBool(), "the pod's whole name shows");

        // The chips on one row; every button of the header inside it.
        QList<qreal> chipTops;
        for (const char *chip : {"chip_info", "chip_debug", "chip_error", "chip_fail"})
            chipTops.append(sceneRect(app.visibleItem(QLatin1String(chip))).top());
        QVERIFY(std::all_of(chipTops.cbegin(), chipTops.cend(),
                            [&](qreal top) { return top == chipTops.first(); }));
        const QRectF header = sceneRect(app.item(QStringLiteral("logsHeader")));
        for (const char *button : {"findButton", "orderButton", "followButton", "refreshLogsButton"}) {
            QQuickItem *item = app.visibleItem(QLatin1String(button));
            QVERIFY2(item && header.contains(sceneRect(item)), button);
        }
        QVERIFY(!app.visibleItem(QStringLiteral("logsMoreButton")));
        QQuickItem *area = app.item(QStringLiteral("logArea"));
        QQuickItem *first = nullptr;
        QVERIFY(QMetaObject::invokeMethod(app.item(QStringLiteral("logList")), "itemAtIndex",
                                          Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0)));
        QVERIFY(first);
        QVERIFY2(area->height() >= 10 * first->height(), "ten lines of the log show");
        QVERIFY(sceneRect(area).bottom() <= 700);
        app.screenshot(QStringLiteral("home-start-size"));

        // The line between the lists and the details drags, up to what the details need.
        const QRectF divider = sceneRect(app.item(QStringLiteral("listsDivider")));
        const QPoint grip = divider.center().toPoint();
        const qreal podsHeight = pods.height();
        QTest::mousePress(app.window(), Qt::LeftButton, {}, grip);
        for (int dy = 20; dy <= 400; dy += 20)
            QTest::mouseMove(app.window(), grip + QPoint(0, dy));
        QTest::mouseRelease(app.window(), Qt::LeftButton, {}, grip + QPoint(0, 400));
        QVERIFY(app.settle());
        QVERIFY(sceneRect(app.item(QStringLiteral("podPane"))).height() > podsHeight);
        QVERIFY2(area->height() >= 10 * first->height(), "ten lines of the log still show");
        QVERIFY(sceneRect(area).bottom() <= 700);

    }

    void longClusterName() {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(bool, elided);
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")}, podsJson({}));
        AppHarness app(clusterYaml({name}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        app.window()->showNormal();
        app.window()->resize(width, 700);
        QTRY_COMPARE(app.window()->width(), width);
        // The scene follows the window a little later (a maximised start is undone first).
        QTRY_COMPARE(app.window()->contentItem()->width(), qreal(width));

        QQuickItem *selector = app.visibleItem(QStringLiteral("clusterSelector"));
        QQuickItem *text = app.visibleItem(QStringLiteral("clusterSelectorText"));
        QVERIFY(selector && text);
        QCOMPARE(text->property("text").toString(), name);
        QTRY_COMPARE(text->property("truncated").toBool(), elided);
        QCOMPARE(selector->property("elided").toBool(), elided);
        for (const QString &button : kButtons) {
            QQuickItem *item = app.visibleItem(button);
            QVERIFY2(item, qPrintable(button));
            QVERIFY2(sceneRect(selector).right() <= sceneRect(item).left(), qPrintable(button));
            QVERIFY2(sceneRect(item).right() <= width, qPrintable(button));
        }
        if (elided)
            app.screenshot(QStringLiteral("home-long-cluster-name-%1").arg(width));

        if (elided) {
            app.hover(selector);
            QObject *tip = nullptr;
            QTRY_VERIFY((tip = app.object(QStringLiteral("clusterSelectorToolTip"))) &&
                        tip->property("visible").toBool());
            QCOMPARE(tip->property("text").toString().section(QLatin1Char('\n'), 0, 0), name);
            app.hoverAway();
        } else {
            QCOMPARE(sceneRect(selector).width(), selector->implicitWidth());
        }
    }
};

QTEST_MAIN(TstHomeWindowLayout)
#include "tst_home_window_layout.moc"
