// Quiet auto-refresh of the pod list against the fake kubectl: no loading view, the selection,
// the filter and the row at the top of the view kept; failures in a banner; never two reloads at
// once; paused while a dialog is open; switched off by a cluster change. The interval's unit is
// shortened so that ticks come every few milliseconds.
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include "models/kubernetes_resource.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {
// Sends one key click per character to the window, so the text lands in whichever item has the
// active focus; callers focus the field first. toLatin1() gives 0 for a character outside Latin-1,
// so the text has to be plain Latin.
void typeText(AppHarness &app, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(app.window(), c.toLatin1());
}

// Joins a call's words before searching, so "/pods?" is found wherever it stands in the request.
// The question mark ties the match to a listing with a query: a path that goes on to a pod's name,
// such as "/pods/web-03", is not counted.
int podCalls(const FakeKubectl &kubectl) {
    // Held in a local so that cbegin() and cend() below belong to the same list.
    const QList<QStringList> calls = kubectl.calls();
    return int(std::count_if(calls.cbegin(), calls.cend(), [](const QStringList &call) {
        return call.join(QLatin1Char(' ')).contains(QStringLiteral("/pods?"));
    }));
}

// Keeps the order of `names`. With `failedOne` left empty no real name matches it, so the pods
// come out as Running.
QList<QByteArray> pods(const QStringList &names, const QString &failedOne = {}) {
    QList<QByteArray> items;
    for (const QString &name : names)
        items.append(
            podJson(name, QStringLiteral("default"),
                    name == failedOne ? QStringLiteral("Failed") : QStringLiteral("Running")));
    return items;
}

// Pads the number to two digits so that sorting by name is also sorting by number: numbered(3)
// gives web-00, web-01, web-02, and numbered(40) ends with web-39.
QStringList numbered(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("web-%1").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// Sets the answers for both listings the home screen needs. `podDelayMs` slows the pod listing
// alone, which is how a test makes a reload outlast the refresh interval.
void script(FakeKubectl &kubectl, const QStringList &podNames, int podDelayMs = 0,
            const QString &failedOne = {}) {
    kubectl.respond({QStringLiteral("namespaces")}, namespacesJson({QStringLiteral("default")}));
    kubectl.respond({QStringLiteral("pods")}, podsJson(pods(podNames, failedOne)), {}, 0,
                    podDelayMs);
}

QObject *autoRefresh(AppHarness &app) {
    return app.object(QStringLiteral("autoRefresh"));
}

// The timer is found by name among the refresh object's children, so both the name and the
// parenthood matter to these tests.
QTimer *ticks(AppHarness &app) {
    return autoRefresh(app)->findChild<QTimer *>(QStringLiteral("autoRefreshTimer"));
}

// Switches the refresh on at `seconds`, each second lasting `msPerSecond`.
void switchOn(AppHarness &app, int seconds, int msPerSecond) {
    // The unit is set before the interval, so the timer does not first start with full seconds.
    // For example 5 seconds of 10 ms each tick every 50 ms. Passing 0 seconds switches the refresh
    // off.
    QObject *refresh = autoRefresh(app);
    refresh->setProperty("millisecondsPerSecond", msPerSecond);
    refresh->setProperty("intervalSeconds", seconds);
}

// The pod shown at the top edge of the list's view.
QString topPod(AppHarness &app) {
    return app.topRowName(QStringLiteral("podList"));
}
} // namespace

// The slots declare their FakeKubectl and script it before the AppHarness, because the first
// listings run as soon as the app starts. Declared first, it is also destroyed after the app.
class TstAutoRefresh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theControlOffersItsIntervals() {
        FakeKubectl kubectl;
        script(kubectl, numbered(2));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        // The home page appears while its first listings may still be running; settling lets them
        // end before the state is checked.
        QVERIFY(app.settle());
        QCOMPARE(autoRefresh(app)->property("intervalSeconds").toInt(), 0);
        QVERIFY(!ticks(app)->isActive());

        app.click(app.item(QStringLiteral("autoRefreshControl")));
        QQuickItem *choice = nullptr;
        // QTRY_VERIFY evaluates its expression again on each try, so the assignment inside it
        // repeats the lookup until the menu's item exists and is visible.
        QTRY_VERIFY((choice = app.visibleItem(QStringLiteral("autoRefreshChoice_15"))));
        // One choice of several: a round indicator, only "Off" marked.
        auto *indicator = choice->property("indicator").value<QQuickItem *>();
        QVERIFY(indicator && indicator->isVisible());
        // A corner radius of half the width turns the square into a circle.
        QCOMPARE(indicator->property("radius").toReal(), indicator->width() / 2);
        QVERIFY(app.visibleItem(QStringLiteral("autoRefreshChoice_0"))->property("checked").toBool());
        QVERIFY(!choice->property("checked").toBool());
        app.click(choice);
        QTRY_COMPARE(autoRefresh(app)->property("intervalSeconds").toInt(), 15);
        QCOMPARE(app.item(QStringLiteral("autoRefreshLabel"))->property("text").toString(),
                 QStringLiteral("15s"));
        QVERIFY(ticks(app)->isActive());
        // 15 times the normal 1000 ms: switchOn() was not used here, so this checks the
        // unshortened unit.
        QCOMPARE(ticks(app)->interval(), 15000);
    }

    void reloadsQuietlyKeepingWhatTheUserSees() {
        FakeKubectl kubectl;
        const QStringList names = numbered(40);
        script(kubectl, names);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        // Filter, select, scroll.
        app.item(QStringLiteral("podFilterInput"))->forceActiveFocus();
        typeText(app, QStringLiteral("web"));
        QTRY_COMPARE(app.item(QStringLiteral("podFilterInput"))->property("text").toString(),
                     QStringLiteral("web"));
        // Selected before scrolling, while the fourth row is still near the top of the list.
        app.click(app.item(QStringLiteral("podRow_web-03")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("web-03"));
        QVERIFY(app.settle());
        auto *list = app.item(QStringLiteral("podList"));
        // Far enough down that web-00 is no longer the top row, which is checked below; otherwise
        // a jump back to the start would go unnoticed.
        list->setProperty("contentY", 700);
        QTRY_VERIFY(!topPod(app).isEmpty());
        const QString top = topPod(app);
        QVERIFY(top != QStringLiteral("web-00"));

        // A model reset makes a view rebuild its rows and lose its place. The spy shows that the
        // reload arrives as single row changes instead.
        const auto *model = qvariant_cast<QAbstractItemModel *>(list->property("model"));
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        // Recorded on each change signal rather than polled, since a short loading state could
        // come and go between two polls.
        bool everLoading = false;
        QObject::connect(app.provider(), &AppProvider::changed, app.provider(),
                         [&] { everLoading = everLoading || app.provider()->isLoading(); });

        // The next listings: web-01 gone, the selected web-03 failed, web-40 new.
        FakeKubectl next;
        // Built from the first list: one pod leaves and one joins, 40 - 1 + 1, so the count is 40
        // before and after. The commands now reach `next`, as the calls counted on it show.
        QStringList after = names;
        after.removeOne(QStringLiteral("web-01"));
        after.append(QStringLiteral("web-40"));
        script(next, after, 0, QStringLiteral("web-03"));
        switchOn(app, 5, 10);
        // The count cannot tell whether a reload has landed, so this waits for a second listing.
        // Reloads do not overlap, so by then the first one has ended.
        QTRY_VERIFY(podCalls(next) >= 2);
        QTRY_COMPARE(app.provider()->podCount(), 40);

        QVERIFY(!everLoading);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(app.item(QStringLiteral("homeBody"))->property("bodyState").toString(),
                 QStringLiteral("panes"));
        QCOMPARE(app.homeState()->property("selectedPodName").toString(), QStringLiteral("web-03"));
        QCOMPARE(app.item(QStringLiteral("podFilterInput"))->property("text").toString(),
                 QStringLiteral("web"));
        // With web-01 gone, later rows move up by one place. An unchanged contentY would now show
        // the following pod at the top, so comparing names shows that the view was adjusted.
        QCOMPARE(topPod(app), top);
        // Index 2, not 3: without web-01 the list starts web-00, web-02, web-03.
        QCOMPARE(app.provider()->pods().at(2).status, QStringLiteral("Failed"));
        QCOMPARE(app.provider()->pods().at(2).name, QStringLiteral("web-03"));
        // The details show the selected pod's new record; its logs are not fetched again.
        QCOMPARE(app.homeState()->property("selectedPod").value<Pod>().status,
                 QStringLiteral("Failed"));
        QTRY_COMPARE(app.visibleItem(QStringLiteral("factStatus"))->property("value").toString(),
                     QStringLiteral("Failed"));
        const QList<QStringList> nextCalls = next.calls();
        QVERIFY(std::none_of(nextCalls.cbegin(), nextCalls.cend(), [](const QStringList &call) {
            return call.contains(QStringLiteral("logs"));
        }));

        // A failing reload: a banner, the list and the body as they were.
        switchOn(app, 0, 10);
        {
            FakeKubectl failing;
            failing.respond({QStringLiteral("pods")}, {}, "error: connection refused\n", 1);
            switchOn(app, 5, 10);
            QQuickItem *banner = nullptr;
            QTRY_VERIFY((banner = app.visibleItem(QStringLiteral("quietErrorBanner"))));
            QVERIFY(app.item(QStringLiteral("quietErrorText"))
                        ->property("text")
                        .toString()
                        .contains(QStringLiteral("connection refused")));
            // A quiet failure is not stored as the provider's error, which would replace the panes
            // with the error view.
            QVERIFY(app.provider()->error() == std::nullopt);
            QCOMPARE(app.provider()->podCount(), 40);
            QCOMPARE(app.item(QStringLiteral("homeBody"))->property("bodyState").toString(),
                     QStringLiteral("panes"));
            app.screenshot(QStringLiteral("auto-refresh-error"));
            // Switched off before `failing` goes out of scope, so that no tick falls into the
            // change from one fake to the other.
            switchOn(app, 0, 10);
        }
        // The next success takes the banner away.
        switchOn(app, 5, 10);
        QTRY_VERIFY(!app.visibleItem(QStringLiteral("quietErrorBanner")));
        switchOn(app, 0, 10);
    }

    // A reload slower than the interval: ticks meanwhile are skipped, so each listing has
    // ended before the next starts.
    void neverTwoAtOnce() {
        FakeKubectl kubectl;
        // A listing takes 400 ms and a tick comes every 50 ms, so about eight ticks pass during
        // one listing.
        script(kubectl, numbered(3), 400);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        // Makes index 0 of pidOf() below the first call made after this point, not one from the
        // start of the app.
        kubectl.clearCalls();
        QSignalSpy ticked(ticks(app), &QTimer::timeout);
        switchOn(app, 5, 10);
        // With seen = 1 this waits for the second listing and checks that process 0 has ended; the
        // last round, seen = 3, waits for the fourth and checks process 2.
        for (int seen = 1; seen <= 3; ++seen) {
            QTRY_VERIFY_WITH_TIMEOUT(podCalls(kubectl) >= seen + 1, 10000);
            QVERIFY2(!processAlive(kubectl.pidOf(seen - 1)),
                     "a reload started while the previous one ran");
        }
        // Proves that ticks were really skipped. Without it a timer that merely ran slowly would
        // pass the loop too.
        QVERIFY(ticked.count() > podCalls(kubectl));
        switchOn(app, 0, 10);
    }

    void pausesWhileADialogIsOpen() {
        FakeKubectl kubectl;
        script(kubectl, numbered(3));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        QObject *dialogs = app.object(QStringLiteral("homeDialogs"));
        QMetaObject::invokeMethod(dialogs, "openCustomCommand");
        QTRY_VERIFY(autoRefresh(app)->property("paused").toBool());

        // Cleared once the pause is in force, so a call counted later can only come from a tick
        // that was not held back.
        kubectl.clearCalls();
        QSignalSpy ticked(ticks(app), &QTimer::timeout);
        switchOn(app, 5, 4);
        // The timer keeps ticking during the pause; five ticks without a listing show that the
        // ticks are ignored, not absent.
        QTRY_VERIFY(ticked.count() >= 5);
        QCOMPARE(podCalls(kubectl), 0);

        QTest::keyClick(app.window(), Qt::Key_Escape);
        QTRY_VERIFY(!autoRefresh(app)->property("paused").toBool());
        // The refresh picks up again by itself once the dialog is closed; the interval was not set
        // a second time.
        QTRY_VERIFY(podCalls(kubectl) >= 1);
        switchOn(app, 0, 4);
    }

    void aClusterChangeSwitchesItOff() {
        FakeKubectl kubectl;
        script(kubectl, numbered(3));
        AppHarness app(clusterYaml({QStringLiteral("alpha"), QStringLiteral("beta")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        switchOn(app, 5, 10);
        // The calls were not cleared, so the listing made at the start counts as one and the
        // second shows the refresh at work before the cluster changes.
        QTRY_VERIFY(podCalls(kubectl) >= 2);

        // Called by name at run time, so the argument types must match the method's signature. A
        // call that finds no method shows up as a timeout in the wait below.
        QMetaObject::invokeMethod(app.homeState()->property("dialogFlows").value<QObject *>(),
                                  "selectCluster", Q_ARG(QString, QStringLiteral("beta")),
                                  Q_ARG(QString, QStringLiteral("/tmp/beta.kubeconfig")));
        QTRY_COMPARE(app.item(QStringLiteral("clusterSelectorText"))->property("text").toString(),
                     QStringLiteral("beta"));
        // Compared without waiting: once the selector shows the new cluster, the refresh must
        // already be off.
        QCOMPARE(autoRefresh(app)->property("intervalSeconds").toInt(), 0);
        QVERIFY(!ticks(app)->isActive());
        QCOMPARE(app.item(QStringLiteral("autoRefreshLabel"))->property("text").toString(),
                 QStringLiteral("off"));
    }
};

// Supplies main(). Because the Q_OBJECT class is defined in this .cpp, its generated .moc has to
// be included after it.
QTEST_MAIN(TstAutoRefresh)
#include "tst_auto_refresh.moc"
