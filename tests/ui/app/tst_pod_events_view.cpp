// The Events section of the details panel against the fake kubectl: events load with the logs,
// Warning in amber with its count, "No events", an error line, collapsing, and the latest fetch
// winning over a slower earlier one.
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include <QQuickItem>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {
// An empty list gives "items": [], a valid reply without events, which is a different case from
// the failed call scripted for db-0.
QByteArray eventsJson(const QByteArrayList &items) {
    return "{\"kind\": \"List\", \"items\": [" + items.join(",") + "]}";
}

// The newer of the two events of web-1, at 11:59 against 10:00 for kPulled. script() lists it
// second, so finding it in row 0 shows that the section sorts by time and does not keep the
// reply's order.
const QByteArray kBackOff = R"({"type": "Warning", "reason": "BackOff", "count": 3,
    "message": "Back-off restarting failed container", "lastTimestamp": "2026-03-10T11:59:00Z"})";
const QByteArray kPulled = R"({"type": "Normal", "reason": "Pulled", "count": 1,
    "message": "Container image pulled", "lastTimestamp": "2026-03-10T10:00:00Z"})";
// The reason occurs in no other reply, so seeing it on screen would mean that the late reply got
// through.
const QByteArray kSlow = R"({"type": "Normal", "reason": "SlowReply"})";

QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// The index of the first recorded call that has all of `words` as arguments, -1 if none.
int callWith(const FakeKubectl &kubectl, const QStringList &words) {
    // Works on one snapshot of the calls. contains() on a string list compares whole arguments:
    // "slow-0" alone would not find "involvedObject.name=slow-0". The index found is what pidOf()
    // takes later.
    const QList<QStringList> calls = kubectl.callWords();
    for (int i = 0; i < calls.size(); ++i) {
        if (std::all_of(words.cbegin(), words.cend(),
                        [&](const QString &w) { return calls[i].contains(w); }))
            return i;
    }
    return -1;
}

// Counts calls, not occurrences: a call with the word twice counts once. Tests read the count
// before an action and wait for it to grow by one, so earlier fetches do not matter.
int countCalls(const FakeKubectl &kubectl, const QString &word) {
    const QList<QStringList> calls = kubectl.callWords();
    return int(std::count_if(calls.cbegin(), calls.cend(),
                             [&](const QStringList &c) { return c.contains(word); }));
}
} // namespace

// The tests script the fake kubectl before they build the harness, then wait for the home page and
// for settle() before the first click, so that the pod rows exist. The fake is declared before the
// harness and so is destroyed after it. What a click or refresh brings arrives later through the
// event loop: the first check after it is a QTRY one, and only then can plain comparisons follow.
class TstPodEventsView : public QObject {
    Q_OBJECT

    static void script(FakeKubectl &kubectl) {
        // The pod's name in the field selector keeps the replies apart, so a test chooses a case
        // by choosing a row: web-1 has two events, web-2 none, db-0 fails and slow-0 answers late.
        kubectl.respond({QStringLiteral("events"), QStringLiteral("involvedObject.name=web-1")},
                        eventsJson({kPulled, kBackOff}));
        kubectl.respond({QStringLiteral("events"), QStringLiteral("involvedObject.name=web-2")},
                        eventsJson({}));
        // No list here, just an error text and the status 1. The text has to turn up in the
        // section's error line.
        kubectl.respond({QStringLiteral("events"), QStringLiteral("involvedObject.name=db-0")}, {},
                        "error: events is forbidden\n", 1);
        // The 1500 holds this reply back, which leaves theLatestFetchWins time to select another
        // pod before it arrives.
        kubectl.respond({QStringLiteral("events"), QStringLiteral("involvedObject.name=slow-0")},
                        eventsJson({kSlow}), {}, 0, 1500);
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        const QString ns = QStringLiteral("default");
        kubectl.respond(
            {QStringLiteral("pods")},
            podsJson({podJson(QStringLiteral("web-1"), ns), podJson(QStringLiteral("web-2"), ns),
                      podJson(QStringLiteral("db-0"), ns, QStringLiteral("Failed")),
                      podJson(QStringLiteral("slow-0"), ns)}));
    }

private Q_SLOTS:
    // One app goes through the three outcomes in turn: a list, an empty list, a failure. The order
    // matters, since each later pod must also clear what the one before it left in the section.
    void eventsShowWithTheSelectedPod() {
        FakeKubectl kubectl;
        script(kubectl);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        // The check before the click ends the test with the name of the missing item, so that
        // click() is not handed a null pointer.
        QVERIFY2(app.item(QStringLiteral("podRow_web-1")), "podRow_web-1");
        app.click(app.item(QStringLiteral("podRow_web-1")));
        // Waiting for the second row, index 1, means that both events are in, so the checks below
        // need no waiting of their own.
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventRow1")));
        QCOMPARE(text(app.item(QStringLiteral("eventsHeading"))), QStringLiteral("Events (2)"));
        // Newest first: the back-off (a minute ago) above the pull (two hours ago).
        QQuickItem *first = app.item(QStringLiteral("eventRow0"));
        // Rows share the object name eventReason, so the right one is found by going up three
        // parents to the row. This depends on how deep the text sits in the row: with another
        // nesting nothing matches and the check for null below fails.
        QQuickItem *reason = nullptr;
        for (QQuickItem *candidate : app.items(QStringLiteral("eventReason"))) {
            if (candidate->parentItem()->parentItem()->parentItem() == first)
                reason = candidate;
        }
        QVERIFY(reason);
        QCOMPARE(text(reason), QStringLiteral("BackOff"));
        QCOMPARE(reason->property("color").value<QColor>(), QColor(QStringLiteral("#D29922")));
        // Visibility is part of the condition, so a hidden item that holds the right text does not
        // count.
        const QList<QQuickItem *> counts = app.items(QStringLiteral("eventCount"));
        QVERIFY(std::any_of(counts.cbegin(), counts.cend(), [](QQuickItem *c) {
            return c->isVisible() && c->property("text").toString() == QStringLiteral("×3");
        }));
        // One of the two events is a Warning, hence the singular.
        QCOMPARE(text(app.visibleItem(QStringLiteral("eventsWarnings"))),
                 QStringLiteral("1 warning"));
        // Refreshing the logs fetches the events again.
        const int before = countCalls(kubectl, QStringLiteral("events"));
        // Called by name through the meta-object system. The count was read first: with n event
        // calls so far, the wait ends at n + 1.
        QMetaObject::invokeMethod(app.homeState(), "refreshLogs");
        QTRY_COMPARE(countCalls(kubectl, QStringLiteral("events")), before + 1);
        app.screenshot(QStringLiteral("pod-events"));

        // Collapsing hides the list and keeps the heading.
        QVERIFY2(app.item(QStringLiteral("eventsToggle")), "eventsToggle");
        app.click(app.item(QStringLiteral("eventsToggle")));
        // The collapsed body is hidden but not destroyed: the item is looked up at each poll and
        // dereferenced, so it must still exist.
        QTRY_VERIFY(!app.item(QStringLiteral("eventsBody"))->isVisible());
        QVERIFY2(app.item(QStringLiteral("eventsToggle")), "eventsToggle");
        app.click(app.item(QStringLiteral("eventsToggle")));
        // The section has to be open again here, because the next steps look for visible items
        // inside it.
        QTRY_VERIFY(app.item(QStringLiteral("eventsBody"))->isVisible());

        QVERIFY2(app.item(QStringLiteral("podRow_web-2")), "podRow_web-2");
        app.click(app.item(QStringLiteral("podRow_web-2")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventsEmpty")));
        QCOMPARE(text(app.visibleItem(QStringLiteral("eventsEmpty"))), QStringLiteral("No events"));
        // With no events the heading drops the number: "Events", not "Events (0)".
        QCOMPARE(text(app.item(QStringLiteral("eventsHeading"))), QStringLiteral("Events"));
        // The rows of web-1 must be gone too, not merely joined by the "No events" line.
        QVERIFY(!app.visibleItem(QStringLiteral("eventRow0")));

        QVERIFY2(app.item(QStringLiteral("podRow_db-0")), "podRow_db-0");
        app.click(app.item(QStringLiteral("podRow_db-0")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventsError")));
        QVERIFY(text(app.visibleItem(QStringLiteral("eventsError")))
                    .contains(QStringLiteral("error: events is forbidden")));
        // The failure is the section's own: the body keeps its panes.
        QCOMPARE(app.item(QStringLiteral("homeBody"))->property("bodyState").toString(),
                 QStringLiteral("panes"));
    }

    // A flood of events: the newest thousand are listed, the heading counts the others, and
    // the cluster's texts are shown as they are, never as markup.
    void aFloodShowsTheNewest() {
        // 1250 ordinary events and one loud one make 1251. With 1000 listed, 251 are left for the
        // line below the list.
        QByteArrayList flood;
        // The time is i in minutes, with the hour wrapped at ten: i = 754 gives 754 / 60 % 10 = 2
        // and 754 % 60 = 34, so 02:34. Times therefore repeat (0, 600 and 1200 are all 00:00), and
        // none is later than 09:59.
        for (int i = 0; i < 1250; ++i)
            flood.append(QStringLiteral(R"({"type": "Normal", "reason": "Tick%1",
                "lastTimestamp": "2026-03-10T%2:%3:00Z"})")
                             .arg(i)
                             .arg(i / 60 % 10, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .toUtf8());
        // Added last but newest, at 11:59:59: it must come out in row 0, and keeping just the
        // first thousand of the reply would lose it. Its reason and message carry tags to show
        // whether markup is interpreted.
        flood.append(
            R"({"type": "Warning", "reason": "<b>Loud</b>", "message": "<img src=x> <i>no</i>",
            "lastTimestamp": "2026-03-10T11:59:59Z"})");
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("events")}, eventsJson(flood));
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default"))}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        app.click(app.item(QStringLiteral("podRow_web-1")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventRow0")));
        // The number in the heading is that of the rows listed, not the 1251 received.
        QCOMPARE(text(app.item(QStringLiteral("eventsHeading"))), QStringLiteral("Events (1000)"));
        QCOMPARE(text(app.visibleItem(QStringLiteral("eventsMore"))),
                 QStringLiteral("251 more, older, not shown"));
        QQuickItem *first = app.item(QStringLiteral("eventRow0"));
        // Searching below row 0 picks that row's own texts out of the many items with the same
        // object name.
        QQuickItem *reason = quillmar::test::findItem(first, QStringLiteral("eventReason"));
        QQuickItem *message = quillmar::test::findItem(first, QStringLiteral("eventMessage"));
        QVERIFY(reason && message);
        QCOMPARE(text(reason), QStringLiteral("<b>Loud</b>"));
        // The text property returns its source string in whichever format it is drawn, so the
        // comparison above cannot tell whether the tags are rendered. The format has to be checked
        // as well.
        QCOMPARE(reason->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(text(message), QStringLiteral("<img src=x> <i>no</i>"));
        QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
        app.screenshot(QStringLiteral("pod-events-flood"));
    }

    void theLatestFetchWins() {
        FakeKubectl kubectl;
        script(kubectl);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        QVERIFY2(app.item(QStringLiteral("podRow_slow-0")), "podRow_slow-0");
        app.click(app.item(QStringLiteral("podRow_slow-0")));
        // The slow call must have started before the next click. Otherwise there might be no
        // earlier fetch for the later one to compete with.
        QTRY_VERIFY(callWith(kubectl, {QStringLiteral("involvedObject.name=slow-0")}) >= 0);
        QVERIFY2(app.item(QStringLiteral("podRow_web-1")), "podRow_web-1");
        app.click(app.item(QStringLiteral("podRow_web-1")));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventRow1")));

        // Once the slow reply is in, it must not replace the later pod's events.
        const int slow = callWith(kubectl, {QStringLiteral("involvedObject.name=slow-0")});
        // Once the process is gone, no more output can come from it. The limit is longer than the
        // five seconds QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(kubectl.pidOf(slow)), 10000);
        const int before = countCalls(kubectl, QStringLiteral("events"));
        // A further round of fetching keeps the event loop running, which gives a reply still
        // waiting there the chance to be handled before the final checks.
        QMetaObject::invokeMethod(app.homeState(), "refreshLogs");
        QTRY_COMPARE(countCalls(kubectl, QStringLiteral("events")), before + 1);
        QTRY_VERIFY(!app.homeState()->property("isLoadingLogs").toBool());
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventRow1")));
        QCOMPARE(text(app.item(QStringLiteral("eventsHeading"))), QStringLiteral("Events (2)"));
        // Goes through the hidden reason items as well as the visible ones.
        for (QQuickItem *reason : app.items(QStringLiteral("eventReason")))
            QVERIFY(text(reason) != QStringLiteral("SlowReply"));
    }
};

// Supplies main(), which runs the private slots as tests. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstPodEventsView)
#include "tst_pod_events_view.moc"
