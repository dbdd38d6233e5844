// The details panel and the delete-pod dialog in an offscreen window, driven by real mouse and
// key events, over the home screen state, the fake kubectl, an injected clock and random source.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "log_panel_harness.h"
#include "logs/log_lines_model.h"
#include "platform/clipboard.h"
#include "screens/home_screen_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

using quillmar::test::kEmptyList;

// The window the panel lives in: the snack bar function every screen calls, recorded.
const char *kHarness = R"(
import QtQuick
import QtQuick.Controls
import Quillmar

ApplicationWindow {
    width: 1200
    height: 800
    visible: true
    property var snackBars: []
    property alias panel: panel
    function showSnackBar(text, kind) {
        snackBars = snackBars.concat([text + "|" + kind]);
    }
    function showLogsCopied() {
        copiedLabel.show();
    }
    LogsCopiedLabel {
        id: copiedLabel
        parent: Overlay.overlay
    }
    DetailsPanel {
        id: panel
        anchors.fill: parent
    }
}
)";

Pod makePod(const QString &name, std::optional<QString> hostIP = std::nullopt) {
    Pod pod = quillmar::test::panelPod(name);
    pod.hostIP = std::move(hostIP);
    return pod;
}

} // namespace

class TestDetailsPanel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::LogPanelHarness> m_panel;
    HomeScreenState *m_state = nullptr;
    QQuickWindow *m_window = nullptr;
    int m_nextRandom = 0;

    QQuickItem *item(const char *name) const {
        return m_panel ? m_panel->item(QLatin1StringView(name)) : nullptr;
    }
    QObject *object(const char *name) const {
        return m_panel ? m_panel->object(QLatin1StringView(name)) : nullptr;
    }
    bool isShown(const char *name) const {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    void click(const char *name) { m_panel->click(QLatin1StringView(name)); }
    void typeText(const QString &text) { m_panel->typeText(text); }
    QStringList snackBars() const { return m_window->property("snackBars").toStringList(); }
    QQuickItem *lineItem(int row) const { return m_panel->lineItem(row); }
    // The window point in the middle of character `column` of shown line `row`.
    QPoint pointIn(int row, int column) const {
        QQuickItem *line = lineItem(row);
        if (!line)
            return {};
        QRectF r;
        QMetaObject::invokeMethod(line, "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                                  Q_ARG(int, column));
        return line->mapToScene(QPointF(r.left() + 1, r.center().y())).toPoint();
    }

    LogLinesModel *lines() const {
        return m_window->findChild<LogLinesModel *>(QStringLiteral("logLines"));
    }
    // Whether the newest shown line (the last, or the first when newest first) lies wholly in
    // the view.
    bool newestInView() const {
        const int rows = lines()->rowCount();
        QQuickItem *line = lineItem(m_state->logView()->newestFirst() ? 0 : rows - 1);
        QQuickItem *list = item("logList");
        if (!line || rows == 0)
            return false;
        const QRectF r = line->mapRectToItem(list, line->boundingRect());
        return r.top() >= -0.5 && r.bottom() <= list->height() + 0.5;
    }
    // Selects web-5 (300 fetched lines) in the order asked for and follows it: a 300-line tail,
    // then a line every 20 ms without end.
    void followWeb5(bool newestFirst) {
        QByteArray tail;
        QByteArray fetched;
        for (int i = 1; i <= 300; ++i) {
            tail += "ERROR tail " + QByteArray::number(i) + '\n';
            fetched += "ERROR fetched " + QByteArray::number(i) + '\n';
        }
        m_kubectl->respondStreaming({"logs", "web-5", "-f"}, tail, "ERROR tick ", -1, 20);
        m_kubectl->respond({"logs", "web-5"}, fetched);
        if (newestFirst != m_state->logView()->newestFirst())
            m_state->logView()->toggleNewestFirst();
        selectAndLoad(makePod("web-5"));
        QTRY_VERIFY(lineItem(0));
        m_state->logSession()->toggleFollow();
        QTRY_VERIFY(m_state->logs()->contains(u"ERROR tick 3\n"));
        // One batch more: the view has settled after the tail replaced the text.
        const int rows = lines()->rowCount();
        QTRY_VERIFY(lines()->rowCount() > rows);
    }

    // <build>/screenshots/<name>.png, for the README's pictures.
    void saveScreenshot(const QString &name) {
        const QString dir = QStringLiteral(QUILLMAR_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(m_window->grabWindow().save(dir + u'/' + name + QStringLiteral(".png")));
    }

    void selectAndLoad(const Pod &pod) {
        m_state->selectPod(pod);
        QTRY_VERIFY(!m_state->isLoadingLogs());
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    }

    void init() {
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
        m_kubectl->respond({"logs", "web-1"}, "2024-01-15T10:30:45Z ERROR boom\nINFO fine\n");
        m_kubectl->respond({"delete", "pod", "web-1"}, "pod \"web-1\" deleted\n");
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>(kHarness);
        m_state = m_panel->state();
        QVERIFY(m_state);
        m_state->logSession()->setClock(
            [] { return QDateTime(QDate(2024, 3, 4), QTime(9, 5, 3)); });
        m_state->deletion()->setRandom([this](int, int) { return m_nextRandom; });
        m_window = m_panel->window();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup() {
        m_panel.reset();
        m_window = nullptr;
        m_state = nullptr;
        m_kubectl.reset();
    }

    void emptyStateOnly() {
        QVERIFY(isShown("detailsEmptyText"));
        QVERIFY(!item("podFacts"));
        QVERIFY(!item("logsHeader"));
        QVERIFY(!item("logArea"));
    }

    void factRows_data() {
        QTest::addColumn<bool>("withHostIP");
        QTest::newRow("without hostIP: six rows") << false;
        QTest::newRow("with hostIP: seven rows") << true;
    }
    void factRows() {
        QFETCH(bool, withHostIP);
        selectAndLoad(
            makePod("web-1", withHostIP ? std::optional<QString>("10.0.0.7") : std::nullopt));
        QVERIFY(!isShown("detailsEmptyText"));
        const QList<QPair<const char *, QString>> expected{
            {"factName", "web-1"}, {"factNamespace", "team-a"}, {"factStatus", "Running"},
            {"factReady", "1/1"},  {"factRestarts", "0"},       {"factAge", "5m"}};
        for (const auto &[name, value] : expected) {
            const QByteArray valueName = QByteArray(name) + "Value";
            QQuickItem *v = item(valueName.constData());
            QVERIFY2(v, name);
            QCOMPARE(v->property("text").toString(), value);
        }
        QCOMPARE(item("factRestartsLabel")->property("text").toString(),
                 QStringLiteral("Restarts:"));
        QCOMPARE(item("factNodeValue") != nullptr, withHostIP);
        if (withHostIP)
            QCOMPARE(item("factNodeValue")->property("text").toString(),
                     QStringLiteral("10.0.0.7"));
    }

    void buttonsChangeTheState() {
        selectAndLoad(makePod("web-1"));
        QCOMPARE(item("orderButton")->property("text").toString(), QStringLiteral("Newest First"));
        click("orderButton");
        QVERIFY(m_state->logView()->newestFirst());
        QCOMPARE(item("orderButton")->property("text").toString(), QStringLiteral("Oldest First"));

        click("increaseFontButton");
        QCOMPARE(m_state->logView()->logFontSize(), 12.0);
        QTRY_COMPARE(item("logLine")->property("font").value<QFont>().pixelSize(), 12);
        click("decreaseFontButton");
        click("decreaseFontButton");
        QCOMPARE(m_state->logView()->logFontSize(), 10.0);

        click("chip_info");
        QVERIFY(m_state->logView()->selectedLogLevels().contains(QStringLiteral("info")));
        QVERIFY(item("chip_info")->property("selected").toBool());
        click("chip_error");
        QVERIFY(!m_state->logView()->selectedLogLevels().contains(QStringLiteral("error")));
        QVERIFY(!item("chip_error")->property("selected").toBool());
    }

    // The log area shows the highlighted lines, the spinner alone while a fetch runs.
    void logAreaFollowsTheState() {
        selectAndLoad(makePod("web-1"));
        QObject *area = item("logArea");
        QVERIFY(area);
        auto *lines = m_window->findChild<LogLinesModel *>(QStringLiteral("logLines"));
        QVERIFY(lines);
        // The line's item holds the styled runs.
        QTRY_VERIFY(item("logLine"));
        QTextDocument *document =
            item("logLine")->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        const QTextCursor error = document->find(QStringLiteral("ERROR"));
        QVERIFY(!error.isNull());
        QCOMPARE(error.charFormat().foreground().color(), QColor("#F85149"));
        QCOMPARE(error.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(isShown("logList"));
        QVERIFY(!isShown("logsLoading"));
        // The lines are the filtered ones (starting levels: the INFO line is dropped).
        const auto selectAll = [&] { QVERIFY(QMetaObject::invokeMethod(area, "selectAll")); };
        const auto selected = [&] {
            QVariant text;
            QMetaObject::invokeMethod(area, "selectedText", Q_RETURN_ARG(QVariant, text));
            return text.toString();
        };
        selectAll();
        QCOMPARE(selected(), QStringLiteral("2024-01-15T10:30:45Z ERROR boom"));

        // Only a change of the shown text reaches the lines: font and order changes that leave
        // it as it is rebuild nothing.
        QSignalSpy textChanges(lines, &LogLinesModel::rebuilt);
        click("increaseFontButton");
        click("chip_warning");
        QCOMPARE(textChanges.count(), 0);
        click("chip_info");
        QCOMPARE(textChanges.count(), 1);
        QCOMPARE(selected(), QString()); // a new text drops the selection
        selectAll();
        // All five levels: the text as fetched (the final line break gives an empty last line
        // of its own).
        QCOMPARE(selected(), QStringLiteral("2024-01-15T10:30:45Z ERROR boom\nINFO fine\n"));
        QCOMPARE(lines->rowCount(), 3);

        m_state->refreshLogs();
        QVERIFY(isShown("logsLoading"));
        QVERIFY(!isShown("logList"));
        QTRY_VERIFY(!m_state->isLoadingLogs());
        QVERIFY(isShown("logList"));
    }

    // A drag selects across lines (shown in each line's item); Ctrl+C copies that range, and
    // the context menu copies it or selects everything.
    void mouseSelectionAcrossLinesIsCopied() {
        m_kubectl->respond({"logs", "web-2"}, "ERROR first line\nERROR second line\nERROR third\n");
        selectAndLoad(makePod("web-2"));
        QTRY_VERIFY(lineItem(2));
        // From "first" on line 0 to the end of "second" on line 1.
        const QPoint from = pointIn(0, 6);
        const QPoint to = pointIn(1, 12);
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
        QTest::mouseMove(m_window, pointIn(1, 3));
        QTest::mouseMove(m_window, to);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
        QCOMPARE(lineItem(0)->property("selectedText").toString(), QStringLiteral("first line"));
        QCOMPARE(lineItem(1)->property("selectedText").toString(), QStringLiteral("ERROR second"));
        QCOMPARE(lineItem(2)->property("selectedText").toString(), QString());
        Clipboard::setText(QString());
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(Clipboard::text(), QStringLiteral("first line\nERROR second"));

        // Dragging back above the anchor selects backwards.
        QTest::mousePress(m_window, Qt::LeftButton, {}, pointIn(1, 6));
        QTest::mouseMove(m_window, pointIn(0, 8));
        QTest::mouseMove(m_window, pointIn(0, 6));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, pointIn(0, 6));
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(Clipboard::text(), QStringLiteral("first line\nERROR "));

        // Right click: Select All, then Copy.
        QTest::mouseClick(m_window, Qt::RightButton, {}, pointIn(2, 2));
        QTRY_VERIFY(isShown("logSelectAll"));
        click("logSelectAll");
        QTRY_VERIFY(!isShown("logSelectAll"));
        QTest::mouseClick(m_window, Qt::RightButton, {}, pointIn(2, 2));
        QTRY_VERIFY(isShown("logCopySelection"));
        click("logCopySelection");
        // (The starting levels show no empty last line.)
        QTRY_COMPARE(Clipboard::text(),
                     QStringLiteral("ERROR first line\nERROR second line\nERROR third"));
    }

    // Line items are reused as rows scroll in and out: each shows its own row's text.
    void scrolledLinesShowTheirRows() {
        QByteArray log;
        for (int i = 0; i < 400; ++i)
            log += "ERROR line " + QByteArray::number(i) + '\n';
        m_kubectl->respond({"logs", "web-3"}, log);
        selectAndLoad(makePod("web-3"));
        // Whether every item in view shows its own row's text (and enough of them are in view);
        // the list lays reused items out on its next polish, so the check is waited for.
        const auto rowsShowTheirText = [this] {
            QQuickItem *list = item("logList");
            const auto children = list->property("contentItem").value<QQuickItem *>()->childItems();
            const qreal top = list->property("contentY").toReal();
            const qreal bottom = top + list->height();
            int shown = 0;
            // The items in view (a pooled item waiting for reuse stays a child, out of view).
            for (QQuickItem *child : children) {
                if (child->objectName() != QLatin1String("logLine") || !child->isVisible() ||
                    child->y() + child->height() <= top || child->y() >= bottom)
                    continue;
                const int row = child->property("index").toInt();
                if (child->property("text").toString() != QStringLiteral("ERROR line %1").arg(row))
                    return false;
                ++shown;
            }
            return shown > 5;
        };
        QTRY_VERIFY(lineItem(0));
        QTRY_VERIFY(rowsShowTheirText());
        QMetaObject::invokeMethod(item("logList"), "positionViewAtEnd");
        QTRY_VERIFY(lineItem(399));
        QTRY_VERIFY(rowsShowTheirText());
        QMetaObject::invokeMethod(item("logList"), "positionViewAtIndex", Q_ARG(int, 200),
                                  Q_ARG(int, 0));
        QTRY_VERIFY(lineItem(200));
        QTRY_VERIFY(rowsShowTheirText());
    }

    void followShowsTheNewestLines_data() {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("oldest first") << false;
        QTest::newRow("newest first") << true;
    }
    // The tail replaces the fetched lines with the view on the newest, and it stays there as
    // lines arrive.
    void followShowsTheNewestLines() {
        QFETCH(bool, newestFirst);
        followWeb5(newestFirst);
        QTRY_VERIFY(newestInView());
        const int rows = lines()->rowCount();
        QTRY_VERIFY(lines()->rowCount() >= rows + 10);
        QTRY_VERIFY(newestInView());
        QVERIFY(!isShown("newLinesChip"));
    }

    // Scrolled away while following: the chip counts every line that arrived since, and a
    // click on it goes to the newest line, which the view keeps to again.
    void newLinesChipCountsAndGoesToTheNewest_data() { followShowsTheNewestLines_data(); }
    void newLinesChipCountsAndGoesToTheNewest() {
        QFETCH(bool, newestFirst);
        followWeb5(newestFirst);
        QTRY_VERIFY(newestInView());
        QQuickItem *list = item("logList");
        const qreal top = list->property("originY").toReal();
        const qreal oldestEnd =
            newestFirst ? top + list->property("contentHeight").toReal() - list->height() : top;
        list->setProperty("contentY", oldestEnd);
        const int seenRows = lines()->rowCount();

        QQuickItem *chip = item("newLinesChip");
        QVERIFY(chip);
        QList<int> counts; // each count the chip showed, while it showed one
        const auto arrived = [&] {
            const int count = chip->property("count").toInt();
            if (chip->isVisible() && (counts.isEmpty() || counts.last() != count))
                counts.append(count);
            return lines()->rowCount() - seenRows;
        };
        QTRY_VERIFY(arrived() >= 20);
        QVERIFY(chip->isVisible());
        QCOMPARE(chip->property("count").toInt(), lines()->rowCount() - seenRows);
        QVERIFY(std::is_sorted(counts.cbegin(), counts.cend()));
        QVERIFY(!newestInView());

        click("newLinesChip");
        QTRY_VERIFY(newestInView());
        QVERIFY(!chip->isVisible());
        const int rows = lines()->rowCount();
        QTRY_VERIFY(lines()->rowCount() >= rows + 10);
        QTRY_VERIFY(newestInView());
        QVERIFY(!chip->isVisible());
    }

    void checkpointTabs() {
        selectAndLoad(makePod("web-1"));
        QVERIFY(!item("checkpointTabs"));
        click("checkpointButton");
        QCOMPARE(m_state->checkpoints()->count(), 1);
        QTRY_VERIFY(item("checkpointTab0"));
        QCOMPARE(item("checkpointTabCurrentLabel")->property("text").toString(),
                 QStringLiteral("Current"));
        QCOMPARE(item("checkpointTab0Label")->property("text").toString(),
                 QStringLiteral("CP 1 (09:05:03)"));
        QVERIFY(item("checkpointTabCurrent")->property("selected").toBool());
        // "Current" has no close mark (MouseArea's own "enabled" property says whether it reacts).
        QVERIFY(!item("checkpointTabCurrentRemove")->property("enabled").toBool());
        QVERIFY(item("checkpointTab0Remove")->property("enabled").toBool());

        click("checkpointTab0Select");
        QCOMPARE(m_state->checkpoints()->selectedIndex(), 0);
        QTRY_VERIFY(item("checkpointTab0")->property("selected").toBool());
        saveScreenshot(QStringLiteral("details-panel-checkpoint"));
        click("checkpointTab0Remove");
        QCOMPARE(m_state->checkpoints()->count(), 0);
        QCOMPARE(m_state->checkpoints()->selectedIndex(), -1);
        QTRY_VERIFY(!item("checkpointTabs"));
    }

    // A press that copies shows the window's label until its time is up; nothing to copy, no
    // label.
    void copyShowsTheWindowLabel() {
        QQuickItem *label = item("logsCopiedLabel");
        QVERIFY(label);
        QCOMPARE(label->property("interval").toInt(), 1500);
        label->setProperty("interval", 300);
        selectAndLoad(makePod("web-1"));
        QVERIFY(!label->isVisible());
        click("copyLogsButton");
        QVERIFY(label->isVisible());
        QCOMPARE(Clipboard::text(), QStringLiteral("2024-01-15T10:30:45Z ERROR boom\nINFO fine\n"));
        QTRY_VERIFY(!label->isVisible());

        m_state->createCheckpoint();
        click("copyLogsButton");
        QVERIFY(!label->isVisible());
    }

    // The code must be typed exactly: wrong, short and blank-padded entries are refused and
    // the dialog stays open with the text unchanged.
    void codeDialogRefusesInexactCodes_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("wrong") << "4321";
        QTest::newRow("short") << "123";
        QTest::newRow("blank-padded") << " 234";
        QTest::newRow("empty") << "";
    }
    void codeDialogRefusesInexactCodes() {
        QFETCH(QString, typed);
        selectAndLoad(makePod("web-1"));
        m_nextRandom = 234;
        click("deletePodButton");
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = object("deletePodDialog")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(item("confirmationCode")->property("text").toString(), QStringLiteral("1234"));
        QQuickItem *input = item("confirmationInput");
        QTRY_VERIFY(input->hasActiveFocus());
        typeText(typed);
        QCOMPARE(input->property("text").toString(), typed);
        click("deletePodConfirm");
        QCOMPARE(snackBars(), QStringList{"Invalid confirmation code|error"});
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(input->property("text").toString(), typed);
        QCOMPARE(item("confirmationCode")->property("text").toString(), QStringLiteral("1234"));
        QVERIFY(m_state->selectedPod());
    }

    void exactCodeDeletesThePod() {
        selectAndLoad(makePod("web-1"));
        m_nextRandom = 8999;
        click("deletePodButton");
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = object("deletePodDialog")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(item("confirmationInput")->hasActiveFocus());
        typeText(QStringLiteral("99990")); // a fifth character is refused
        QCOMPARE(item("confirmationInput")->property("text").toString(), QStringLiteral("9999"));
        saveScreenshot(QStringLiteral("delete-pod-dialog"));
        QTest::keyClick(m_window, Qt::Key_Return); // Enter does not confirm
        QVERIFY(dialog->property("opened").toBool());
        QVERIFY(snackBars().isEmpty());
        m_kubectl->clearCalls();
        click("deletePodConfirm");
        QTRY_VERIFY(!dialog); // closed: gone
        QTRY_COMPARE(snackBars(), QStringList{"Pod \"web-1\" deleted successfully|success"});
        QVERIFY(!m_kubectl->calls().isEmpty());
        QCOMPARE(m_kubectl->calls().first(), (QStringList{"--kubeconfig", "/k/alpha.cfg", "delete",
                                                          "pod", "-n", "team-a", "--", "web-1"}));
        QVERIFY(!m_state->selectedPod());
        QTRY_VERIFY(isShown("detailsEmptyText"));
    }

    // A fresh code per opening; Escape closes without deleting and the next opening starts empty.
    void escapeClosesAndTheNextOpeningIsFresh() {
        selectAndLoad(makePod("web-1"));
        m_nextRandom = 1;
        click("deletePodButton");
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = object("deletePodDialog")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(item("confirmationInput")->hasActiveFocus());
        typeText(QStringLiteral("10"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog); // closed: gone
        QVERIFY(m_state->selectedPod());

        m_nextRandom = 2;
        click("deletePodButton");
        QTRY_VERIFY((dialog = object("deletePodDialog")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(item("confirmationCode")->property("text").toString(), QStringLiteral("1002"));
        QCOMPARE(item("confirmationInput")->property("text").toString(), QString());
        click("deletePodCancel");
        QTRY_VERIFY(!dialog); // closed: gone
        QVERIFY(m_state->selectedPod());
        QVERIFY(snackBars().isEmpty());
    }
};

QTEST_MAIN(TestDetailsPanel)
#include "tst_details_panel.moc"
