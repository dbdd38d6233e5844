// The pod filter and the phase summary in the home screen against the fake kubectl: the field
// (Ctrl+L, typing, Escape), the pods header while filtering, the selection following the pod to
// its filtered row, and the summary segments filtering on click.
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include <QQuickItem>
#include <QTest>

namespace {
// Looks the item up at each call, so a QTRY comparison polls the current item. There is no check
// for null: the item has to exist.
QString text(AppHarness &app, const QString &name) {
    return app.item(name)->property("text").toString();
}

// Rows the pod list shows, by name, in order.
QStringList shownPods(AppHarness &app) {
    // Reads the list's model, not its row items, so rows scrolled out of view are included and the
    // result does not depend on the size of the window.
    auto *list = app.item(QStringLiteral("podList"));
    const auto *model = qvariant_cast<QAbstractItemModel *>(list->property("model"));
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data(Qt::DisplayRole).toString());
    return names;
}

// The keys go to the window, which passes them to the item with active focus, so the filter field
// must have focus first. Only Latin-1 characters can be typed this way.
void typeText(AppHarness &app, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(app.window(), c.toLatin1());
}

// The pod shown at the top edge of the list's view.
QString topPod(AppHarness &app) {
    return app.topRowName(QStringLiteral("podList"));
}

const QString kHeader = QStringLiteral("podsHeaderText");
} // namespace

// The tests drive the filter as a user would, with keys and clicks, and read the result in three
// places: the header's counts, the rows of the list's model and the selected pod's name on the
// home state. After a filter change they wait for the header or the rows to show the new result
// before they check anything else, because the change reaches the list through the event loop.
class TstPodFilter : public QObject {
    Q_OBJECT

    static void script(FakeKubectl &kubectl) {
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        const QString ns = QStringLiteral("default");
        // Five pods: web-1 and web-3, given no phase, count as Running, the others are one each of
        // Pending, Failed and Succeeded, and none is Unknown. The web pods are at 0, 1 and 4 as
        // fetched, with other pods between them, so a row's index changes once the filter is on.
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(QStringLiteral("web-1"), ns),
                                  podJson(QStringLiteral("web-2"), ns, QStringLiteral("Pending")),
                                  podJson(QStringLiteral("db-0"), ns, QStringLiteral("Failed")),
                                  podJson(QStringLiteral("job-x"), ns, QStringLiteral("Succeeded")),
                                  podJson(QStringLiteral("web-3"), ns)}));
    }

private Q_SLOTS:
    void typingFiltersAndTheSelectionFollowsThePod() {
        FakeKubectl kubectl;
        script(kubectl);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        // Without a filter the header has the total alone. The "n of 5" form appears while
        // filtering.
        QCOMPARE(text(app, kHeader), QStringLiteral("Pods (5) in default"));

        app.click(app.item(QStringLiteral("podRow_web-2")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("web-2"));
        // Lets the work started by the selection finish before the keyboard takes over.
        QVERIFY(app.settle());

        QTest::keyClick(app.window(), Qt::Key_L, Qt::ControlModifier);
        auto *input = app.item(QStringLiteral("podFilterInput"));
        QTRY_VERIFY(input->hasActiveFocus());
        // Upper case on purpose: the match must ignore case to find the web pods.
        typeText(app, QStringLiteral("WEB"));
        QTRY_COMPARE(text(app, kHeader), QStringLiteral("Pods (3 of 5) in default"));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(shownPods(app), (QStringList{"web-1", "web-2", "web-3"}));
        // The model can change before the view has made its row items, so the row is waited for
        // before its selection is read.
        QTRY_VERIFY(app.item(QStringLiteral("podRow_web-2")));
        QVERIFY(app.item(QStringLiteral("podRow_web-2"))->property("isSelected").toBool());

        // web-3 is the third row shown but the fifth fetched: the click must choose web-3.
        app.click(app.item(QStringLiteral("podRow_web-3")));
        // If the shown index, 2, were used on the fetched list, it would choose db-0.
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("web-3"));
        QVERIFY(app.settle());
        QVERIFY(app.item(QStringLiteral("podRow_web-3"))->property("isSelected").toBool());
        QVERIFY(!app.item(QStringLiteral("podRow_web-1"))->property("isSelected").toBool());

        // The click on the row may have taken the focus, and the keys must go to the field. No pod
        // name contains "-zz", so nothing matches wherever in the field it lands.
        input->forceActiveFocus();
        typeText(app, QStringLiteral("-zz"));
        QTRY_COMPARE(text(app, kHeader), QStringLiteral("Pods (0 of 5) in default"));
        // Two different texts for an empty list: one for a filter without matches, one for a
        // cluster without pods. Just the first may show here.
        QVERIFY(app.visibleItem(QStringLiteral("noMatchingPodsText")));
        QVERIFY(!app.visibleItem(QStringLiteral("noPodsText")));
        // Hidden by the filter, the pod is still the selected one.
        QCOMPARE(app.homeState()->property("selectedPodName").toString(), QStringLiteral("web-3"));

        // Escape in the field drops the filter as a whole: one key brings back all five rows.
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QTRY_COMPARE(text(app, kHeader), QStringLiteral("Pods (5) in default"));
        QCOMPARE(shownPods(app).size(), 5);
        app.screenshot(QStringLiteral("pod-filter"));
    }

    void summarySegmentsCountAndFilterOnClick() {
        FakeKubectl kubectl;
        script(kubectl);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        auto *running = app.item(QStringLiteral("statusSegment_Running"));
        auto *pending = app.item(QStringLiteral("statusSegment_Pending"));
        QVERIFY(running && pending);
        QVERIFY(running->isVisible());
        // A phase with no pods keeps its segment item, merely hidden: the item is dereferenced
        // here, so it must exist.
        QVERIFY(!app.item(QStringLiteral("statusSegment_Unknown"))->isVisible());
        // Widths by count: 2 running to 1 pending.
        QVERIFY(qAbs(running->width() - 2 * pending->width()) < 1);
        QCOMPARE(running->property("color").value<QColor>(), QColor(QStringLiteral("#3FB950")));
        QCOMPARE(pending->property("color").value<QColor>(), QColor(QStringLiteral("#D29922")));
        // The tooltip lists all five phases, including Unknown with 0, whose segment is hidden.
        QCOMPARE(app.item(QStringLiteral("statusSummary"))->property("tooltipText").toString(),
                 QStringLiteral("Running: 2\nPending: 1\nSucceeded: 1\nFailed: 1\nUnknown: 0"));
        // Its tooltip is a legend: each phase's colour beside its count.
        app.hover(app.item(QStringLiteral("statusSummary")));
        QQuickItem *legend = nullptr;
        // The tooltip shows some time after the pointer arrives. The assignment inside the polled
        // condition keeps the item found by the successful try for the checks below.
        QTRY_VERIFY((legend = app.visibleItem(QStringLiteral("statusLegend_Pending"))));
        // Searches the direct children of the legend entry only. The cast gives both returns the
        // same type, which the lambda's deduced return type requires. A part that is not found
        // comes back as null, and the callers dereference it straight away.
        const auto legendPart = [legend](const char *name) {
            for (QQuickItem *child : legend->childItems()) {
                if (child->objectName() == QLatin1String(name))
                    return child;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        QCOMPARE(legendPart("statusLegendSwatch")->property("color").value<QColor>(),
                 QColor(QStringLiteral("#D29922")));
        QCOMPARE(legendPart("statusLegendText")->property("text").toString(),
                 QStringLiteral("Pending: 1"));
        // Takes the pointer off the summary, so the clicks below do not start with the legend
        // open.
        app.hoverAway();

        app.click(pending);
        QTRY_COMPARE(text(app, kHeader), QStringLiteral("Pods (1 of 5) in default"));
        QCOMPARE(shownPods(app), QStringList{QStringLiteral("web-2")});
        // With the text, both apply; the counts stay those of the whole list.
        app.click(running);
        // Clicking another segment replaces the phase and does not add to it: web-2, the Pending
        // pod, is gone again.
        QTRY_COMPARE(shownPods(app), (QStringList{"web-1", "web-3"}));
        app.item(QStringLiteral("podFilterInput"))->forceActiveFocus();
        // Of the two Running pods, web-1 and web-3, the text leaves web-3.
        typeText(app, QStringLiteral("3"));
        QTRY_COMPARE(text(app, kHeader), QStringLiteral("Pods (1 of 5) in default"));
        // One row is shown, yet the summary still counts all five pods.
        QCOMPARE(app.item(QStringLiteral("statusSummary"))->property("tooltipText").toString(),
                 QStringLiteral("Running: 2\nPending: 1\nSucceeded: 1\nFailed: 1\nUnknown: 0"));
        app.screenshot(QStringLiteral("pod-filter-phase"));

        // A second click on the same segment with the text still in the field. web-3 is the one
        // name with a 3 in it, so it is the row to expect.
        app.click(running);
        QTRY_COMPARE(shownPods(app), QStringList{QStringLiteral("web-3")});
        QTest::keyClick(app.window(), Qt::Key_Escape);
        // The full count shows that neither a phase nor a text is hiding rows any longer.
        QTRY_COMPARE(text(app, kHeader), QStringLiteral("Pods (5) in default"));
    }
    // A new filter shows its first match at the top, whatever row the list was scrolled to or
    // clicked on before (the keyboard cursor too).
    void aNewFilterStartsAtItsFirstMatch() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        QList<QByteArray> pods;
        // Names are padded to five digits, from bench-00000 to bench-00399, so the number in a
        // name is also its row in the unfiltered list.
        for (int i = 0; i < 400; ++i)
            pods.append(podJson(QStringLiteral("bench-%1").arg(i, 5, 10, QLatin1Char('0')),
                                QStringLiteral("default")));
        kubectl.respond({QStringLiteral("pods")}, podsJson(pods));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());

        auto *list = app.item(QStringLiteral("podList"));
        // Row items near the end exist only once the view is there, so the row is waited for after
        // the jump.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(app.item(QStringLiteral("podRow_bench-00398")));
        QVERIFY(app.settle());
        app.click(app.item(QStringLiteral("podRow_bench-00398")));
        // The click moves the list's current index too. Row 398 does not exist in the filtered
        // list, which has rows 0 to 9.
        QTRY_COMPARE(list->property("currentIndex").toInt(), 398);

        QTest::keyClick(app.window(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(app.item(QStringLiteral("podFilterInput"))->hasActiveFocus());
        // The filter narrows as the keys arrive: "bench-00" still matches all 400, "bench-001" a
        // hundred, and "bench-0015" the ten from bench-00150 to bench-00159.
        typeText(app, QStringLiteral("bench-0015"));
        QTRY_COMPARE(text(app, kHeader), QStringLiteral("Pods (10 of 400) in default"));
        // The view must have finished its layout before the row at its top edge is read.
        QVERIFY(app.settle());
        QCOMPARE(topPod(app), QStringLiteral("bench-00150"));
        // The current index has to go back to the first match as well, or the next arrow key would
        // start from a stale row.
        QCOMPARE(list->property("currentIndex").toInt(), 0);
    }
};

QTEST_MAIN(TstPodFilter)
#include "tst_pod_filter.moc"
