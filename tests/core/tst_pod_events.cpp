// A pod's events: reading kubectl's JSON (missing and odd fields, Warning and Normal, the newest
// first) and the call that fetches them, against the fake kubectl.
#include "fake_kubectl_control.h"
#include "one_cluster_provider.h"
#include "providers/app_provider.h"
#include "services/kubectl_service.h"
#include "task_runner.h"
#include "utils/exception.h"

#include <QTimeZone>
#include <QtTest>

using quillmar::test::runTask;

namespace {

// Ages are measured from this noon, so 11:58 reads as 2m and noon of the day before as 1d.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0), QTimeZone::utc());

QByteArray listOf(const QByteArrayList &items) {
    return R"({"apiVersion": "v1", "kind": "List", "items": [)" + items.join(",") + "]}";
}

// One event as "type|reason|message|count|age" for compact comparisons.
QString row(const PodEvent &event) {
    // The age stands in for the time, so a row shows which of an event's several timestamps was
    // chosen.
    return QStringList{event.type, event.reason, event.message, QString::number(event.count),
                       event.age}
        .join(QLatin1Char('|'));
}

QStringList rows(const QList<PodEvent> &events) {
    QStringList out;
    for (const PodEvent &event : events)
        out.append(row(event));
    return out;
}

} // namespace

// The parsing tests pass JSON straight to parsePodEvents with a fixed time. The last two go
// through a fake kubectl, first by the service, which raises failures, then by the provider, which
// returns them as text.
class TstPodEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");

        // A missing items field means no events, whereas an items field of the wrong type is an
        // error, as a later test checks.
        QTest::newRow("no items field") << QByteArray(R"({"kind": "List"})") << QStringList{};
        QTest::newRow("empty list") << listOf({}) << QStringList{};
        // The last timestamp wins over the first, giving 2m and not 3h. The line break at the end
        // of the message is trimmed.
        QTest::newRow("full core event")
            << listOf({R"({"type": "Warning", "reason": "BackOff", "count": 7,
                          "message": "Back-off restarting failed container\n",
                          "lastTimestamp": "2026-03-10T11:58:00Z",
                          "firstTimestamp": "2026-03-10T09:00:00Z"})"})
            << QStringList{"Warning|BackOff|Back-off restarting failed container|7|2m"};
        // Newer event API: no lastTimestamp or count, a series and a microsecond eventTime.
        QTest::newRow("series and eventTime")
            << listOf({R"({"type": "Normal", "reason": "Pulling", "lastTimestamp": null,
                          "eventTime": "2026-03-10T11:00:00.123456Z",
                          "series": {"count": 3, "lastObservedTime": "2026-03-10T11:30:00.654321Z"}})",
                       R"({"type": "Normal", "reason": "Scheduled",
                          "eventTime": "2026-03-10T10:00:00.000001Z"})"})
            << QStringList{"Normal|Pulling||3|29m", "Normal|Scheduled||1|2h"};
        // The creation time is used when the event's own time fields are missing; 24 hours before
        // the fixed time gives 1d.
        QTest::newRow("only the creation time")
            << listOf({R"({"type": "Normal", "reason": "Created",
                          "metadata": {"creationTimestamp": "2026-03-09T12:00:00Z"}})"})
            << QStringList{"Normal|Created||1|1d"};
        // An object with unusable fields is still an event, with empty texts, count 1 and an
        // unknown age; the text "9" is not converted to a number. Entries that are no objects are
        // dropped, so three items give one row.
        QTest::newRow("fields of other types are left out")
            << listOf({R"({"type": 5, "reason": ["x"], "message": {"a": 1}, "count": "9",
                          "lastTimestamp": 12})",
                       R"("not an object")", R"(null)"})
            << QStringList{"|||1|Unknown"};
        QTest::newRow("a zero count means once")
            << listOf({R"({"type": "Normal", "reason": "A", "count": 0,
                          "lastTimestamp": "2026-03-10T11:59:50Z"})"})
            << QStringList{"Normal|A||1|10s"};
        // Newest first whatever the listing's order; those without a time last, as listed.
        QTest::newRow("ordering")
            << listOf(
                   {R"({"type": "Normal", "reason": "Old", "lastTimestamp": "2026-03-08T12:00:00Z"})",
                    R"({"type": "Normal", "reason": "NoTime1"})",
                    R"({"type": "Warning", "reason": "New", "lastTimestamp": "2026-03-10T11:00:00Z"})",
                    R"({"type": "Normal", "reason": "NoTime2", "lastTimestamp": "garbage"})",
                    R"({"type": "Warning", "reason": "Mid", "firstTimestamp": "2026-03-09T12:00:00Z"})"})
            << QStringList{"Warning|New||1|1h", "Warning|Mid||1|1d", "Normal|Old||1|2d",
                           "Normal|NoTime1||1|Unknown", "Normal|NoTime2||1|Unknown"};
        // The literal is split after \xff because the following b is a hex digit and would
        // otherwise become part of the escape.
        QTest::newRow("bytes that are not UTF-8 are replaced")
            << listOf({"{\"type\": \"Normal\", \"reason\": \"R\", \"message\": \"a\xff"
                       "b\"}"})
            << QStringList{QStringLiteral("Normal|R|a\uFFFDb|1|Unknown")};
    }

    void parse() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        const PodEvents parsed = KubectlService::parsePodEvents(json, kNow);
        QCOMPARE(rows(parsed.events), expected);
        // No limit is passed here, and these short lists stay below the default one, so nothing
        // may be reported as left out.
        QCOMPARE(parsed.moreCount(), 0);
    }

    // Only the newest are kept, in the order of the whole listing, however big it is and
    // whether it is read an item at a time or whole (a non-object entry makes it whole).
    void keepsTheNewest_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("readWhole");
        for (const bool whole : {false, true}) {
            // The limits cover keeping nothing, keeping part, exactly the 60 events built below,
            // and more than there are.
            for (const int limit : {0, 1, 7, 40, 60, 100}) {
                QTest::addRow("newest %d%s", limit, whole ? ", read whole" : "") << limit << whole;
            }
        }
    }

    void keepsTheNewest() {
        QFETCH(int, limit);
        QFETCH(bool, readWhole);
        // 60 events: times repeat (ties keep the listing's order), every seventh has none.
        QByteArrayList items;
        // The hour is (i * 5) % 11, so events 0, 1 and 2 get 00, 05 and 10, and event 11 gets 00
        // again, which makes a tie. Events 3, 10 and so on up to 59 have no time: nine of them,
        // leaving 51 with one. A limit of 40 thus cuts among timed events, while 60 reaches the
        // untimed ones.
        for (int i = 0; i < 60; ++i) {
            const QString time = i % 7 == 3 ? QStringLiteral("garbage")
                                            : QStringLiteral("2026-03-10T%1:00:00Z")
                                                  .arg((i * 5) % 11, 2, 10, QLatin1Char('0'));
            items.append(
                QStringLiteral(R"({"type": "Normal", "reason": "E%1", "lastTimestamp": "%2"})")
                    .arg(i)
                    .arg(time)
                    .toUtf8());
        }
        // The number is not an event and must not change the totals; its purpose is to force the
        // reading of the whole document.
        if (readWhole)
            items.append("17");
        const QByteArray json = listOf(items);
        // A limit of 1000 is far above 60, so this result is complete and serves as the reference
        // order for the limited one.
        const PodEvents all = KubectlService::parsePodEvents(json, kNow, 1000);
        QCOMPARE(all.events.size(), 60);
        QCOMPARE(all.total, 60);

        const PodEvents newest = KubectlService::parsePodEvents(json, kNow, limit);
        // mid() stops at the end of the list, so a limit of 100 compares against all 60 rows.
        QCOMPARE(rows(newest.events), rows(all.events.mid(0, limit)));
        // The total counts events found, not events kept; the difference is what moreCount
        // reports, for example 53 for a limit of 7 and 0 for 100.
        QCOMPARE(newest.total, 60);
        QCOMPARE(newest.moreCount(), std::max(0, 60 - limit));
    }

    void longTextsAreCut() {
        const QString message(10'000, u'm');
        // Both texts are cut at 2000 characters and end with the number left out: 10000 - 2000 =
        // 8000 for the message and 3000 - 2000 = 1000 for the reason.
        const PodEvents parsed = KubectlService::parsePodEvents(
            listOf({QStringLiteral(R"({"type": "Warning", "reason": "%1", "message": "%2"})")
                        .arg(QString(3000, u'r'), message)
                        .toUtf8()}),
            kNow);
        QCOMPARE(parsed.events.size(), 1);
        QCOMPARE(parsed.events[0].message,
                 QString(2000, u'm') + QStringLiteral("… (8000 more characters)"));
        QCOMPARE(parsed.events[0].reason,
                 QString(2000, u'r') + QStringLiteral("… (1000 more characters)"));
    }

    void warningIsRecognisedWhateverTheCase() {
        const QList<PodEvent> events =
            KubectlService::parsePodEvents(
                listOf({R"({"type": "Warning"})", R"({"type": "warning"})", R"({"type": "Normal"})",
                        R"({})"}),
                kNow)
                .events;
        // None of these events has a time, so they keep the order of the listing and can be
        // checked by index. The last one has no type at all and must not count as a warning.
        QCOMPARE(events.size(), 4);
        QVERIFY(events[0].isWarning());
        QVERIFY(events[1].isWarning());
        QVERIFY(!events[2].isWarning());
        QVERIFY(!events[3].isWarning());
    }

    // An unusable document has to raise, because an empty result would look like a pod without
    // events.
    void unreadableDocumentsFail_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("error: the server could not be reached");
        QTest::newRow("a list at the top") << QByteArray("[]");
        QTest::newRow("items not a list") << QByteArray(R"({"items": {}})");
    }

    void unreadableDocumentsFail() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(Exception, KubectlService::parsePodEvents(json, kNow));
    }

    // The command line, the pod's namespace, and failures wrapped as the listings wrap theirs.
    void fetchThroughKubectl() {
        // The call for web-1 is meant to get the event list; the one for db-0 lacks that selector
        // and is meant to get the general answer, which fails with exit code 1.
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("events"), QStringLiteral("involvedObject.name=web-1")},
                        listOf({R"({"type": "Warning", "reason": "Failed", "count": 2,
                                   "lastTimestamp": "2026-03-10T11:00:00Z"})"}));
        kubectl.respond({QStringLiteral("events")}, {}, "error: forbidden\n", 1);
        KubectlService service;
        // The service takes its time from this clock, so the event at 11:00 is 1h old whenever the
        // test runs.
        service.setClock([] { return kNow; });
        service.setKubeconfigPath(QStringLiteral("/k/a.cfg"));
        // This differs from the namespace passed to getPodEvents on purpose: the command line
        // checked below must carry team-a, the pod's own, and not default.
        service.setNamespaceName(QStringLiteral("default"));

        const PodEvents events =
            runTask(service.getPodEvents(QStringLiteral("web-1"), QStringLiteral("team-a")));
        QCOMPARE(rows(events.events), QStringList{"Warning|Failed||2|1h"});
        // The whole argument list is compared, so added, missing or reordered arguments fail the
        // test.
        QCOMPARE(kubectl.calls().constFirst(),
                 (QStringList{"--kubeconfig", "/k/a.cfg", "get", "events", "-n", "team-a",
                              "--field-selector", "involvedObject.name=web-1", "-o", "json"}));

        // The error output becomes part of the message unchanged, including its final line break.
        try {
            runTask(service.getPodEvents(QStringLiteral("db-0"), QStringLiteral("team-a")));
            QFAIL("a failed run must raise");
        } catch (const Exception &e) {
            QCOMPARE(e.toString(),
                     QStringLiteral("Exception: Failed to get events: error: forbidden\n"));
        }
    }

    // Through the provider: its failure comes back as the result's error, never raised.
    void providerGivesFailuresAsText() {
        FakeKubectl kubectl;
        // The answer for events succeeds with exit code 0 but is not JSON, so the failure comes
        // from parsing and not from the run. The general entry gives other get calls an empty
        // list.
        kubectl.respond({QStringLiteral("events")}, "{not json", {}, 0);
        kubectl.respond({QStringLiteral("get")}, listOf({}));
        // Declared before the provider, so the directory is removed after the provider has been
        // destroyed.
        QTemporaryDir dir;
        const auto provider = quillmar::test::oneClusterProvider(dir);
        QVERIFY(provider);
        const PodEventsResult result =
            runTask(provider->getPodEvents(QStringLiteral("web-1"), QStringLiteral("default")));
        QVERIFY(result.events.isEmpty());
        // The error has to be present before the next check dereferences it. That check prints the
        // text on failure, since a bare startsWith would not show what came instead.
        QVERIFY(result.error);
        QVERIFY2(result.error->startsWith(
                     QStringLiteral("Exception: Failed to parse events: Exception: invalid JSON")),
                 qPrintable(*result.error));

        // A flood: the newest thousand, and how many more there were.
        QByteArrayList flood;
        // The day is 1 + i % 28, so days 1 to 28 repeat. The latest, 28, first occurs at i = 27,
        // and since ties keep the listing's order, E27 must come first.
        for (int i = 0; i < 1500; ++i)
            flood.append(
                QStringLiteral(R"({"reason": "E%1", "lastTimestamp": "2026-03-%2T00:00:00Z"})")
                    .arg(i)
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .toUtf8());
        // The same provider is used again, and its next call has to reach this second fake and not
        // the first, which is still alive.
        FakeKubectl flooded;
        flooded.respond({QStringLiteral("events")}, listOf(flood));
        const PodEventsResult many =
            runTask(provider->getPodEvents(QStringLiteral("web-1"), QStringLiteral("default")));
        QCOMPARE(many.error, std::nullopt);
        QCOMPARE(many.events.size(), KubectlService::kMaxEvents);
        // 1500 events less the 1000 kept leaves 500.
        QCOMPARE(many.moreCount, 500);
        QCOMPARE(many.events.first().reason, QStringLiteral("E27")); // newest, first listed
        // The comparison is strict, so neighbours with equal times count as sorted; they are
        // common here, with 1500 events on 28 days.
        QVERIFY(std::is_sorted(
            many.events.cbegin(), many.events.cend(),
            [](const PodEvent &a, const PodEvent &b) { return a.timeMSecs > b.timeMSecs; }));

        // A provider without a cluster answers with a plain text, without the "Exception: " prefix
        // that a raised failure carries.
        AppProvider none;
        const PodEventsResult noCluster =
            runTask(none.getPodEvents(QStringLiteral("web-1"), std::nullopt));
        QCOMPARE(noCluster.error, std::optional<QString>(QStringLiteral("No cluster selected")));
    }
};

// Unlike the guiless form, this main picks the application class by the Qt modules the test is
// built with.
QTEST_MAIN(TstPodEvents)
#include "tst_pod_events.moc"
