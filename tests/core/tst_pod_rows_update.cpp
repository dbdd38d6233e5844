// A quiet reload updates the pod rows in place: PodListModel::update turns a new listing into
// row removals, insertions and changes (a reset only when rows would have to move), a watch's
// changes come in through PodListModel::apply, and the filter model over it passes them on as
// row changes with its counts kept right. All run under QAbstractItemModelTester, which checks
// every signal against the model's contents. The namespace rows change the same way.
#include "providers/list_filter_model.h"
#include "providers/list_models.h"
#include "services/kubectl_service.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
// "name" or "name:Phase"; the namespace is "ns" unless written "other/name".
QList<Pod> podsOf(const QStringList &rows) {
    // Rows keep the order in which they are given: nothing is sorted here, so a test can hand over
    // a list in the wrong order on purpose.
    QList<Pod> pods;
    for (const QString &row : rows) {
        Pod pod;
        // Only the first colon splits the row: "y/a-1:Failed" gives full "y/a-1", and from that
        // name "a-1", namespace "y" and status "Failed".
        const QString full = row.section(QLatin1Char(':'), 0, 0);
        // Part -1 is the text after the last slash, or the whole text when there is no slash, so
        // one expression reads both spellings.
        pod.name = full.section(QLatin1Char('/'), -1);
        pod.namespaceName = full.contains(QLatin1Char('/')) ? full.section(QLatin1Char('/'), 0, 0)
                                                            : QStringLiteral("ns");
        // A row without a colon is Running, which lets the tables spell out only the phases that
        // matter to a case.
        pod.status = row.contains(QLatin1Char(':')) ? row.section(QLatin1Char(':'), 1)
                                                    : QStringLiteral("Running");
        pods.append(pod);
    }
    return pods;
}

// "+name:Phase" added, "~name:Phase" modified, "-name" deleted (names as podsOf reads them).
QList<WatchEvent> eventsOf(const QStringList &changes) {
    QList<WatchEvent> events;
    for (const QString &change : changes) {
        WatchEvent event;
        // Any first character other than "+" or "~" counts as a deletion, so every change in a
        // table must carry its sign.
        event.type = change.startsWith(QLatin1Char('+'))   ? WatchEvent::Type::Added
                     : change.startsWith(QLatin1Char('~')) ? WatchEvent::Type::Modified
                                                           : WatchEvent::Type::Deleted;
        // The sign is cut off and the rest is read as a one-row list. "-x-1" therefore carries the
        // status Running whatever the row in the model has, so a deletion has to find its row by
        // namespace and name, not by comparing whole pods.
        event.object = podsOf({change.mid(1)}).constFirst();
        events.append(event);
    }
    return events;
}

// Reads the rows through data(), as a view would, so it serves the source model and the filter
// alike. The namespace is left out: "x/a-1" and "y/a-1" both read "a-1:Running".
QStringList shown(const QAbstractItemModel &model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        rows.append(index.data(PodListModel::NameRole).toString() + QLatin1Char(':') +
                    index.data(PodListModel::StatusRole).toString());
    }
    return rows;
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. Every test builds its own models, so the tests share no state and can
// run alone or in any order.
class TstPodRowsUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void update_data() {
        // Names and types must match the QFETCH calls in update(), and each row below streams its
        // values in this column order.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("filterText");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("reset"); // the source had to reset

        // The endings split the rows for the cases that filter on "-1": a, b and d carry it, c and
        // e do not, so one listing can touch shown and hidden rows at once.
        const QStringList abcde{"a-1", "b-1", "c-2", "d-1", "e-2"};
        QTest::newRow("same list") << abcde << abcde << ""
                                   << "" << false;
        QTest::newRow("one status changes")
            << abcde << QStringList{"a-1", "b-1:Failed", "c-2", "d-1", "e-2"} << "-1"
            << "" << false;
        // The rows that stay, b-1 and d-1, keep their order, so removals alone lead to the new
        // list.
        QTest::newRow("removed at both ends and inside") << abcde << QStringList{"b-1", "d-1"} << ""
                                                         << "" << false;
        // The pair bb-1 and bc-2 goes into one gap of the source, between b-1 and c-2, but only
        // bb-1 carries the filter text, so the run of new rows is not one run for the filter.
        QTest::newRow("inserted at both ends and inside")
            << abcde << QStringList{"0-1", "a-1", "b-1", "bb-1", "bc-2", "c-2", "d-1", "e-2", "z-1"}
            << "-1"
            << "" << false;
        // Under "Pending" each way in and out happens in one update: a-1 enters by a change of
        // phase, d-1 leaves by one, b-1 is removed, a2-1 and e-1 are inserted, and c-2 stays
        // hidden throughout.
        QTest::newRow("insert, remove and change together under a phase filter")
            << QStringList{"a-1", "b-1:Pending", "c-2", "d-1:Pending"}
            << QStringList{"a-1:Pending", "a2-1:Pending", "c-2", "d-1", "e-1:Pending"} << ""
            << "Pending" << false;
        QTest::newRow("from empty") << QStringList{} << abcde << ""
                                    << "" << false;
        QTest::newRow("to empty") << abcde << QStringList{} << ""
                                  << "" << false;
        // The name alone is not a key here: y/a-1 fails while x/a-1 must stay as it was.
        QTest::newRow("same names in two namespaces")
            << QStringList{"x/a-1", "y/a-1"} << QStringList{"x/a-1", "y/a-1:Failed", "z/a-1"} << "a"
            << "" << false;
        // a-1 and b-1 both stay but swap places, which removals, insertions and changes of kept
        // rows cannot express. This is the one case that expects a reset.
        QTest::newRow("kept rows reordered") << abcde << QStringList{"b-1", "a-1", "c-2"} << ""
                                             << "" << true;
    }

    void update() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, filterText);
        QFETCH(QString, phase);
        QFETCH(bool, reset);

        PodListModel pods;
        // The starting list, the filter text and the phase are all set before the spies exist, so
        // the signals of this set-up are not counted below.
        pods.reset(podsOf(before));
        ListFilterModel filter;
        filter.setSourceModel(&pods);
        filter.setFilterText(filterText);
        filter.setPhase(phase);
        // The testers listen for the rest of the test and report a broken model rule as a test
        // failure. They are declared after both models, so they are destroyed before them.
        QAbstractItemModelTester podsTester(&pods,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester filterTester(
            &filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy sourceResets(&pods, &QAbstractItemModel::modelReset);
        QSignalSpy filterResets(&filter, &QAbstractItemModel::modelReset);

        pods.update(podsOf(after));

        // Compares whole pods in order, so a row changed in the wrong place fails even when the
        // set of names is right.
        QCOMPARE(pods.pods(), podsOf(after));
        // A reset of the source must reach the filter as exactly one reset, and an update in place
        // must cause none in either model.
        QCOMPARE(sourceResets.count(), reset ? 1 : 0);
        QCOMPARE(filterResets.count(), reset ? 1 : 0);
        // The filter shows what a fresh filter over the new list shows, with the same counts.
        ListFilterModel fresh;
        // The second pair of models is filled once from the new list and never updated, so
        // anything the in-place path lets drift shows up as a difference between the two.
        PodListModel freshPods;
        freshPods.reset(podsOf(after));
        fresh.setSourceModel(&freshPods);
        fresh.setFilterText(filterText);
        fresh.setPhase(phase);
        QCOMPARE(shown(filter), shown(fresh));
        QCOMPARE(filter.phaseCounts(), fresh.phaseCounts());
        QCOMPARE(filter.sourceCount(), fresh.sourceCount());
        // Equal texts do not prove equal mapping: two pods named a-1 in different namespaces look
        // the same in shown(), so the source row behind each filter row is compared too.
        for (int row = 0; row < filter.rowCount(); ++row)
            QCOMPARE(filter.sourceRow(row), fresh.sourceRow(row));
    }

    void apply_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("after");
        // The value apply() must return: whether the batch changed anything in the list.
        QTest::addColumn<bool>("changed");

        const QStringList abc{"a-1", "b-1", "c-2"};
        // The three additions land before the first row, between b-1 and c-2, and after the last.
        QTest::newRow("added where the server lists it")
            << abc << QStringList{"+0-1", "+bb-1", "+d-1"}
            << QStringList{"0-1", "a-1", "b-1", "bb-1", "c-2", "d-1"} << true;
        QTest::newRow("modified in place") << abc << QStringList{"~b-1:Failed"}
                                           << QStringList{"a-1", "b-1:Failed", "c-2"} << true;
        // Both ends go in one batch, so the row of c-2 is no longer 2 once a-1 is gone.
        QTest::newRow("deleted") << abc << QStringList{"-a-1", "-c-2"} << QStringList{"b-1"}
                                 << true;
        // The event says Modified, but its record equals the one held, so the answer must be
        // false.
        QTest::newRow("the same record again") << abc << QStringList{"~a-1"} << abc << false;
        QTest::newRow("deleting a pod not shown") << abc << QStringList{"-zz-1"} << abc << false;
        // A Modified event for an unknown pod inserts it at its sorted place, with the phase from
        // the event.
        QTest::newRow("modified before it was seen: added")
            << abc << QStringList{"~bb-1:Pending"}
            << QStringList{"a-1", "b-1", "bb-1:Pending", "c-2"} << true;
        // The second Added finds the row made by the first and replaces its record, so the later
        // status wins.
        QTest::newRow("added twice: one row") << abc << QStringList{"+bb-1", "+bb-1:Failed"}
                                              << QStringList{"a-1", "b-1", "bb-1:Failed", "c-2"}
                                              << true;
        // Events count in the order given: x-1 comes and goes within the batch and leaves no
        // trace, while the change of a-1 alone makes the result true.
        QTest::newRow("added, changed and deleted in one batch")
            << abc << QStringList{"+x-1", "~x-1:Failed", "-x-1", "~a-1:Pending"}
            << QStringList{"a-1:Pending", "b-1", "c-2"} << true;
        // The expected names stand for w/c-1, x/b-1, x/z-1, y/0-1 and y/a-1. z-1 comes before 0-1
        // because namespace x sorts before y.
        QTest::newRow("namespace first, then name")
            << QStringList{"x/b-1", "y/a-1"} << QStringList{"+x/z-1", "+y/0-1", "+w/c-1"}
            << QStringList{"c-1", "b-1", "z-1", "0-1", "a-1"} << true;
        QTest::newRow("from empty") << QStringList{} << QStringList{"+b-1", "+a-1"}
                                    << QStringList{"a-1", "b-1"} << true;
        // Rows not in the server's order (not from a listing): found one by one, added last.
        QTest::newRow("rows in another order")
            << QStringList{"c-2", "a-1"} << QStringList{"~a-1:Failed", "-c-2", "+b-1"}
            << QStringList{"a-1:Failed", "b-1"} << true;
    }

    void apply() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, after);
        QFETCH(bool, changed);

        PodListModel pods;
        pods.reset(podsOf(before));
        ListFilterModel filter;
        filter.setSourceModel(&pods);
        QAbstractItemModelTester podsTester(&pods,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester filterTester(
            &filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&pods, &QAbstractItemModel::modelReset);
        // The model has to move this index along with its row. It is invalid from the start when
        // the list is empty, and turns invalid when the first row is deleted, so the check further
        // down asks isValid() first.
        const QPersistentModelIndex first = pods.index(0);
        const QString firstName = first.data(PodListModel::NameRole).toString();

        QCOMPARE(pods.apply(eventsOf(changes)), changed);

        // Writes the rows back in the notation of the tables, where Running is left unsaid, so
        // that they can be compared with the expected list directly.
        QStringList names;
        for (const Pod &pod : pods.pods())
            names.append(pod.name + (pod.status == QLatin1String("Running")
                                         ? QString()
                                         : QLatin1Char(':') + pod.status));
        QCOMPARE(names, after);
        // No case here may reset, not even the one whose rows are out of order.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(filter.sourceCount(), pods.pods().size());
        // A row that stays keeps its pod (a view's selection and scroll follow it).
        if (first.isValid())
            QCOMPARE(first.data(PodListModel::NameRole).toString(), firstName);
        // The lookup by namespace and name must agree with the real position of every pod after
        // the batch, or later events would hit the wrong row.
        for (const Pod &pod : pods.pods())
            QCOMPARE(pods.rowOf(pod.namespaceName, pod.name), pods.pods().indexOf(pod));
    }

    // A live list's ages move on; only the rows whose text changes are told, a run at a time.
    void agesMoveOn() {
        // A fixed instant in UTC keeps the result independent of the machine's clock and time
        // zone.
        const QDateTime start = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"),
                                                      Qt::ISODate);
        QList<Pod> list = podsOf({"a-1", "b-1", "c-1:Pending", "d-1"});
        const qint64 now = start.toMSecsSinceEpoch();
        // Before the start by 50 seconds, three days (86'400'000 ms is one day) and 55 seconds.
        // Twenty seconds later the first and third are 70 and 75 seconds old and read "1m", while
        // the second still reads "3d".
        const QList<std::optional<qint64>> created{now - 50'000, now - 3 * 86'400'000LL,
                                                   now - 55'000, std::nullopt};
        for (qsizetype i = 0; i < list.size(); ++i) {
            list[i].createdMSecs = created[i];
            list[i].age = KubectlService::ageOf(created[i], start);
        }
        // The last pod has no creation time. Its own text replaces the one set in the loop, and
        // must survive the refresh.
        list[3].age = QStringLiteral("Unknown");
        PodListModel pods;
        pods.reset(list);
        QAbstractItemModelTester tester(&pods,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changes(&pods, &QAbstractItemModel::dataChanged);
        ListFilterModel filter; // hides the pending c-1
        filter.setSourceModel(&pods);
        filter.setPhase(QStringLiteral("Running"));
        QAbstractItemModelTester filterTester(
            &filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy filterChanges(&filter, &QAbstractItemModel::dataChanged);

        // At the instant the ages were made for, no text differs, so the answer is false and no
        // signal goes out.
        QVERIFY(!pods.refreshAges(start));
        QCOMPARE(changes.count(), 0);
        QVERIFY(pods.refreshAges(start.addSecs(20)));
        QStringList ages;
        for (const Pod &pod : pods.pods())
            ages.append(pod.age);
        QCOMPARE(ages, (QStringList{"1m", "3d", "1m", "Unknown"}));
        // Rows 0 and 2 changed, each told alone; the three-day-old pod's text stayed.
        QCOMPARE(changes.count(), 2);
        // The arguments of dataChanged are the first index, the last index and the roles, read
        // here as at(0), at(1) and at(2).
        QCOMPARE(changes.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changes.at(1).at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(changes.at(1).at(2).value<QList<int>>(), QList<int>{PodListModel::AgeRole});
        // The filter tells the change of the shown row only, as a change of the age alone.
        QCOMPARE(filterChanges.count(), 1);
        // First and last index are both row 0, so the range covers a-1 alone.
        QCOMPARE(filterChanges.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(filterChanges.at(0).at(1).value<QModelIndex>().row(), 0);
        QCOMPARE(filterChanges.at(0).at(2).value<QList<int>>(), QList<int>{PodListModel::AgeRole});
        QCOMPARE(filter.index(0).data(PodListModel::AgeRole).toString(), QStringLiteral("1m"));
        // The hidden c-1 is still counted as the one pending pod beside the three running ones: a
        // change of age must not disturb the counts.
        QCOMPARE(filter.phaseCounts(), (QList<int>{3, 1, 0, 0, 0}));
        QCOMPARE(filter.rowCount(), 3);
    }

    // Whatever the steps of the clock (across each unit's turn, by a millisecond, backwards),
    // every row's age is the one a fresh listing would show then.
    void agesAtEachStepAreThoseOfAFreshListing() {
        const qint64 start =
            QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate)
                .toMSecsSinceEpoch();
        constexpr qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
        // Ages on both sides of each unit's turn, such as 59.999 seconds and one minute, then one
        // pod created 1.5 seconds in the future and one with no time.
        const QList<std::optional<qint64>> created{
            start,     start - 999,         start - s,    start - (m - 1),
            start - m, start - (h - 1),     start - h,    start - (d - 1),
            start - d, start - (2 * d - 1), start + 1500, std::nullopt};
        QList<Pod> list;
        for (qsizetype i = 0; i < created.size(); ++i) {
            // The number is padded to two digits, p-00 to p-11, so the names sort in the order of
            // the list.
            Pod pod = podsOf({QStringLiteral("p-%1").arg(i, 2, 10, QLatin1Char('0'))}).constFirst();
            pod.createdMSecs = created[i];
            pod.age = created[i] ? KubectlService::ageOf(
                                       created[i], QDateTime::fromMSecsSinceEpoch(start, Qt::UTC))
                                 : QStringLiteral("Unknown");
            list.append(pod);
        }
        PodListModel pods;
        pods.reset(list);
        QAbstractItemModelTester tester(&pods,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        qint64 now = start;
        // The steps add up: the clock stands at 0, 1, 999 and 1000 ms, then at 59 and 59.001
        // seconds past the start. The step of -2 hours puts it about 59 minutes before the start,
        // ahead of several creation times.
        for (const qint64 step :
             {0LL, 1LL, s - 2, 1LL, 58 * s, 1LL, h, -2 * h, 3 * h, 20 * h, d, 1LL, -1LL, 2 * s}) {
            now += step;
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
            // The result is not checked, since a step may change no text at all, as the first step
            // of 0 does.
            pods.refreshAges(at);
            for (qsizetype i = 0; i < created.size(); ++i) {
                const QString expected =
                    created[i] ? KubectlService::ageOf(created[i], at) : QStringLiteral("Unknown");
                // The stored record and the role a view reads are both checked, so neither can go
                // stale alone.
                QCOMPARE(pods.podAt(i).age, expected);
                QCOMPARE(pods.index(int(i)).data(PodListModel::AgeRole).toString(), expected);
            }
        }
    }

    void namespaceRowsChangeInPlace_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("added and removed")
            << QStringList{"b", "d", "kube-system"} << QStringList{"a", "c", "d", "e"};
        QTest::newRow("default comes and goes") << QStringList{"default", "x"}
                                                << QStringList{"x", "y"};
        QTest::newRow("all gone") << QStringList{"a", "b"} << QStringList{};
        // The new names are given out of order on purpose; the order expected comes from
        // visibleNames().
        QTest::newRow("from none") << QStringList{} << QStringList{"b", "a", "default"};
    }

    void namespaceRowsChangeInPlace() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const auto namespaces = [](const QStringList &names) {
            QList<Namespace> list;
            for (const QString &name : names)
                list.append(Namespace{{name, name}});
            return list;
        };
        NamespaceListModel model;
        model.reset(namespaces(before));
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.update(namespaces(after));
        // The expected rows are what visibleNames() makes of the whole new list, so this checks
        // that changing in place ends where a fresh start would, not the rules of visibleNames()
        // themselves.
        QCOMPARE(model.names(), NamespaceListModel::visibleNames(namespaces(after)));
        // Even filling an empty model or emptying a full one must go by insertions and removals.
        QCOMPARE(resets.count(), 0);
    }

    // A view's current row follows its pod when rows come and go above it.
    void persistentRowsFollowTheirPod() {
        PodListModel pods;
        pods.reset(podsOf({"a-1", "b-1", "c-1", "d-1"}));
        ListFilterModel filter;
        filter.setSourceModel(&pods);
        // The index belongs to the filter, so the source and the filter must both report their row
        // moves correctly for it to hold.
        const QPersistentModelIndex currentRow = filter.index(2, 0); // c-1
        // a-1 goes and 0-1 comes above c-1, which stays at row 2. The next update puts two more
        // rows above it, giving row 4, and changes its status in the same call.
        pods.update(podsOf({"0-1", "b-1", "c-1", "d-1"}));
        pods.update(podsOf({"00-1", "01-1", "0-1", "b-1", "c-1:Failed"}));
        QVERIFY(currentRow.isValid());
        QCOMPARE(currentRow.row(), 4);
        QCOMPARE(currentRow.data(PodListModel::StatusRole).toString(), QStringLiteral("Failed"));
        QCOMPARE(filter.rowOfName(QStringLiteral("c-1")), 4);
        // A pod that has gone is reported as -1, not as its former row.
        QCOMPARE(filter.rowOfName(QStringLiteral("a-1")), -1);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TstPodRowsUpdate)
#include "tst_pod_rows_update.moc"
