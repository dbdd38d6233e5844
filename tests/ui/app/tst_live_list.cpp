// The lists kept live in the window, against the fake kubectl: the top bar's Live/Off control,
// a watch's changes applied without the loading view while the selection, the filter and the
// row at the top of the view stay, and a selected pod that is deleted.
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include "models/kubernetes_resource.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using quillmar::test::podPageJson;
using quillmar::test::watchLine;

namespace {
// Sends one key click per character to the window, so the item meant to receive the text must
// already have active focus. toLatin1() gives 0 for a character outside Latin-1, which limits the
// text to that set.
void typeText(AppHarness &app, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(app.window(), c.toLatin1());
}

// Numbers are padded to two digits, so alphabetical and numeric order agree up to 100 names:
// numbered(3) gives web-00, web-01, web-02. From web-100 on the two orders would part, and the
// tests below look pods up by position.
QStringList numbered(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("web-%1").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// The namespace has to stay the one in the path that scriptWatch answers.
QByteArray webPod(const QString &name, const QString &phase = QStringLiteral("Running")) {
    return podJson(name, QStringLiteral("default"), phase);
}

// Namespaces and a page of pods with the versions a watch goes on from.
void scriptListings(FakeKubectl &kubectl, const QStringList &podNames) {
    kubectl.respond({QStringLiteral("namespaces")},
                    R"({"metadata":{"resourceVersion":"3"},"items":[)"
                    R"({"metadata":{"name":"default"},"status":{"phase":"Active"}}]})");
    QList<QByteArray> items;
    for (const QString &name : podNames)
        items.append(webPod(name));
    kubectl.respond({QStringLiteral("pods")}, podPageJson(items));
}

// The pods' watch sends `events` and stays open.
void scriptWatch(FakeKubectl &kubectl, const QByteArray &events) {
    // Events arrive in the order they are joined in `events`, so the version on the last one marks
    // the point where all of them have been applied.
    kubectl.respondStreaming({QStringLiteral("/api/v1/namespaces/default/pods?watch=1*")}, events,
                             "", -1, 1000);
}

// A click on the top bar's control goes from Live to Off and back.
void chooseLive(AppHarness &app, bool live) {
    // The control only toggles, so a call asking for the state already in force would switch to
    // the opposite one; this check catches that. A failed check here leaves this helper, not the
    // test that called it.
    QCOMPARE(app.provider()->live(), !live);
    app.click(app.item(QStringLiteral("liveControl")));
    QTRY_COMPARE(app.provider()->live(), live);
}
} // namespace

class TstLiveList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theControlChoosesLiveOrOff() {
        FakeKubectl kubectl;
        scriptListings(kubectl, numbered(2));
        AppHarnessOptions options;
        // Without this option the harness starts with live off, which the other tests rely on when
        // they call chooseLive(app, true) first.
        options.live = true;
        AppHarness app(clusterYaml({QStringLiteral("alpha")}), options);
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        QCOMPARE(app.item(QStringLiteral("liveLabel"))->property("text").toString(),
                 QStringLiteral("live"));

        // The tooltip says what a click does.
        QObject *tip = app.object(QStringLiteral("liveToolTip"));
        // The text is read from the object itself, without hovering. The same pointer is read
        // again after the click, so the wording has to follow the state in place.
        QVERIFY(tip);
        QVERIFY(tip->property("text").toString().startsWith(QStringLiteral("Lists: live")));
        QVERIFY(tip->property("text").toString().endsWith(QStringLiteral("Click to switch off.")));
        chooseLive(app, false);
        QCOMPARE(app.item(QStringLiteral("liveLabel"))->property("text").toString(),
                 QStringLiteral("off"));
        QVERIFY(tip->property("text").toString().startsWith(QStringLiteral("Lists: off")));
        QVERIFY(!app.provider()->podWatch().isWatching());
    }

    void changesKeepWhatTheUserSees() {
        FakeKubectl kubectl;
        // web-00 to web-39: enough rows to scroll, and web-40 is free to arrive later as a new
        // pod.
        const QStringList names = numbered(40);
        scriptListings(kubectl, names);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        // Filter, select, scroll.
        app.item(QStringLiteral("podFilterInput"))->forceActiveFocus();
        // Every name begins with this text, so web-03 can still be clicked and the later check is
        // about the filter's text surviving the changes.
        typeText(app, QStringLiteral("web"));
        QTRY_COMPARE(app.item(QStringLiteral("podFilterInput"))->property("text").toString(),
                     QStringLiteral("web"));
        app.click(app.item(QStringLiteral("podRow_web-03")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("web-03"));
        QVERIFY(app.settle());
        auto *list = app.item(QStringLiteral("podList"));
        list->setProperty("contentY", 700);
        QTRY_VERIFY(!app.topRowName(QStringLiteral("podList")).isEmpty());
        const QString top = app.topRowName(QStringLiteral("podList"));
        // The view must start below web-01. Its removal then takes a row away above the visible
        // part, and the top row stays the same only if the scroll position is adjusted; with
        // web-00 on top the later comparison would prove little.
        QVERIFY(top != QStringLiteral("web-00"));

        // The phase bar: all running so far.
        const QPointer<QQuickItem> running = app.item(QStringLiteral("statusSegment_Running"));
        // QPointer turns null when its item is destroyed, so the checks after the update can tell
        // a segment that was resized from one that was rebuilt. The failed segment exists from the
        // start, hidden while its count is zero.
        const QPointer<QQuickItem> failed = app.item(QStringLiteral("statusSegment_Failed"));
        QVERIFY(running && failed && !failed->isVisible());

        const auto *model = qvariant_cast<QAbstractItemModel *>(list->property("model"));
        // A reset would make the view rebuild its rows, so changes must reach the model as single
        // inserts, removals and updates. The spy has to be in place before live goes on.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        // Collected on every change signal, because a loading view that came and went would not
        // show in the state at the end.
        bool everLoading = false;
        QObject::connect(app.provider(), &AppProvider::changed, app.provider(),
                         [&] { everLoading = everLoading || app.provider()->isLoading(); });

        // Live: web-01 goes, the selected web-03 fails, web-40 comes.
        FakeKubectl next;
        scriptWatch(next, watchLine("DELETED", webPod(QStringLiteral("web-01")), "8") +
                              watchLine("MODIFIED",
                                        webPod(QStringLiteral("web-03"), QStringLiteral("Failed")),
                                        "9") +
                              watchLine("ADDED", webPod(QStringLiteral("web-40")), "10"));
        // The listing still holds the original forty pods, so any difference seen afterwards comes
        // from the watch.
        scriptListings(next, names);
        chooseLive(app, true);
        // Version 10 belongs to the last of the three events. Waiting for it lets the checks that
        // follow compare at once.
        QTRY_COMPARE(app.provider()->podWatch().resourceVersion(), QStringLiteral("10"));
        // 40 - 1 deleted + 1 added is 40 again, so the count alone proves little; the positions
        // checked further down show which pods are there.
        QCOMPARE(app.provider()->podCount(), 40);

        QVERIFY(!everLoading);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(app.item(QStringLiteral("homeBody"))->property("bodyState").toString(),
                 QStringLiteral("panes"));
        QCOMPARE(app.homeState()->property("selectedPodName").toString(), QStringLiteral("web-03"));
        QCOMPARE(app.item(QStringLiteral("podFilterInput"))->property("text").toString(),
                 QStringLiteral("web"));
        QCOMPARE(app.topRowName(QStringLiteral("podList")), top);
        // With web-01 gone the order is web-00, web-02, web-03, which puts the changed pod at
        // index 2, still in its sorted place.
        QCOMPARE(app.provider()->pods().at(2).name, QStringLiteral("web-03"));
        QCOMPARE(app.provider()->pods().last().name, QStringLiteral("web-40"));
        // Its segments are the same items, sized by the new counts: 39 running, 1 failed.
        QTRY_VERIFY(failed && failed->isVisible());
        QVERIFY(running && app.item(QStringLiteral("statusSegment_Running")) == running);
        QCOMPARE(app.item(QStringLiteral("statusSegment_Failed")), failed.data());
        // 40 running, less the deleted web-01 and the failed web-03, plus web-40, makes 39 against
        // 1. Widths are proportional to the counts, with less than a pixel allowed for rounding.
        QVERIFY(qAbs(running->width() - 39 * failed->width()) < 1);
        // The details show the selected pod's new record; its logs are not fetched again.
        QTRY_COMPARE(app.visibleItem(QStringLiteral("factStatus"))->property("value").toString(),
                     QStringLiteral("Failed"));
        QVERIFY(!app.visibleItem(QStringLiteral("podGoneNotice")));
        const QList<QStringList> nextCalls = next.calls();
        // Only calls made to the second fake are looked at; the fetch caused by selecting the pod
        // came earlier.
        QVERIFY(std::none_of(nextCalls.cbegin(), nextCalls.cend(), [](const QStringList &call) {
            return call.contains(QStringLiteral("logs"));
        }));
        app.screenshot(QStringLiteral("live-list"));
        // Ends the watch while the fake that serves it still exists: `next` is declared after
        // `app` and so is destroyed before it.
        chooseLive(app, false);
    }

    // The selected pod deleted while shown: the panel says so, its record and logs stay.
    void aDeletedSelectedPodIsSaidGone() {
        FakeKubectl kubectl;
        scriptListings(kubectl, numbered(3));
        // The logs are scripted only on this first fake and are waited for before live goes on, so
        // the text compared after the deletion is the one fetched here.
        kubectl.respond({QStringLiteral("logs")}, "line one\nline two\n");
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        app.click(app.item(QStringLiteral("podRow_web-01")));
        QTRY_COMPARE(app.homeState()->property("logs").toString(),
                     QStringLiteral("line one\nline two\n"));

        FakeKubectl next;
        scriptWatch(next, watchLine("DELETED", webPod(QStringLiteral("web-01")), "8"));
        scriptListings(next, numbered(3));
        chooseLive(app, true);
        QQuickItem *notice = nullptr;
        // The lookup is repeated until the notice is visible, and the assignment keeps the item
        // found by the last try.
        QTRY_VERIFY((notice = app.visibleItem(QStringLiteral("podGoneNotice"))));
        // The list has dropped the pod, 3 - 1 = 2, while the selection below still names it: the
        // panel's content must not depend on the pod being in the list.
        QCOMPARE(app.provider()->podCount(), 2);
        QCOMPARE(app.homeState()->property("selectedPodName").toString(), QStringLiteral("web-01"));
        QCOMPARE(app.homeState()->property("logs").toString(),
                 QStringLiteral("line one\nline two\n"));
        QVERIFY(app.visibleItem(QStringLiteral("factStatus")));
        app.screenshot(QStringLiteral("live-pod-gone"));
        chooseLive(app, false);
    }
};

QTEST_MAIN(TstLiveList)
#include "tst_live_list.moc"
