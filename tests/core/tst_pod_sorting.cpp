// The pod rows sorted by a number (restarts, age, CPU, memory) under the model tester: the order
// holds while a watch inserts, changes and removes pods and while polls change the usage, rows
// move instead of a reset, and a row kept by a view (a persistent index) follows its pod.
#include "providers/list_filter_model.h"
#include "providers/list_models.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <random>

namespace {

// Builds a pod that differs from its neighbours only in the fields a test sorts or filters by. The
// namespace is fixed to "default", so within these tests a name alone tells pods apart. A negative
// `created` leaves createdMSecs unset, which is how pod("c", 7, -1) becomes the pod of unknown
// age.
Pod pod(const QString &name, qint64 restarts, qint64 created, const QString &status = "Running") {
    Pod p;
    p.name = name;
    p.namespaceName = QStringLiteral("default");
    p.status = status;
    p.ready = QStringLiteral("1/1");
    p.age = QStringLiteral("1d");
    p.restarts = restarts;
    if (created >= 0)
        p.createdMSecs = created;
    return p;
}

// The listing, in the server's order (by name).
const QList<Pod> kPods{pod("a", 3, 500), pod("b", 0, 100), pod("c", 7, -1), pod("d", 3, 300),
                       pod("e", 1, 200)};

// "name restarts created": a pod; a leading '-' deletes it, '~' changes it.
struct Change {
    // '+' and '~' are matched by events(); whatever else stands here is taken as a removal.
    char kind; // '+', '~', '-'
    // The whole pod as it is after the change, not a difference: a '~' entry must repeat the
    // fields that stay, as pod("c", 0, -1) repeats the unknown creation time.
    Pod pod;
};
using Changes = QList<Change>;

// Turns the short notation into watch events, one for one and in the given order, so a row can
// rely on an earlier change being applied before a later one.
QList<WatchEvent> events(const Changes &changes) {
    QList<WatchEvent> out;
    for (const Change &change : changes) {
        WatchEvent event;
        event.type = change.kind == '+'   ? WatchEvent::Type::Added
                     : change.kind == '~' ? WatchEvent::Type::Modified
                                          : WatchEvent::Type::Deleted;
        event.object = change.pod;
        out.append(event);
    }
    return out;
}

// Reads the names through the filter model's own rows, so the list shows sorting and filtering
// together, in the order a view would paint them.
QStringList shown(const ListFilterModel &model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row).data(PodListModel::NameRole).toString());
    return names;
}

// Builds an answer keyed by namespace, then by name. A pod left out of `figures` gets no entry,
// which the models must treat as "no usage" and not as zero.
SharedPodUsage usage(const QList<std::tuple<QString, qint64, qint64>> &figures) {
    auto map = std::make_shared<PodUsageMap>();
    for (const auto &[name, cpu, memory] : figures) {
        PodUsage u;
        u.name = name;
        u.namespaceName = QStringLiteral("default");
        u.cpuMillis = cpu;
        u.memoryBytes = memory;
        (*map)[u.namespaceName].insert(name, u);
    }
    return map;
}

} // namespace

// Lets a list of changes travel as a QVariant, which QFETCH and the test table columns need.
Q_DECLARE_METATYPE(Changes)

class TstPodSorting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The restarts of kPods are a=3, b=0, c=7, d=3, e=1, so the descending start is c, a, d, e, b:
    // a stays ahead of d, as in the listing, since both have 3.
    void orderUnderWatchChanges_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");

        // Equal values keep the server's order; pods without a value come last.
        QTest::newRow("restarts: an added pod goes to its place")
            << "restarts" << true << QString() << Changes{{'+', pod("ab", 5, 50)}}
            << QStringList{"c", "a", "d", "e", "b"} << QStringList{"c", "ab", "a", "d", "e", "b"};
        // bb joins a and d at 3 restarts. Its place in the source is between them, so the tie puts
        // it there too and not at the end of the group.
        QTest::newRow("restarts: a tie goes by name")
            << "restarts" << true << QString() << Changes{{'+', pod("bb", 3, 50)}}
            << QStringList{"c", "a", "d", "e", "b"} << QStringList{"c", "a", "bb", "d", "e", "b"};
        // c falls from 7 to 0 and meets b, also at 0. In the source b is ahead of c, so c ends up
        // last.
        QTest::newRow("restarts: a changed pod moves down")
            << "restarts" << true << QString() << Changes{{'~', pod("c", 0, -1)}}
            << QStringList{"c", "a", "d", "e", "b"} << QStringList{"a", "d", "e", "b", "c"};
        QTest::newRow("restarts: a changed pod moves up")
            << "restarts" << true << QString() << Changes{{'~', pod("b", 9, 100)}}
            << QStringList{"c", "a", "d", "e", "b"} << QStringList{"b", "c", "a", "d", "e"};
        // Creation time and status change while the sort value stays 3, so d must not pass a or
        // drop behind e.
        QTest::newRow("restarts: a change that keeps the place")
            << "restarts" << true << QString() << Changes{{'~', pod("d", 3, 301, "Pending")}}
            << QStringList{"c", "a", "d", "e", "b"} << QStringList{"c", "a", "d", "e", "b"};
        QTest::newRow("restarts: removed pods")
            << "restarts" << true << QString() << Changes{{'-', kPods[0]}, {'-', kPods[4]}}
            << QStringList{"c", "a", "d", "e", "b"} << QStringList{"c", "d", "b"};
        // Start: a=500, d=300, e=200, b=100, c unknown. Then f enters at 400, b leaves and c gets
        // 600, which takes it from the last place to the first.
        QTest::newRow("age: newest first, unknown creation last")
            << "createdMSecs" << true << QString()
            << Changes{{'+', pod("f", 0, 400)}, {'-', kPods[1]}, {'~', pod("c", 7, 600)}}
            << QStringList{"a", "d", "e", "b", "c"} << QStringList{"c", "a", "f", "d", "e"};
        // Turning the direction round does not turn ties round: a stays ahead of d at 3 restarts
        // here as well. After the changes a and b tie at 0 and go a, b, while the new pod "0" with
        // 2 restarts lands between e (1) and d (3).
        QTest::newRow("ascending restarts")
            << "restarts" << false << QString()
            << Changes{{'+', pod("0", 2, 1)}, {'~', pod("a", 0, 500)}}
            << QStringList{"b", "e", "a", "d", "c"} << QStringList{"a", "b", "e", "0", "d", "c"};
        // a turns Failed and drops out, b rises to 2 and passes e (1), x is Pending and must not
        // appear, and y with 4 lands between c (7) and d (3).
        QTest::newRow("filtered: a change into and out of the filter")
            << "restarts" << true << "Running"
            << Changes{{'~', pod("a", 3, 500, "Failed")},
                       {'~', pod("b", 2, 100, "Running")},
                       {'+', pod("x", 8, 1, "Pending")},
                       {'+', pod("y", 4, 1)}}
            << QStringList{"c", "a", "d", "e", "b"} << QStringList{"c", "y", "d", "b", "e"};
        // An empty role means no sorting: the 99 restarts of a move nothing, and bb appears
        // between b and c, where the source model has it.
        QTest::newRow("source order: changes keep the server's order")
            << QString() << false << QString()
            << Changes{{'+', pod("bb", 9, 1)}, {'~', pod("a", 99, 1)}, {'-', kPods[3]}}
            << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "b", "bb", "c", "e"};
    }

    void orderUnderWatchChanges() {
        QFETCH(QString, role);
        QFETCH(bool, descending);
        QFETCH(QString, filter);
        QFETCH(Changes, changes);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        PodListModel pods;
        pods.reset(kPods);
        ListFilterModel model;
        // Attached before the source model is set, so the tester also checks the signals sent
        // while source, role, direction and phase are put in place.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&pods);
        model.setSortRole(role);
        model.setSortDescending(descending);
        if (!filter.isEmpty())
            model.setPhase(filter);
        QCOMPARE(shown(model), before);
        // A view's row (the keyboard's current row) follows its pod.
        const QString kept = shown(model).first();
        // Taken before the changes. The model has to update it with each move, or it would point
        // at whatever pod comes to stand in row 0.
        const QPersistentModelIndex current = model.index(0);
        // Created after the setup, so a reset caused by setting the source or the sort does not
        // count.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The events go in one at a time, so the tester sees each step between `before` and
        // `after` and not just the end result.
        for (const WatchEvent &event : events(changes))
            pods.apply({&event, 1});
        QCOMPARE(shown(model), after);
        QCOMPARE(resets.count(), 0);
        // A pod that left the list has no row to follow, so its index is compared just when the
        // pod is still shown.
        if (after.contains(kept)) {
            QVERIFY(current.isValid());
            QCOMPARE(current.data(PodListModel::NameRole).toString(), kept);
        }
        // The same rows as a fresh sort of the changed list.
        ListFilterModel fresh;
        // This model sorts the finished list in one go, while `model` got there by single moves.
        // Comparing both with `after` shows that the stepwise order does not drift from a full
        // sort.
        fresh.setSourceModel(&pods);
        fresh.setSortRole(role);
        fresh.setSortDescending(descending);
        // Called with an empty phase too, unlike above where the call is skipped; both ways must
        // show the pods of every phase.
        fresh.setPhase(filter);
        QCOMPARE(shown(fresh), after);
    }

    // A poll's usage reaches the rows whose figures changed, as usage roles only; sorted by CPU
    // the rows take their new order in one layout change, the kept row following its pod.
    void usageMergedAndSorted() {
        PodListModel pods;
        pods.reset(kPods);
        ListFilterModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&pods);
        // This spy watches the source model, where the runs of changed rows are formed, and not
        // the sorted one.
        QSignalSpy changed(&pods, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&pods, &QAbstractItemModel::modelReset);
        // Rows 0 and 1 are neighbours and share one signal. Row 2 (c) gets no figure and breaks
        // the run, so d in row 3 needs a second one.
        pods.setUsage(usage({{"a", 250, 100}, {"b", 10, 900}, {"d", 30, 300}}));
        // a, b (a run of two) and d changed; c and e have no usage still.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 3);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(),
                 (QList<int>{PodListModel::CpuRole, PodListModel::MemoryRole}));
        QCOMPARE(model.index(0).data(PodListModel::CpuRole).toLongLong(), 250);
        // Row 2 is c. Its usage has to be a null value, since a 0 would sort it among the pods
        // with real figures.
        QVERIFY(model.index(2).data(PodListModel::CpuRole).isNull());

        model.setSortRole(QStringLiteral("cpu"));
        model.setSortDescending(true);
        // By CPU: a=250, d=30, b=10, then c and e, which have no figure and keep the source order.
        QCOMPARE(shown(model), (QStringList{"a", "d", "b", "c", "e"}));
        const QPersistentModelIndex current = model.index(1); // d
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy filterResets(&model, &QAbstractItemModel::modelReset);
        changed.clear();
        // a falls from 250 to 5 and e gets its first figure, 70, which gives e, d, b, a and then c
        // without one. d stays in row 1 while its neighbours change.
        pods.setUsage(usage({{"a", 5, 100}, {"b", 10, 900}, {"d", 30, 300}, {"e", 70, 1}}));
        QCOMPARE(shown(model), (QStringList{"e", "d", "b", "a", "c"}));
        QCOMPARE(current.data(PodListModel::NameRole).toString(), QStringLiteral("d"));
        QCOMPARE(layouts.count(), 2); // a run of rows each: a and e changed, b and d did not
        QCOMPARE(filterResets.count(), 0);
        // The same figures again change nothing.
        changed.clear();
        pods.setUsage(usage({{"a", 5, 100}, {"b", 10, 900}, {"d", 30, 300}, {"e", 70, 1}}));
        QCOMPARE(changed.count(), 0);
        // By memory; a new listing keeps the usage (found by name) and the order.
        model.setSortRole(QStringLiteral("memory"));
        // The latest poll sorted by memory: b=900, d=300, a=100, e=1, c without a figure. The
        // direction set earlier still holds.
        QCOMPARE(shown(model), (QStringList{"b", "d", "a", "e", "c"}));
        // The listing now lacks c and e and carries no usage itself, so b, d, a can come out right
        // only if the earlier figures are put back on the pods.
        pods.update(QList<Pod>{kPods[0], kPods[1], kPods[3]});
        QCOMPARE(shown(model), (QStringList{"b", "d", "a"}));
        // Without usage no pod has a memory value, so the rows fall back to the source order a, b,
        // d although the sort role is still set.
        pods.setUsage(nullptr);
        QCOMPARE(shown(model), (QStringList{"a", "b", "d"}));
        QCOMPARE(resets.count(), 0);
    }

    // Polls whose figures change most rows (ties, pods left out) while a watch adds, removes and
    // changes pods between the keys being taken and the figures coming back: after each the
    // rows are in the order a fresh sort gives, never reset, and a kept row follows its pod.
    void orderUnderPollsAndChurn_data() {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("filter");
        QTest::newRow("by CPU, highest first") << true << QString();
        QTest::newRow("by CPU, lowest first, running only") << false << "Running";
    }

    void orderUnderPollsAndChurn() {
        QFETCH(bool, descending);
        QFETCH(QString, filter);
        // The seed is fixed, so a failing round comes back on the next run. Adding or dropping a
        // draw changes the numbers of everything after it.
        std::mt19937 random(11);
        // Padded to three digits, so that order by name is order by number: without it "p10" would
        // come before "p9".
        const auto name = [](int i) {
            return QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        };
        QList<Pod> start;
        for (int i = 0; i < 120; ++i)
            start.append(pod(name(i), i % 4, i, i % 7 == 0 ? "Pending" : "Running"));
        PodListModel pods;
        pods.reset(start);
        ListFilterModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&pods);
        model.setSortRole(QStringLiteral("cpu"));
        model.setSortDescending(descending);
        model.setPhase(filter);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The number for the next new pod. It only goes up, so the name of a deleted pod is not
        // used again.
        int added = 120;
        for (int round = 0; round < 30; ++round) {
            auto answer = std::make_shared<PodUsageMap>();
            // Runs over the names given out so far, deleted pods included, so an answer may also
            // report pods that have no row.
            for (int i = 0; i < added; ++i) {
                if (random() % 6 == 0)
                    continue;
                PodUsage u;
                u.name = name(i);
                u.namespaceName = QStringLiteral("default");
                // Just twelve different values for over a hundred names, so ties are plentiful and
                // the order among equals is tested in each round.
                u.cpuMillis = qint64(random() % 12);
                u.memoryBytes = qint64(random() % 1000);
                (*answer)[u.namespaceName].insert(u.name, u);
            }
            // The figures are matched to the rows as they are now; the changes below then make
            // that match out of date before setUsage() gets it.
            UsageMatch match = matchUsage(*answer, pods.usageKeys());
            QList<WatchEvent> changes;
            for (int k = int(random() % 4); k > 0; --k) {
                // The pods are picked from the list before this round's changes, so one batch may
                // name a pod twice, for example deleted and then modified. At most 90 of the 120
                // starting pods can be deleted in 30 rounds, so the divisor stays above zero.
                const int row = int(random() % quint32(pods.size()));
                WatchEvent change;
                switch (random() % 3) {
                case 0:
                    change.type = WatchEvent::Type::Added;
                    change.object = pod(name(added++), 1, 1);
                    break;
                case 1:
                    change.type = WatchEvent::Type::Deleted;
                    change.object = pods.podAt(row);
                    break;
                default: {
                    Pod changed = pods.podAt(row);
                    // Pending and Failed both turn to Running and Running turns to Failed, so with
                    // the phase filter on, rows enter and leave the view.
                    changed.status = changed.status == QLatin1String("Running")
                                         ? QStringLiteral("Failed")
                                         : QStringLiteral("Running");
                    change.type = WatchEvent::Type::Modified;
                    change.object = changed;
                }
                }
                changes.append(change);
            }
            pods.apply(changes);
            // Taken after the watch's changes, so that from here on the usage alone can move the
            // row. The view must show at least 20 rows, or the draw could give an invalid index
            // and fail the check below.
            const QPersistentModelIndex kept = model.index(int(random() % 20));
            const QString keptName = kept.data(PodListModel::NameRole).toString();
            pods.setUsage(std::move(match));
            ListFilterModel fresh;
            fresh.setSourceModel(&pods);
            fresh.setSortRole(QStringLiteral("cpu"));
            fresh.setSortDescending(descending);
            fresh.setPhase(filter);
            QCOMPARE(shown(model), shown(fresh));
            QVERIFY(kept.isValid());
            QCOMPARE(kept.data(PodListModel::NameRole).toString(), keptName);
        }
        QCOMPARE(resets.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TstPodSorting)
#include "tst_pod_sorting.moc"
