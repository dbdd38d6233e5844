// The home screen against the fake kubectl: body states and their order, header texts, the
// namespace and pod lists, copying, refresh and Retry.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "platform/clipboard.h"
#include "task_runner.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using quillmar::test::runTask;

namespace {
// The list is out of order on purpose, with app-b before app-a and system names in between, so
// rows that come out sorted owe it to the app and not to the input.
const QStringList kNamespaces{QStringLiteral("default"),     QStringLiteral("kube-system"),
                              QStringLiteral("kube-public"), QStringLiteral("kube-node-lease"),
                              QStringLiteral("app-b"),       QStringLiteral("app-a")};

// Looks the item up on each call, so the answer is the state at that moment. The home page must
// already be up, because the item is used straight away.
QString bodyState(AppHarness &app) {
    return app.item(QStringLiteral("homeBody"))->property("bodyState").toString();
}
// An item without a text property gives an invalid QVariant and so an empty string, which makes a
// comparison fail with a readable message. The named item itself has to exist.
QString text(AppHarness &app, const QString &name) {
    return app.item(name)->property("text").toString();
}

// Counts calls, not occurrences: a call that holds the word twice adds one. The word must equal a
// whole argument, so "pods" does not match an argument such as "pods/web-1".
int countCalls(const FakeKubectl &kubectl, const QString &word) {
    int n = 0;
    for (const QStringList &call : kubectl.callWords())
        n += call.contains(word) ? 1 : 0;
    return n;
}

// Child of `row` with that objectName.
QQuickItem *part(QQuickItem *row, const QString &name) {
    // The search goes through all levels below the row, so a part is found however deeply the row
    // nests it. Rows repeat the same part names, which is why it starts at the row and not at the
    // window.
    const auto children = row->findChildren<QQuickItem *>(name);
    // constFirst() must not be called on an empty list, so a missing part comes back as null for
    // the caller to check.
    return children.isEmpty() ? nullptr : children.constFirst();
}
} // namespace

// QTest runs each private slot as a test of its own. A slot builds its own fake and its own app,
// so no members carry over from one to the next. The fake is declared before the app in each, so
// it is destroyed after it and outlives whatever the app still does while closing.
class TstHomeScreen : public QObject {
    Q_OBJECT

    // Home screen on cluster alpha with the standard namespaces and the given pods.
    static void script(FakeKubectl &kubectl, const QByteArray &pods) {
        // The answers are tied to words of the command line. The pods answer here does not depend
        // on the namespace asked for, so a pod written as belonging to "default" is also listed
        // after switching to app-a, and the count in the header stays the same.
        kubectl.respond({QStringLiteral("namespaces")}, namespacesJson(kNamespaces));
        kubectl.respond({QStringLiteral("pods")}, pods);
    }

private Q_SLOTS:
    void panesHeadersAndNamespaceOrder() {
        FakeKubectl kubectl;
        script(kubectl, podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default")),
                                  podJson(QStringLiteral("web-2"), QStringLiteral("default"))}));
        // The fake has to know its answers before this line, because the app starts its first
        // listing by itself once it is created.
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        // The page changes while the event loop runs, so it is polled. It can be "home" while the
        // first listing is still running, hence the settle() before the panes are read.
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        QCOMPARE(bodyState(app), QStringLiteral("panes"));
        QCOMPARE(text(app, QStringLiteral("clusterSelectorText")), QStringLiteral("alpha"));
        // The header counts what the cluster has, hidden system namespaces included: 6 here,
        // against the 3 rows checked below.
        QCOMPARE(text(app, QStringLiteral("namespacesHeaderText")),
                 QStringLiteral("Namespaces (6)"));
        QCOMPARE(text(app, QStringLiteral("podsHeaderText")),
                 QStringLiteral("Pods (2) in default"));
        QCOMPARE(text(app, QStringLiteral("detailsHeaderText")), QStringLiteral("Details & Logs"));
        QVERIFY(app.visibleItem(QStringLiteral("floatingRefreshButton")));

        // Rows: default, app-a, app-b; system namespaces hidden; default marked.
        auto *list = app.item(QStringLiteral("namespaceList"));
        // Six names less the three that begin with "kube-" leave three rows.
        QCOMPARE(list->property("count").toInt(), 3);
        QVERIFY(app.item(QStringLiteral("namespaceRow_default")));
        QVERIFY(!app.item(QStringLiteral("namespaceRow_kube-system")));
        // Order is checked by where the rows are drawn, so it holds for what the user sees and not
        // just for the model.
        QVERIFY(app.item(QStringLiteral("namespaceRow_default"))->y() <
                app.item(QStringLiteral("namespaceRow_app-a"))->y());
        QVERIFY(app.item(QStringLiteral("namespaceRow_app-a"))->y() <
                app.item(QStringLiteral("namespaceRow_app-b"))->y());
        QVERIFY(app.item(QStringLiteral("namespaceRow_default"))->property("isSelected").toBool());
        QVERIFY(!app.item(QStringLiteral("namespaceRow_app-a"))->property("isSelected").toBool());
        // Panes 1 : 1 : 3.
        const qreal unit = app.item(QStringLiteral("namespaceList"))->width();
        // The widths are whole shares of one row, so a small rounding difference is allowed. With
        // a unit of 200 the pod list may be between 198.5 and 201.5 wide, and the details between
        // 597 and 603.
        QVERIFY(qAbs(app.item(QStringLiteral("podList"))->width() - unit) < 1.5);
        QVERIFY(qAbs(app.item(QStringLiteral("detailsHeader"))->width() - 3 * unit) < 3);
        app.screenshot(QStringLiteral("home-screen"));
    }

    // Choosing "default" means no namespace; another row is passed by name. Each choice clears
    // the selected pod.
    void choosingNamespaces() {
        FakeKubectl kubectl;
        script(kubectl, podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default"))}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        app.click(app.item(QStringLiteral("podRow_web-1")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("web-1"));
        // The chosen pod sets off calls of its own. They have to end before the calls are cleared,
        // or they would be mixed with those of the namespace change.
        QVERIFY(app.settle());

        kubectl.clearCalls();
        app.click(app.item(QStringLiteral("namespaceRow_app-a")));
        // Checked without waiting: the selection goes with the click itself, not when the new
        // listing arrives, so details of a pod from the old namespace do not linger during the
        // load.
        QVERIFY(app.homeState()->property("selectedPodName").isNull());
        QVERIFY(app.settle());
        QCOMPARE(app.provider()->currentNamespace(),
                 std::optional<QString>(QStringLiteral("app-a")));
        // The fake answers with the same single pod for app-a, so only the name in the header
        // changes.
        QCOMPARE(text(app, QStringLiteral("podsHeaderText")), QStringLiteral("Pods (1) in app-a"));
        {
            // In a narrow band the namespace is cut, the count stays.
            QQuickItem *header = app.item(QStringLiteral("podsHeader"));
            // The width is kept so that the normal layout can be put back before the following
            // checks and clicks.
            const qreal width = header->width();
            header->setWidth(130);
            // The text is cut only once the new width has been laid out, so this is polled. The
            // lead is checked after it, when the narrow layout is known to be in force.
            QTRY_VERIFY(app.item(QStringLiteral("podsHeaderDetail"))->property("truncated").toBool());
            QVERIFY(!app.item(QStringLiteral("podsHeaderLead"))->property("truncated").toBool());
            QCOMPARE(text(app, QStringLiteral("podsHeaderLead")), QStringLiteral("Pods (1)"));
            header->setWidth(width);
        }
        QVERIFY(app.item(QStringLiteral("namespaceRow_app-a"))->property("isSelected").toBool());
        QVERIFY(!kubectl.calls().isEmpty());
        // The new namespace was listed (its usage may be asked for after the listing).
        const QList<QStringList> words = kubectl.callWords();
        // Both words have to be in one and the same call. Looking for each on its own would also
        // accept a pods call for another namespace next to an unrelated mention of app-a.
        QVERIFY(std::any_of(words.cbegin(), words.cend(), [](const QStringList &call) {
            return call.contains(QStringLiteral("pods")) && call.contains(QStringLiteral("app-a"));
        }));

        app.click(app.item(QStringLiteral("namespaceRow_default")));
        QVERIFY(app.settle());
        // The default row stores no namespace at all, not the text "default". The header and the
        // row mark must therefore work from an empty value as well.
        QCOMPARE(app.provider()->currentNamespace(), std::nullopt);
        // The fake kubectl's context names no namespace: kubectl lists "default".
        QTRY_COMPARE(text(app, QStringLiteral("podsHeaderText")),
                     QStringLiteral("Pods (1) in default"));
        QVERIFY(app.item(QStringLiteral("namespaceRow_default"))->property("isSelected").toBool());
        QVERIFY(!app.item(QStringLiteral("namespaceRow_app-a"))->property("isSelected").toBool());
    }

    // Without a namespace of its own, the header names the one kubectl lists: the current
    // context's, read once per cluster, else "default" (also when kubectl cannot say).
    void noNamespaceHeaderNamesKubectlsChoice() {
        // What kubectl prints and its exit code for the context query, with the header that must
        // follow from them.
        struct Case {
            QByteArray out;
            int exitCode;
            QString header;
        };
        // One usable name, then three ways to end at "default": nothing printed, a failed command,
        // and a text that cannot be a namespace name. The last one exits with 0, so only a look at
        // the text itself can turn it down.
        const QList<Case> cases{
            {"team-a", 0, QStringLiteral("Pods (0) in team-a")},
            {"", 0, QStringLiteral("Pods (0) in default")},
            {"", 1, QStringLiteral("Pods (0) in default")},
            {"Bad Name;rm", 0, QStringLiteral("Pods (0) in default")},
        };
        for (const Case &c : cases) {
            // The context's namespace is remembered per cluster, so each case needs a new app and
            // a new fake. With a shared app the first answer, "team-a", would serve for all four.
            FakeKubectl kubectl;
            // These three words single out the query for the current context. Error text is
            // supplied only with a non-zero exit code, so an empty answer that succeeds and one
            // that fails remain separate cases.
            kubectl.respond({QStringLiteral("config"), QStringLiteral("view"),
                             QStringLiteral("--minify")},
                            c.out, c.exitCode ? QByteArray("error") : QByteArray(), c.exitCode);
            script(kubectl, podsJson({}));
            AppHarness app(clusterYaml({QStringLiteral("alpha")}));
            QTRY_COMPARE(app.page(), QStringLiteral("home"));
            QVERIFY(app.settle());
            QVERIFY(app.visibleItem(QStringLiteral("noPodsText")));
            QCOMPARE(text(app, QStringLiteral("noPodsText")), QStringLiteral("No pods found"));
            // The app starts with "default" set as an explicit namespace, so it has to be cleared
            // first for kubectl's own choice to matter.
            runTask(app.provider()->setNamespace(std::nullopt));
            QVERIFY(app.settle());
            QTRY_COMPARE(text(app, QStringLiteral("podsHeaderText")), c.header);
            // Read once: choosing the row again asks kubectl nothing more about it.
            runTask(app.provider()->setNamespace(QStringLiteral("dev")));
            // Leaving for "dev" and coming back gives the app a second occasion to ask, which is
            // what makes the count below meaningful.
            runTask(app.provider()->setNamespace(std::nullopt));
            QVERIFY(app.settle());
            // The calls are not cleared in this test, so the count covers the app's whole run.
            // Exactly 1 also rules out 0, a header that was right without asking.
            qsizetype reads = 0;
            for (const QStringList &call : kubectl.calls())
                reads += call.contains(QStringLiteral("--minify")) ? 1 : 0;
            QCOMPARE(reads, 1);
        }
    }

    void rowColours() {
        FakeKubectl kubectl;
        // The three numbers at the end of each pod are ready containers, all containers and
        // restarts: 1, 2, 5 is shown as "Ready: 1/2" and "Restarts: 5".
        script(kubectl, podsJson({
                            podJson(QStringLiteral("p-01"), QStringLiteral("default"),
                                    QStringLiteral("Running"), 0, 1, 0),
                            podJson(QStringLiteral("p-00"), QStringLiteral("default"),
                                    QStringLiteral("Pending"), 0, 0, 0),
                            podJson(QStringLiteral("p-11"), QStringLiteral("default"),
                                    QStringLiteral("Running"), 1, 1, 1),
                            podJson(QStringLiteral("p-12"), QStringLiteral("default"),
                                    QStringLiteral("Failed"), 1, 2, 5),
                            podJson(QStringLiteral("p-1010"), QStringLiteral("default"),
                                    QStringLiteral("Succeeded"), 10, 10, 0),
                        }));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        struct Case {
            QString pod, ready, readyColour, restartsColour, statusColour;
        };
        // The ready text is red only when no container is ready, so 0/1 and 0/0 are red while 1/2
        // is already green. Restarts turn amber from the first one. The status colour follows the
        // status alone: p-01 is Running and keeps the green status colour although nothing in it
        // is ready.
        const QList<Case> cases{
            {QStringLiteral("p-01"), QStringLiteral("Ready: 0/1"), QStringLiteral("#F85149"),
             QStringLiteral("#B1BAC4"), QStringLiteral("#3FB950")},
            {QStringLiteral("p-00"), QStringLiteral("Ready: 0/0"), QStringLiteral("#F85149"),
             QStringLiteral("#B1BAC4"), QStringLiteral("#D29922")},
            {QStringLiteral("p-11"), QStringLiteral("Ready: 1/1"), QStringLiteral("#3FB950"),
             QStringLiteral("#D29922"), QStringLiteral("#3FB950")},
            {QStringLiteral("p-12"), QStringLiteral("Ready: 1/2"), QStringLiteral("#3FB950"),
             QStringLiteral("#D29922"), QStringLiteral("#F85149")},
            {QStringLiteral("p-1010"), QStringLiteral("Ready: 10/10"), QStringLiteral("#3FB950"),
             QStringLiteral("#B1BAC4"), QStringLiteral("#56D4DD")},
        };
        for (const Case &c : cases) {
            QQuickItem *row = app.item(QStringLiteral("podRow_") + c.pod);
            // A failure inside the loop would not say which case it belongs to, so the pod name
            // goes with it.
            QVERIFY2(row, qPrintable(c.pod));
            QCOMPARE(part(row, QStringLiteral("readyText"))->property("text").toString(), c.ready);
            // Compared as QColor values, so neither the spelling of the hex text nor its letter
            // case matters.
            QCOMPARE(part(row, QStringLiteral("readyText"))->property("color").value<QColor>(),
                     QColor(c.readyColour));
            QCOMPARE(part(row, QStringLiteral("restartsText"))->property("color").value<QColor>(),
                     QColor(c.restartsColour));
            // The icon and the badge text must agree, since both show the same status.
            QCOMPARE(part(row, QStringLiteral("podIcon"))->property("color").value<QColor>(),
                     QColor(c.statusColour));
            QCOMPARE(
                part(row, QStringLiteral("statusBadgeText"))->property("color").value<QColor>(),
                QColor(c.statusColour));
        }
        // This pod has a status and a restart count that differ from the usual values, so a fixed
        // text could not pass. The badge shows the status in capitals: "Failed" becomes "FAILED".
        QQuickItem *row = app.item(QStringLiteral("podRow_p-12"));
        QCOMPARE(part(row, QStringLiteral("statusBadgeText"))->property("text").toString(),
                 QStringLiteral("FAILED"));
        QCOMPARE(part(row, QStringLiteral("restartsText"))->property("text").toString(),
                 QStringLiteral("Restarts: 5"));
        // Only the two ends of the line are compared; the age between them is left open.
        QVERIFY(part(row, QStringLiteral("ageText"))
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral(" | Namespace: default")));
        QVERIFY(part(row, QStringLiteral("ageText"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Age: ")));
        app.screenshot(QStringLiteral("pod-rows"));
    }

    // Same-named pods in two namespaces are both marked; choosing one starts its log fetch.
    void selectingAPod() {
        FakeKubectl kubectl;
        script(kubectl, podsJson({podJson(QStringLiteral("api"), QStringLiteral("a")),
                                  podJson(QStringLiteral("api"), QStringLiteral("b")),
                                  podJson(QStringLiteral("db"), QStringLiteral("a"))}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        kubectl.clearCalls();
        app.click(app.item(QStringLiteral("podRow_db")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(), QStringLiteral("db"));
        // Exactly one fetch: a click that started the log twice would be caught here.
        QTRY_VERIFY(countCalls(kubectl, QStringLiteral("logs")) == 1);
        QVERIFY(app.settle());
        QVERIFY(app.item(QStringLiteral("podRow_db"))->property("isSelected").toBool());
        // Chosen by index, because both "api" rows carry the same object name and cannot be told
        // apart by it. Index 1 is the second of them.
        QMetaObject::invokeMethod(app.homeState(), "selectPod", Q_ARG(int, 1));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("api"));
        QVERIFY(app.settle());
        // The selection is held as a pod name without its namespace, so both rows with that name
        // match it. The row that was chosen before must lose its mark.
        const QList<QQuickItem *> rows = app.items(QStringLiteral("podRow_api"));
        QCOMPARE(rows.size(), 2);
        for (QQuickItem *row : rows)
            QVERIFY(row->property("isSelected").toBool());
        QVERIFY(!app.item(QStringLiteral("podRow_db"))->property("isSelected").toBool());
    }

    // A menu is as wide as its widest item needs in the application's font: no choice is cut.
    void menuChoicesShowWhole() {
        FakeKubectl kubectl;
        script(kubectl, podsJson({podJson(QStringLiteral("db"), QStringLiteral("a"))}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        // The range button belongs to the log of a chosen pod, so a pod has to be selected before
        // the menu can be opened.
        app.click(app.item(QStringLiteral("podRow_db")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(), QStringLiteral("db"));
        QVERIFY(app.settle());
        app.click(app.visibleItem(QStringLiteral("logRangeButton")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("range_tail")));
        QVERIFY(app.settle());
        for (const char *name :
             {"range_tail", "range_5m", "range_1h", "range_24h", "range_since", "range_whole"}) {
            QQuickItem *choice = app.visibleItem(QString::fromLatin1(name));
            QVERIFY2(choice, name);
            // The label is the item's contentItem. It must exist and hold text before the next
            // check counts for anything, since an empty text is never truncated.
            const auto *label = choice->property("contentItem").value<QQuickItem *>();
            QVERIFY2(label && !label->property("text").toString().isEmpty(), name);
            QVERIFY2(!label->property("truncated").toBool(), name);
        }
    }

    void copyButtonAndCopiedReset() {
        FakeKubectl kubectl;
        script(kubectl, podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default"))}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        QQuickItem *row = app.item(QStringLiteral("podRow_web-1"));
        QQuickItem *copy = part(row, QStringLiteral("copyButton"));
        // Hidden until the pointer is over the row. Existence is tested first, as part() may
        // return null.
        QVERIFY(copy && !copy->isVisible());
        app.hover(row);
        QTRY_VERIFY(copy->isVisible());
        QCOMPARE(copy->property("idleText").toString(), QStringLiteral("Copy pod name"));
        // At the row's end, not after a short name where a click meant for the row lands.
        const qreal copyRight = copy->mapToItem(row, QPointF(copy->width(), 0)).x();
        // The button's right edge, in the row's own coordinates, must lie within 60 of the row's
        // end: in a row 300 wide it has to be beyond 240.
        QVERIFY2(copyRight > row->width() - 60, qPrintable(QString::number(copyRight)));
        // A known other text goes in first, so that the later comparison can only succeed if the
        // click itself wrote to the clipboard.
        Clipboard::setText(QStringLiteral("before"));
        QCOMPARE(copy->property("copiedInterval").toInt(), 1000);
        // A second click while "Copied!" shows does not prolong the first one's: the first click
        // resets after 2 s, the second would only after a minute, so "Copied!" going away within
        // the wait is the first click's reset. (Both clicks come well inside the 2 s.)
        copy->setProperty("copiedInterval", 2000);
        app.click(copy);
        QCOMPARE(Clipboard::text(), QStringLiteral("web-1"));
        QVERIFY(row->property("isCopied").toBool());
        // The copy is confirmed where the pointer is.
        QObject *tip = copy->findChild<QObject *>(QStringLiteral("copyButtonToolTip"));
        QVERIFY(tip);
        QTRY_VERIFY(tip->property("opened").toBool());
        QCOMPARE(tip->property("text").toString(), QStringLiteral("Copied!"));
        // Changed only after the first click, so that the two clicks have clearly different times.
        copy->setProperty("copiedInterval", 60000);
        app.click(copy);
        QVERIFY(row->property("isCopied").toBool());
        // The limit of 20 s lies between the two intervals. A reset after 2 s passes with room for
        // a slow machine, while one put off to 60 s by the second click would run past it and
        // fail.
        QTRY_VERIFY_WITH_TIMEOUT(!row->property("isCopied").toBool(), 20000);
        // Leaving the row hides the button at once.
        app.hoverAway();
        QTRY_VERIFY(!copy->isVisible());

        QQuickItem *nsRow = app.item(QStringLiteral("namespaceRow_app-a"));
        QQuickItem *nsCopy = part(nsRow, QStringLiteral("copyButton"));
        app.hover(nsRow);
        QTRY_VERIFY(nsCopy->isVisible());
        QCOMPARE(nsCopy->property("idleText").toString(), QStringLiteral("Copy namespace name"));
        // Cleared after the hover and right before the click, so any call recorded from here on
        // comes from copying.
        kubectl.clearCalls();
        app.click(nsCopy);
        QCOMPARE(Clipboard::text(), QStringLiteral("app-a"));
        QVERIFY(nsRow->property("isCopied").toBool());
        // The copy did not choose the namespace: nothing loads, and once the events the click
        // queued have run, kubectl was not asked for anything.
        QVERIFY(!app.provider()->isLoading());
        QVERIFY(app.settle());
        QVERIFY(kubectl.calls().isEmpty());
        // Still the explicit "default" the app started with. Choosing the default row would have
        // made it empty, so this also tells a copy from a click on that row.
        QCOMPARE(app.provider()->currentNamespace(),
                 std::optional<QString>(QStringLiteral("default")));
    }

    // loading > error > no cluster > panes; Retry clears the error and reloads namespaces only.
    void bodyStatesAndRetry() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")}, namespacesJson(kNamespaces));
        // Three answers for pods, told apart by the namespace in the call: "broken" fails, "slow"
        // succeeds after a delay, and the rest get an empty list at once.
        kubectl.respond({QStringLiteral("pods"), QStringLiteral("broken")}, {},
                        "pods are forbidden", 1);
        kubectl.respond({QStringLiteral("pods"), QStringLiteral("slow")}, podsJson({}), {}, 0, 400);
        kubectl.respond({QStringLiteral("pods")}, podsJson({}));
        // Two clusters, so that one is left after alpha is removed at the end of the test.
        AppHarness app(clusterYaml({QStringLiteral("alpha"), QStringLiteral("beta")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        // setNamespace clears what its load recorded; a plain reload keeps it.
        runTask(app.provider()->setNamespace(QStringLiteral("broken")));
        // This second load is needed to have an error to show, as the one made by the namespace
        // change does not leave its error behind.
        runTask(app.provider()->loadPods());
        QVERIFY(app.provider()->error().has_value());
        QCOMPARE(bodyState(app), QStringLiteral("error"));
        // The body shows the provider's error as it is, after a fixed prefix. The next check makes
        // sure that kubectl's own words are part of it.
        QCOMPARE(text(app, QStringLiteral("bodyErrorText")),
                 QStringLiteral("Error: ") + *app.provider()->error());
        QVERIFY(text(app, QStringLiteral("bodyErrorText"))
                    .contains(QStringLiteral("pods are forbidden")));
        QVERIFY(!app.visibleItem(QStringLiteral("bodyPanes")));
        app.screenshot(QStringLiteral("home-error"));

        // A load under way wins over the error.
        app.provider()->setNamespace(QStringLiteral("slow"));
        // The task from setNamespace is not waited for, so the load can be looked at while the
        // slow answer is still due.
        QTRY_VERIFY(app.provider()->isLoading());
        // The old error has to be present still, or "loading" in the next line would say nothing
        // about which of the two goes first.
        QVERIFY(app.provider()->error().has_value());
        QCOMPARE(bodyState(app), QStringLiteral("loading"));
        QVERIFY(app.settle());
        QCOMPARE(bodyState(app), QStringLiteral("panes"));

        runTask(app.provider()->setNamespace(QStringLiteral("broken")));
        runTask(app.provider()->loadPods());
        QCOMPARE(bodyState(app), QStringLiteral("error"));
        kubectl.clearCalls();
        app.click(app.visibleItem(QStringLiteral("retryButton")));
        // The click may already have started the reload, so either the error is gone or a load is
        // running. Both mean that Retry took effect.
        QVERIFY(!app.provider()->error().has_value() || app.provider()->isLoading());
        QVERIFY(app.settle());
        QCOMPARE(countCalls(kubectl, QStringLiteral("namespaces")), 1);
        // The namespace is still "broken", so listing its pods again would bring the error back.
        // As Retry leaves the pods alone, the body can return to the panes.
        QCOMPARE(countCalls(kubectl, QStringLiteral("pods")), 0);
        QCOMPARE(bodyState(app), QStringLiteral("panes"));

        // No cluster selected: hint, no floating button, Refresh does nothing, Retry only clears.
        runTask(app.provider()->removeKubeConfig(QStringLiteral("alpha")));
        QCOMPARE(app.page(), QStringLiteral("home"));
        QCOMPARE(bodyState(app), QStringLiteral("noCluster"));
        QCOMPARE(text(app, QStringLiteral("clusterSelectorText")),
                 QStringLiteral("Select Cluster"));
        QVERIFY(!app.visibleItem(QStringLiteral("floatingRefreshButton")));
        // The button in the header stays enabled without a cluster. The click below must be
        // harmless: no load and no call to kubectl.
        QVERIFY(app.visibleItem(QStringLiteral("refreshButton"))->isEnabled());
        kubectl.clearCalls();
        app.click(app.visibleItem(QStringLiteral("refreshButton")));
        QVERIFY(!app.provider()->isLoading());
        QVERIFY(app.settle());
        QVERIFY(kubectl.calls().isEmpty());
        app.screenshot(QStringLiteral("home-no-cluster"));
    }

    // The spinner shows and turns from the first frame of the home screen, while the first
    // listing runs.
    void spinnerFromTheFirstFrame() {
        FakeKubectl kubectl;
        // The delay keeps the first listing running long enough for all the checks before settle()
        // to see the loading state.
        kubectl.respond({QStringLiteral("namespaces")}, namespacesJson(kNamespaces), {}, 0, 1500);
        kubectl.respond({QStringLiteral("pods")}, podsJson({}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        // Compared once, without polling: the loading state must be there as soon as the page is,
        // with no moment of empty panes before it.
        QCOMPARE(bodyState(app), QStringLiteral("loading"));
        QQuickItem *spinner = part(app.visibleItem(QStringLiteral("bodyLoading")),
                                   QStringLiteral("loadingIndicator"));
        QVERIFY(spinner && spinner->isVisible());
        QVERIFY(spinner->property("running").toBool());
        // Full opacity right away means that the spinner does not fade in.
        QCOMPARE(spinner->opacity(), 1.0);
        // It turns while the first listing runs.
        const qreal start = spinner->rotation();
        QTRY_VERIFY(spinner->rotation() != start);
        // Checked again after the turn, so the movement is known to have happened during the load
        // and not after it.
        QCOMPARE(bodyState(app), QStringLiteral("loading"));
        QVERIFY(app.settle());
    }

    // A refresh shows itself on the refresh icons (one whole turn even when it is quick), and
    // the floating button never covers the last log line.
    void refreshShowsAndTheLastLineStaysClear() {
        FakeKubectl kubectl;
        // Slow enough to be seen under way.
        kubectl.respond({QStringLiteral("namespaces")}, namespacesJson(kNamespaces), {}, 0, 600);
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default"))}));
        QByteArray log;
        for (int i = 0; i < 200; ++i)
            log += "10:00:00 ERROR a line long enough to run under the floating button, number " +
                   QByteArray::number(i) + " of the log, and on and on and on and on and on\n";
        kubectl.respond({QStringLiteral("logs")}, log);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        app.click(app.item(QStringLiteral("podRow_web-1")));
        auto *list = app.item(QStringLiteral("logList"));
        // Each line ends with a newline, and the last one must not add an empty row: 200 lines
        // give 200 rows.
        QTRY_COMPARE(list->property("count").toInt(), 200);
        QVERIFY(app.settle());
        // End, with the keyboard in the log area.
        app.click(list);
        QTest::keyClick(app.window(), Qt::Key_End);
        QQuickItem *last = nullptr;
        // A list view creates only the rows near its visible part, so itemAtIndex gives null for
        // row 199 until the view has reached the end. The call is therefore repeated as part of
        // the polled condition.
        QTRY_VERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last),
                                              Q_ARG(int, 199)) &&
                    last && last->isVisible());
        QVERIFY(app.settle());
        QQuickItem *fab = app.visibleItem(QStringLiteral("floatingRefreshButton"));
        // The button, the line and the list have different parents, so their rectangles can be
        // compared only after mapping them all to the scene.
        const QRectF fabRect = fab->mapRectToScene(QRectF(0, 0, fab->width(), fab->height()));
        const QRectF lastRect = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QVERIFY2(shown.contains(lastRect), "the last line is in view");
        // The line must end above the button, not merely be in view: it is long enough to run
        // beneath the button otherwise.
        QVERIFY2(lastRect.bottom() <= fabRect.top(), "the last line ends above the button");

        QQuickItem *icon = app.item(QStringLiteral("floatingRefreshIcon"));
        // Still, after the first load's turn (a whole one: 0 or 360 degrees); set back to 0, so
        // that a turn shows as a change (an animator writes the angle when its turn ends).
        QTRY_VERIFY(!icon->property("spinning").toBool());
        QTRY_VERIFY(icon->rotation() == 0.0 || icon->rotation() == 360.0);
        icon->setRotation(0.0);
        QTest::keyClick(app.window(), Qt::Key_F5);
        QTRY_VERIFY(icon->property("spinning").toBool());
        QTRY_VERIFY(icon->rotation() > 0.0);
        // The namespaces answer is delayed, so the load lasts long enough for the turning icon to
        // be caught in the lines above.
        QTRY_VERIFY(!app.provider()->isLoading());
        // The flag drops together with the load, while the icon itself may still be on its way to
        // the end of the turn. That is why the angle is polled next.
        QVERIFY(!icon->property("spinning").toBool());
        // It ends its turn and stands still.
        QTRY_VERIFY(icon->rotation() == 0.0 || icon->rotation() == 360.0);
        const qreal end = icon->rotation();
        // A moving icon would have a different angle after this pause, so equal values show that
        // it has stopped and did not just pass 0 or 360.
        QTest::qWait(100);
        QCOMPARE(icon->rotation(), end);
    }

    // A command that does not end: past the threshold the loading view shows its command line
    // and Stop; stopped, it fails like any other command.
    void stopACommand() {
        FakeKubectl kubectl;
        script(kubectl, podsJson({}));
        // Runs far longer than the test, so the command can end only by being stopped.
        kubectl.respond({QStringLiteral("proxy")}, "Starting to serve on 127.0.0.1:8001\n", {}, 0,
                        600000);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        // Lowered only after the first load has settled, so that the Stop button appears for the
        // custom command and not for the app's own listings.
        app.provider()->setSlowCommandThreshold(std::chrono::milliseconds(100));
        QObject *flows = app.homeState()->property("dialogFlows").value<QObject *>();
        QVERIFY(flows);
        // The object is known here only as a QObject, so the signal is named by its text
        // signature. The spy has to be in place before the command starts, or it could miss the
        // result.
        QSignalSpy announced(flows, SIGNAL(commandResultReady(QString, QVariant)));
        kubectl.clearCalls();
        QMetaObject::invokeMethod(flows, "runCustomCommand",
                                  Q_ARG(QString, QStringLiteral("proxy")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("stopCommandButton")));
        QCOMPARE(bodyState(app), QStringLiteral("loading"));
        // The app puts the current namespace before the words the user typed. What comes in front
        // of that is not compared.
        QVERIFY(text(app, QStringLiteral("slowCommandLine"))
                    .endsWith(QStringLiteral(" -n default proxy")));
        app.screenshot(QStringLiteral("home-stop-command"));
        // Index 0 is the proxy command because the calls were cleared just before it started. The
        // process id is read while the command still runs, for the check at the end.
        const qint64 pid = kubectl.pidOf(0);
        QVERIFY(pid > 0);

        app.click(app.visibleItem(QStringLiteral("stopCommandButton")));
        QTRY_COMPARE(announced.count(), 1);
        // The signal's second argument carries the result. It must be an ordinary failure, so that
        // whoever waits for it needs no special case for stopping.
        const CommandResult result = announced.at(0).at(1).value<CommandResult>();
        QCOMPARE(result, CommandResult::failure(QStringLiteral("Stopped by the user")));
        QCOMPARE(bodyState(app), QStringLiteral("error"));
        QCOMPARE(text(app, QStringLiteral("bodyErrorText")),
                 QStringLiteral("Error: Stopped by the user"));
        QVERIFY(!app.visibleItem(QStringLiteral("stopCommandButton")));
#ifdef Q_OS_UNIX
        // Signal 0 sends nothing and only asks whether the process exists. The result -1 means it
        // is gone and has been reaped, since a finished child that nobody waited for would still
        // be found.
        QCOMPARE(::kill(pid_t(pid), 0), -1);
#endif
    }

    // A command's long standard error scrolls inside the body; the text can be selected and
    // Retry stays inside the window.
    void longErrorKeepsRetryInView() {
        FakeKubectl kubectl;
        script(kubectl, podsJson({}));
        QByteArray stderrText;
        for (int i = 0; i < 300; ++i)
            stderrText += "E1216 06:00:00 " + QByteArray::number(i) +
                          " memcache.go:265] couldn't get current server API group list\n";
        // Nothing on standard output, 300 lines on standard error and exit code 1, so the whole
        // error text comes from standard error.
        kubectl.respond({QStringLiteral("version")}, {}, stderrText, 1);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        // Runs the command to its end, so the error state can be compared directly afterwards.
        runTask(app.provider()->executeCustomCommand(QStringLiteral("version")));
        QCOMPARE(bodyState(app), QStringLiteral("error"));

        QQuickItem *retry = app.visibleItem(QStringLiteral("retryButton"));
        QQuickItem *scroll = app.visibleItem(QStringLiteral("bodyErrorScroll"));
        QQuickItem *body = app.item(QStringLiteral("homeBody"));
        QVERIFY(retry && scroll && body);
        // Gives an item's rectangle in scene coordinates, so that containment can be tested
        // between items with different parents.
        const auto inScene = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Once laid out (the column places its children when it is polished).
        QTRY_VERIFY(inScene(body).contains(inScene(retry)) &&
                    inScene(body).contains(inScene(scroll)));
        // Shows that the text really is taller than its area. If it fitted, the checks on Retry
        // would prove nothing about long errors.
        QVERIFY(scroll->property("contentHeight").toReal() > scroll->height());
        QQuickItem *errorText = app.visibleItem(QStringLiteral("bodyErrorText"));
        QVERIFY(errorText->property("selectByMouse").toBool());
        QMetaObject::invokeMethod(errorText, "selectAll");
        // The selection must hold the complete text with its prefix and all 300 lines, so nothing
        // was shortened for display.
        QCOMPARE(errorText->property("selectedText").toString(),
                 QStringLiteral("Error: ") + QString::fromUtf8(stderrText));
        app.screenshot(QStringLiteral("home-long-error"));

        kubectl.clearCalls();
        app.click(retry);
        QVERIFY(app.settle());
        // The button has to work as well as be in view: the click must reach it and start one
        // namespace listing.
        QCOMPARE(countCalls(kubectl, QStringLiteral("namespaces")), 1);
    }

    void refreshStartsBothLoads() {
        FakeKubectl kubectl;
        // Both answers are held back, so neither load can be over before the other has been
        // started.
        kubectl.respond({QStringLiteral("namespaces")}, namespacesJson(kNamespaces), {}, 0, 200);
        kubectl.respond({QStringLiteral("pods")}, podsJson({}), {}, 0, 200);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        // The header button and the floating one have to do the same thing, so both go through the
        // same checks.
        for (const QString &button :
             {QStringLiteral("refreshButton"), QStringLiteral("floatingRefreshButton")}) {
            kubectl.clearCalls();
            app.click(app.visibleItem(button));
            // Both start without waiting for each other (the namespaces' own reload of the pods
            // may follow, and under load the two processes may be seen in either order).
            QTRY_VERIFY(countCalls(kubectl, QStringLiteral("namespaces")) == 1 &&
                        countCalls(kubectl, QStringLiteral("pods")) >= 1);
            // A reload of the pods may still follow the namespaces. It has to finish here, or it
            // would be counted for the next button.
            QVERIFY(app.settle());
        }
    }
};

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstHomeScreen)
#include "tst_home_screen.moc"
