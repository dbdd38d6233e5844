// Keyboard use of the home screen against the fake kubectl: moving through the namespace and pod
// lists, Enter choosing, Tab between the panes, and the screen's keys (F5, Ctrl+K, Delete) beside
// the panel's own F5 and the filter's Ctrl+L.
#include "app_harness.h"
#include "fake_kubectl_control.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

namespace {
// Sends key presses to the window and checks where the focus and the current row of each list
// land, and which kubectl runs follow. Both tests script the same four namespaces and thirty pods
// before the harness starts, and wait for the home page and settle() before the first key. A key
// goes to whatever has the focus, and each step starts from the row and pane the last one left, so
// the steps cannot be reordered freely. Runs are counted after clearCalls(), which limits the
// count to the keys pressed since.
void typeText(AppHarness &app, const QString &text) {
    // toLatin1() gives 0 for a character outside Latin-1, so only Latin-1 text can be typed this
    // way.
    for (const QChar c : text)
        QTest::keyClick(app.window(), c.toLatin1());
}

int callsWith(const FakeKubectl &kubectl, const QString &word) {
    // A run counts once however often it holds the word, and the word has to match a whole entry,
    // not a part of one.
    const QList<QStringList> calls = kubectl.callWords();
    return int(std::count_if(calls.cbegin(), calls.cend(),
                             [&](const QStringList &call) { return call.contains(word); }));
}

int current(AppHarness &app, const QString &list) {
    // The item is read at once, without waiting, so the list must already be on the screen.
    return app.item(list)->property("currentIndex").toInt();
}

void press(AppHarness &app, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(app.window(), key, modifiers);
}
} // namespace

class TstKeyboardNav : public QObject {
    Q_OBJECT

    static void script(FakeKubectl &kubectl) {
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default"), QStringLiteral("team-a"),
                                        QStringLiteral("team-b"), QStringLiteral("team-c")}));
        QList<QByteArray> items;
        // The number is padded to two digits, pod-00 to pod-29, so a row's index and its name
        // agree: row 2 is pod-02.
        for (int i = 0; i < 30; ++i)
            items.append(podJson(QStringLiteral("pod-%1").arg(i, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("default")));
        kubectl.respond({QStringLiteral("pods")}, podsJson(items));
    }

private Q_SLOTS:
    void listsMoveChooseAndTab() {
        FakeKubectl kubectl;
        script(kubectl);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        const QString namespaces = QStringLiteral("namespaceList");
        const QString pods = QStringLiteral("podList");

        app.item(namespaces)->forceActiveFocus();
        QTRY_VERIFY(app.item(namespaces)->hasActiveFocus());
        QCOMPARE(current(app, namespaces), 0); // the chosen namespace, "default"
        // Rows: default, team-a, team-b, team-c.
        struct Move {
            Qt::Key key;
            int expected;
        };
        // Each move starts from the row the one before it reached. The ends hold without wrapping:
        // Down on row 3 stays at 3 and Up on row 0 stays at 0. The last Down leaves the list on
        // row 1, team-a, which the checks and the Return below depend on.
        for (const Move &move :
             {Move{Qt::Key_Down, 1}, Move{Qt::Key_End, 3}, Move{Qt::Key_Down, 3},
              Move{Qt::Key_Home, 0}, Move{Qt::Key_Up, 0}, Move{Qt::Key_PageDown, 3},
              Move{Qt::Key_PageUp, 0}, Move{Qt::Key_Down, 1}}) {
            press(app, move.key);
            QCOMPARE(current(app, namespaces), move.expected);
        }
        QVERIFY(app.item(QStringLiteral("namespaceRow_team-a"))->property("isCurrent").toBool());
        QVERIFY(app.item(QStringLiteral("namespacesHeaderFocusLine"))->isVisible());
        // Cleared after the moves, so the count below holds only what Return sets off.
        kubectl.clearCalls();
        press(app, Qt::Key_Return);
        QTRY_COMPARE(app.provider()->property("currentNamespace").toString(),
                     QStringLiteral("team-a"));
        QVERIFY(app.settle());
        // Choosing the namespace may run kubectl for it once, not twice.
        QCOMPARE(callsWith(kubectl, QStringLiteral("team-a")), 1);

        // Tab: namespaces → pods → details → namespaces; Shift+Tab back.
        app.item(namespaces)->forceActiveFocus();
        press(app, Qt::Key_Tab);
        QTRY_VERIFY(app.item(pods)->hasActiveFocus());
        QCOMPARE(current(app, pods), 0);
        press(app, Qt::Key_End);
        QCOMPARE(current(app, pods), 29);
        press(app, Qt::Key_PageUp);
        const int pagedUp = current(app, pods);
        // How many rows a page spans depends on the height of the list, so no exact row is
        // expected. From row 29, a result of 28 would be a single step and 0 would be a jump to
        // the start; both are ruled out.
        QVERIFY2(pagedUp < 28 && pagedUp > 0, qPrintable(QString::number(pagedUp)));
        press(app, Qt::Key_PageDown);
        QCOMPARE(current(app, pods), 29);
        // Home goes to row 0 and the two Downs to row 2, which is pod-02.
        press(app, Qt::Key_Home);
        press(app, Qt::Key_Down);
        press(app, Qt::Key_Down);
        QCOMPARE(current(app, pods), 2);
        QVERIFY(app.item(QStringLiteral("podRow_pod-02"))->property("isCurrent").toBool());
        // Key_Enter is the keypad's key, while the namespace was chosen with Key_Return, so both
        // keys are covered.
        press(app, Qt::Key_Enter);
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("pod-02"));
        app.screenshot(QStringLiteral("keyboard-pod-list"));

        press(app, Qt::Key_Tab);
        QTRY_VERIFY(app.item(QStringLiteral("detailsPanel"))->hasActiveFocus());
        press(app, Qt::Key_Tab);
        QTRY_VERIFY(app.item(namespaces)->hasActiveFocus());
        // Qt reports Shift+Tab as Key_Backtab, so that is the key sent, together with the
        // modifier.
        press(app, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(app.item(QStringLiteral("detailsPanel"))->hasActiveFocus());
        press(app, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(app.item(pods)->hasActiveFocus());
        // Back in the pods, the keyboard is on the selected pod.
        QCOMPARE(current(app, pods), 2);
    }

    void screenKeys() {
        FakeKubectl kubectl;
        script(kubectl);
        kubectl.respond({QStringLiteral("logs")}, "INFO up\n");
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        QVERIFY(app.settle());
        app.click(app.item(QStringLiteral("podRow_pod-01")));
        // The scripted text in the view is the sign that the click selected the pod and its logs
        // arrived.
        QTRY_COMPARE(app.homeState()->property("logs").toString(), QStringLiteral("INFO up\n"));
        QVERIFY(app.settle());

        // A click takes the keyboard into the list, on the clicked row.
        QTRY_VERIFY(app.item(QStringLiteral("podList"))->hasActiveFocus());
        QCOMPARE(current(app, QStringLiteral("podList")), 1);
        press(app, Qt::Key_Down);
        QCOMPARE(current(app, QStringLiteral("podList")), 2);

        // F5 in the lists reloads them; in the details panel it reloads the logs only.
        kubectl.clearCalls();
        press(app, Qt::Key_F5);
        QTRY_COMPARE(callsWith(kubectl, QStringLiteral("namespaces")), 1);
        QTRY_COMPARE(callsWith(kubectl, QStringLiteral("pods")), 1);
        // Both reloads have to finish before the calls are cleared, or a late one would be counted
        // against the next F5.
        QVERIFY(app.settle());
        app.item(QStringLiteral("detailsPanel"))->forceActiveFocus();
        kubectl.clearCalls();
        press(app, Qt::Key_F5);
        QTRY_COMPARE(callsWith(kubectl, QStringLiteral("logs")), 1);
        // This zero means something only after the logs run was seen; checked right after the key
        // press it would hold before anything had started.
        QCOMPARE(callsWith(kubectl, QStringLiteral("namespaces")), 0);
        QVERIFY(app.settle());

        // From the details panel, a click on another pod puts the keyboard on that row: Down and
        // Enter go on from it, not from the pod selected before.
        app.click(app.item(QStringLiteral("podRow_pod-03")));
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("pod-03"));
        QTRY_VERIFY(app.item(QStringLiteral("podList"))->hasActiveFocus());
        QCOMPARE(current(app, QStringLiteral("podList")), 3);
        press(app, Qt::Key_Down);
        QCOMPARE(current(app, QStringLiteral("podList")), 4);
        press(app, Qt::Key_Enter);
        QTRY_COMPARE(app.homeState()->property("selectedPodName").toString(),
                     QStringLiteral("pod-04"));
        QVERIFY(app.settle());

        // Delete asks to delete the selected pod; not while typing in the filter.
        app.item(QStringLiteral("podList"))->forceActiveFocus();
        press(app, Qt::Key_Delete);
        // QPointer turns null when the dialog is destroyed, which the wait after Escape relies on;
        // a plain pointer would keep its old value.
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = app.object(QStringLiteral("deletePodDialog"))));
        // Escape must not be sent before the dialog shows, or it would go to the screen behind it.
        QTRY_VERIFY(dialog->property("visible").toBool());
        press(app, Qt::Key_Escape);
        QTRY_VERIFY(!dialog); // closed: gone
        press(app, Qt::Key_L, Qt::ControlModifier);
        QQuickItem *filter = app.item(QStringLiteral("podFilterInput"));
        QTRY_VERIFY(filter->hasActiveFocus());
        typeText(app, QStringLiteral("pod"));
        // After "pod" the cursor stands at the end; Left puts it before the "d", and Delete then
        // removes that letter and leaves "po".
        press(app, Qt::Key_Left);
        press(app, Qt::Key_Delete);
        QTRY_COMPARE(filter->property("text").toString(), QStringLiteral("po"));
        // The changed text above shows that Delete has been handled, so a missing dialog is not
        // just a slow one.
        QVERIFY(!app.object(QStringLiteral("deletePodDialog")));

        // Ctrl+K opens the cluster dialog.
        press(app, Qt::Key_K, Qt::ControlModifier);
        QObject *dialogs = app.object(QStringLiteral("homeDialogs"));
        // lastOpened is null unless a dialog is open, so the same property shows the opening here
        // and the closing after Escape.
        QTRY_VERIFY(dialogs->property("lastOpened").value<QObject *>());
        QCOMPARE(dialogs->property("lastOpened").value<QObject *>()->objectName(),
                 QStringLiteral("clusterConfigDialog"));
        press(app, Qt::Key_Escape);
        QTRY_VERIFY(!dialogs->property("lastOpened").value<QObject *>());
    }
};

QTEST_MAIN(TstKeyboardNav)
#include "tst_keyboard_nav.moc"
