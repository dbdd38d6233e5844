// Pod usage matched to the rows: the answer's table finds a pod from any starting hint, and a
// poll's figures reach the rows they belong to however the rows changed between the keys being
// taken and the figures coming back (a watch's inserts, removes and changes, a new listing, a
// reset); rows that come later take theirs from the table.
#include "models/pod_usage_table.h"
#include "providers/list_models.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

Pod pod(const QString &name, const QString &ns = QStringLiteral("default")) {
    Pod p;
    p.name = name;
    p.namespaceName = ns;
    p.status = QStringLiteral("Running");
    p.ready = QStringLiteral("1/1");
    p.age = QStringLiteral("1d");
    return p;
}

QList<Pod> pods(const QStringList &names) {
    QList<Pod> out;
    for (const QString &name : names)
        out.append(pod(name));
    return out;
}

// An answer of the metrics API for pods of "default": name -> millicores (memory: 1000 times).
SharedPodUsage answer(const std::map<QString, qint64> &cpu) {
    auto map = std::make_shared<PodUsageMap>();
    for (const auto &[name, millis] : cpu) {
        PodUsage usage;
        usage.name = name;
        usage.namespaceName = QStringLiteral("default");
        usage.cpuMillis = millis;
        usage.memoryBytes = millis * 1000;
        (*map)[usage.namespaceName].insert(name, usage);
    }
    return map;
}

WatchEvent watchEvent(WatchEvent::Type type, const Pod &pod) {
    WatchEvent e;
    e.type = type;
    e.object = pod;
    return e;
}

// "name=cpu" for every row, "name=-" where the row has no figure; memory must agree with cpu.
QString figures(const PodListModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QVariant cpu = index.data(PodListModel::CpuRole);
        const QVariant memory = index.data(PodListModel::MemoryRole);
        QString text = index.data(PodListModel::NameRole).toString() + QLatin1Char('=');
        if (cpu.isNull() != memory.isNull() ||
            (!cpu.isNull() && memory.toLongLong() != cpu.toLongLong() * 1000))
            text += QStringLiteral("mismatch");
        else
            text += cpu.isNull() ? QStringLiteral("-") : QString::number(cpu.toLongLong());
        out.append(text);
    }
    return out.join(QLatin1Char(' '));
}

enum class Between { Nothing, WatchChanges, QuietReload, Reset, Paged };

} // namespace

Q_DECLARE_METATYPE(Between)

class TstPodUsageTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every key, present or not (before, between and after the entries, in either namespace),
    // from every hint: the same answer as a plain search.
    void findFromAnyHint() {
        std::vector<PodUsageTable::Entry> entries;
        QList<std::pair<QString, QString>> keys;
        qint64 cpu = 1;
        for (const QString &ns : {QStringLiteral("a-ns"), QStringLiteral("b-ns")}) {
            for (const char *name : {"b", "d", "f", "h", "j", "l", "n"}) {
                entries.push_back({ns, name, {cpu, cpu}});
                ++cpu;
            }
            for (const QString name :
                 {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"})
                keys.append({ns, name});
        }
        keys.append({QStringLiteral("0-ns"), QStringLiteral("b")});
        keys.append({QStringLiteral("c-ns"), QStringLiteral("b")});
        std::map<std::pair<QString, QString>, qint64> expected;
        for (const auto &entry : entries)
            expected[{entry.namespaceName, entry.name}] = entry.figures.cpuMillis;
        // Given out of order, with a repeat (after the first) whose figures must not win.
        std::vector<PodUsageTable::Entry> given(entries.rbegin(), entries.rend());
        given.push_back({QStringLiteral("a-ns"), QStringLiteral("d"), {999, 999}});
        const PodUsageTable table(given);
        QCOMPARE(table.size(), entries.size());
        for (const auto &[ns, name] : keys) {
            const auto found = expected.find({ns, name});
            const qint64 want = found == expected.end() ? UsageFigures::kNone : found->second;
            for (size_t hint = 0; hint <= table.size() + 1; ++hint) {
                size_t at = hint;
                QVERIFY2(table.find(ns, name, at).cpuMillis == want,
                         qPrintable(ns + '/' + name + " from " + QString::number(hint)));
                // The hint moves past a found pod, and a walk on from it finds the next one.
                if (want != UsageFigures::kNone && found != std::prev(expected.end())) {
                    const auto &[nextKey, nextCpu] = *std::next(found);
                    QCOMPARE(table.find(nextKey.first, nextKey.second, at).cpuMillis, nextCpu);
                }
            }
        }
    }

    // Of repeated names the first given is kept, in any order of the rest.
    void repeatedNamesKeepTheFirst() {
        const PodUsageTable table(std::vector<PodUsageTable::Entry>{
            {"ns", "z", {1, 1}}, {"ns", "a", {2, 2}}, {"ns", "z", {3, 3}}, {"ns", "m", {4, 4}}});
        QCOMPARE(table.size(), size_t(3));
        QCOMPARE(table.find("ns", "z").cpuMillis, 1);
        QCOMPARE(table.find("ns", "a").cpuMillis, 2);
        QCOMPARE(table.find("ns", "m").cpuMillis, 4);
        QCOMPARE(table.find("other", "z").cpuMillis, UsageFigures::kNone);
    }

    void figuresFollowTheirRows_data() {
        QTest::addColumn<Between>("between");
        QTest::addColumn<QString>("after");
        // Rows a..f; the answer: a=10, b=20, c=30, e=50, x=90 (d, f not reported).
        QTest::newRow("nothing changed") << Between::Nothing << "a=10 b=20 c=30 d=- e=50 f=-";
        // b deleted, x added (reported) and y added (not), c changed: found by serial or name.
        QTest::newRow("a watch's changes")
            << Between::WatchChanges << "a=10 c=30 d=- e=50 f=- x=90 y=-";
        // a quiet reload: a, c gone, b0 and x new, the rest kept.
        QTest::newRow("a quiet reload") << Between::QuietReload << "b=20 b0=- d=- e=50 f=- x=90";
        // every row new: all found by name.
        QTest::newRow("a reset") << Between::Reset << "a=10 e=50 f=- x=90";
        // a new listing in pages: the first page, then the rest after the figures came.
        QTest::newRow("a paged listing") << Between::Paged << "a=10 b=20 c=30 d=- e=50 x=90";
    }

    void figuresFollowTheirRows() {
        QFETCH(Between, between);
        QFETCH(QString, after);
        PodListModel model;
        model.reset(pods({"a", "b", "c", "d", "e", "f"}));
        const UsageKeys keys = model.usageKeys();
        UsageMatch match =
            matchUsage(*answer({{"a", 10}, {"b", 20}, {"c", 30}, {"e", 50}, {"x", 90}}), keys);
        QList<Pod> later;
        switch (between) {
        case Between::Nothing:
            break;
        case Between::WatchChanges: {
            Pod changed = pod("c");
            changed.restarts = 4;
            const QList<WatchEvent> events{watchEvent(WatchEvent::Type::Deleted, pod("b")),
                                           watchEvent(WatchEvent::Type::Added, pod("x")),
                                           watchEvent(WatchEvent::Type::Modified, changed),
                                           watchEvent(WatchEvent::Type::Added, pod("y"))};
            model.apply(events);
            break;
        }
        case Between::QuietReload:
            model.update(pods({"b", "b0", "d", "e", "f", "x"}));
            break;
        case Between::Reset:
            model.reset(pods({"f", "e", "x", "a"}));
            break;
        case Between::Paged:
            model.reset(pods({"a", "b"}));
            later = pods({"c", "d", "e", "x"});
            break;
        }
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setUsage(std::move(match));
        if (!later.isEmpty())
            model.append(later);
        QStringList sorted = after.split(' ');
        QStringList shown = figures(model).split(' ');
        if (between == Between::Reset) {
            std::sort(sorted.begin(), sorted.end());
            std::sort(shown.begin(), shown.end());
        }
        QCOMPARE(shown, sorted);
        for (const QList<QVariant> &signal : changed)
            QCOMPARE(signal.at(2).value<QList<int>>(),
                     (QList<int>{PodListModel::CpuRole, PodListModel::MemoryRole}));

        // A watch's pod after the poll: from the table when reported, none when not.
        const QList<WatchEvent> events{watchEvent(WatchEvent::Type::Deleted, pod("x")),
                                       watchEvent(WatchEvent::Type::Added, pod("x")),
                                       watchEvent(WatchEvent::Type::Added, pod("z"))};
        model.apply(events);
        const QModelIndex x = model.index(int(model.rowOf("default", "x")));
        QCOMPARE(x.data(PodListModel::CpuRole).toLongLong(), 90);
        QVERIFY(model.index(int(model.rowOf("default", "z"))).data(PodListModel::CpuRole).isNull());

        // Cleared: no row keeps a figure, and later rows find none.
        model.clearUsage();
        QVERIFY(!figures(model).contains(QRegularExpression("=[0-9]")));
        model.append(pods({"zz"}));
        QVERIFY(!figures(model).contains(QRegularExpression("=[0-9]")));
    }

    // The same answer again tells the views of nothing; a changed figure of one row, of that row.
    void onlyChangedRowsAreTold() {
        PodListModel model;
        model.reset(pods({"a", "b", "c", "d"}));
        model.setUsage(answer({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setUsage(answer({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}));
        QCOMPARE(changed.count(), 0);
        model.setUsage(answer({{"a", 1}, {"b", 2}, {"c", 7}, {"d", 4}}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 2);
    }
};

QTEST_GUILESS_MAIN(TstPodUsageTable)
#include "tst_pod_usage_table.moc"
