// The list filter over the pod and namespace models: text and phase, the rows it maps back to,
// the phase counts of the whole list, and its behaviour as a model under the model tester.
#include "providers/list_filter_model.h"
#include "providers/list_models.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {
Pod pod(const QString &name, const QString &status) {
    Pod p;
    p.name = name;
    p.namespaceName = QStringLiteral("default");
    p.status = status;
    p.ready = QStringLiteral("1/1");
    p.age = QStringLiteral("1d");
    return p;
}

// The order matters: the expected lists keep it, and filters() looks pods up here by source row.
// The statuses cover spelling in another case, Error beside Failed, an unrecognised word and an
// empty text, so a changed row also changes the counts of 2, 1, 1, 2, 2 expected in
// phaseCountsOfTheWholeList().
const QList<Pod> kPods{
    pod(QStringLiteral("web-1"), QStringLiteral("Running")),
    pod(QStringLiteral("web-2"), QStringLiteral("Pending")),
    pod(QStringLiteral("Web-Canary"), QStringLiteral("running")),
    pod(QStringLiteral("db-0"), QStringLiteral("Failed")),
    pod(QStringLiteral("job-x"), QStringLiteral("Succeeded")),
    pod(QStringLiteral("batch-web"), QStringLiteral("Error")),
    pod(QStringLiteral("odd"), QStringLiteral("CrashLoopBackOff")),
    pod(QStringLiteral("blank"), QString()),
};

// Goes through index() and data() as a view would, so a wrong row mapping shows up as a wrong name
// and not just a wrong count.
QStringList shownNames(const ListFilterModel &model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row).data(PodListModel::NameRole).toString());
    return names;
}
} // namespace

class TstListFilterModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"web-1", "web-2",     "Web-Canary", "db-0",
                              "job-x", "batch-web", "odd",        "blank"};
        QTest::newRow("empty") << QString() << QString() << all;
        QTest::newRow("case") << "WEB" << QString()
                              << QStringList{"web-1", "web-2", "Web-Canary", "batch-web"};
        // Only a b directly before a hyphen counts, so job-x stays while batch-web, whose b's
        // stand before an a and at the end, goes.
        QTest::newRow("substring")
            << "b-" << QString() << QStringList{"web-1", "web-2", "Web-Canary", "db-0", "job-x"};
        QTest::newRow("no match") << "zzz" << QString() << QStringList{};
        QTest::newRow("phase alone, any case of status")
            << QString() << "Running" << QStringList{"web-1", "Web-Canary"};
        QTest::newRow("phase + text") << "canary"
                                      << "Running" << QStringList{"Web-Canary"};
        // No name containing web has the status Failed itself, so batch-web can only come from
        // Error.
        QTest::newRow("Error counts as Failed") << "web"
                                                << "Failed" << QStringList{"batch-web"};
        QTest::newRow("unrecognised statuses are Unknown")
            << QString() << "Unknown" << QStringList{"odd", "blank"};
        // db-0 stays although its status is Failed: an unknown phase name must not empty the list.
        QTest::newRow("not a phase: no phase filter") << "db"
                                                      << "Bogus" << QStringList{"db-0"};
    }

    void filters() {
        QFETCH(QString, text);
        QFETCH(QString, phase);
        QFETCH(QStringList, expected);
        PodListModel pods;
        pods.reset(kPods);
        ListFilterModel model;
        // Attached before the source is set, so the tester also watches the change of source and
        // both filter changes; in QtTest mode a broken model rule fails the running test.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&pods);
        model.setFilterText(text);
        model.setPhase(phase);
        QCOMPARE(shownNames(model), expected);
        QCOMPARE(model.isActive(), !text.isEmpty() || !model.phase().isEmpty());
        QCOMPARE(model.sourceCount(), kPods.size());
        // Each shown row maps back to the source row holding the same pod.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(kPods.at(model.sourceRow(row)).name, expected.at(row));
        // One past the last shown row and a negative row both give -1. With no match the first of
        // these is row 0.
        QCOMPARE(model.sourceRow(model.rowCount()), -1);
        QCOMPARE(model.sourceRow(-1), -1);
    }

    // Typing on (narrowing from the shown rows) and deleting back must agree with filtering
    // from scratch; so must a phase set after the text.
    void typingAndDeletingAgreeWithAFreshFilter() {
        PodListModel pods;
        pods.reset(kPods);
        ListFilterModel typed;
        QAbstractItemModelTester tester(&typed,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        typed.setSourceModel(&pods);
        // The prefixes of lengths 0 to 5 show 8, 4, 4, 4, 3 and 1 pods, so the steps include both
        // narrowing and a letter that changes nothing.
        const QString word = QStringLiteral("web-c");
        QList<QStringList> steps;
        for (int n = 0; n <= word.size(); ++n) {
            typed.setFilterText(word.left(n));
            ListFilterModel fresh;
            fresh.setSourceModel(&pods);
            fresh.setFilterText(word.left(n));
            QCOMPARE(shownNames(typed), shownNames(fresh));
            steps.append(shownNames(typed));
        }
        // Entry n of steps belongs to the first n letters. The first round sets the full word
        // again, which must leave the rows as they are.
        for (int n = int(word.size()); n >= 0; --n) {
            typed.setFilterText(word.left(n));
            QCOMPARE(shownNames(typed), steps.at(n));
        }
        typed.setFilterText(QStringLiteral("web"));
        typed.setPhase(QStringLiteral("Pending"));
        QCOMPARE(shownNames(typed), QStringList{QStringLiteral("web-2")});
        // The text web still applies, so the three rows hidden by Pending come back and the total
        // is four, not eight.
        typed.setPhase(QString());
        QCOMPARE(shownNames(typed).size(), 4);
    }

    // Counts cover the whole list whatever the filter, and follow a new list.
    void phaseCountsOfTheWholeList() {
        PodListModel pods;
        pods.reset(kPods);
        ListFilterModel model;
        model.setSourceModel(&pods);
        // Text and phase together hide every row, so counts taken from the shown rows would all be
        // zero.
        model.setFilterText(QStringLiteral("zzz"));
        model.setPhase(QStringLiteral("Pending"));
        QCOMPARE(ListFilterModel::phases(),
                 (QStringList{"Running", "Pending", "Succeeded", "Failed", "Unknown"}));
        // Same order as phases(): web-1 and Web-Canary, web-2, job-x, db-0 and batch-web, odd and
        // blank, eight pods in all.
        QCOMPARE(model.phaseCounts(), (QList<int>{2, 1, 1, 2, 2}));
        const QVariantMap first = model.phaseCountsVariant().constFirst().toMap();
        QCOMPARE(first.value("phase").toString(), QStringLiteral("Running"));
        QCOMPARE(first.value("count").toInt(), 2);

        // Created after the first reset so that it records the second alone: one signal for the
        // new list, although several counts change.
        QSignalSpy countsChanged(&model, &ListFilterModel::phaseCountsChanged);
        pods.reset({pod(QStringLiteral("a"), QStringLiteral("Pending")),
                    pod(QStringLiteral("b"), QStringLiteral("pending"))});
        QCOMPARE(countsChanged.size(), 1);
        QCOMPARE(model.phaseCounts(), (QList<int>{0, 2, 0, 0, 0}));
        QCOMPARE(model.sourceCount(), 2);
        // The filter stays and applies to the new list.
        QCOMPARE(model.rowCount(), 0);
        // Only the text is cleared. Pending stays set, and both new pods match it, one of them in
        // lower case.
        model.setFilterText(QString());
        QCOMPARE(shownNames(model), (QStringList{"a", "b"}));
    }

    void togglePhaseSetsAndClears() {
        PodListModel pods;
        pods.reset(kPods);
        ListFilterModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&pods);
        QSignalSpy filterChanged(&model, &ListFilterModel::filterChanged);
        model.togglePhase(QStringLiteral("Failed"));
        QCOMPARE(model.phase(), QStringLiteral("Failed"));
        QCOMPARE(shownNames(model), (QStringList{"db-0", "batch-web"}));
        // Another phase replaces the current one; the same phase given again, as on the next
        // toggle, clears it.
        model.togglePhase(QStringLiteral("Succeeded"));
        QCOMPARE(shownNames(model), QStringList{QStringLiteral("job-x")});
        model.togglePhase(QStringLiteral("Succeeded"));
        QCOMPARE(model.phase(), QString());
        QVERIFY(!model.isActive());
        QCOMPARE(model.rowCount(), kPods.size());
        QCOMPARE(filterChanged.size(), 3);
    }

    // Namespace names have no status: the phase filter does not apply and nothing is counted.
    void namespacesByNameOnly() {
        NamespaceListModel namespaces;
        QList<Namespace> list;
        for (const char *name : {"default", "kube-system", "team-a", "team-b", "Other"}) {
            Namespace ns;
            ns.name = QString::fromLatin1(name);
            list.append(ns);
        }
        namespaces.reset(list);
        ListFilterModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&namespaces);
        // Were this phase applied to names without a status, no row could be left for the checks
        // below.
        model.setPhase(QStringLiteral("Running"));
        model.setFilterText(QStringLiteral("TEAM"));
        QCOMPARE(model.index(0).data(NamespaceListModel::NameRole).toString(), "team-a");
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.phaseCounts(), (QList<int>{0, 0, 0, 0, 0}));
    }

    void sourceGoneLeavesAnEmptyList() {
        auto *pods = new PodListModel;
        pods->reset(kPods);
        ListFilterModel model;
        model.setSourceModel(pods);
        QCOMPARE(model.rowCount(), kPods.size());
        // The filter outlives its source here, so it must let go of the rows it mapped; reading
        // them afterwards would touch a destroyed model.
        delete pods;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.sourceCount(), 0);
        QVERIFY(!model.index(0).isValid());
    }
};

QTEST_GUILESS_MAIN(TstListFilterModel)
#include "tst_list_filter_model.moc"
