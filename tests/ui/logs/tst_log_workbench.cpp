// The find bar, the save dialog and the keyboard shortcuts of the log viewer in an offscreen
// window, driven by real key and mouse events over the home screen state and the fake kubectl.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "log_panel_harness.h"
#include "logs/log_find_state.h"
#include "logs/log_lines_model.h"
#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "screens/home_screen_state.h"

#include <QPointer>
#include <QFile>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

using quillmar::test::kEmptyList;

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
    property alias elsewhere: elsewhere
    function showSnackBar(text, kind) {
        snackBars = snackBars.concat([text + "|" + kind]);
    }
    function showLogsCopied() {}
    // Something outside the panel that can hold the keyboard focus (the lists, in the app).
    TextField {
        id: elsewhere
        objectName: "elsewhere"
        width: 200
    }
    FilePicker {
        id: picker
        objectName: "filePicker"
    }
    DetailsPanel {
        id: panel
        anchors.fill: parent
        anchors.topMargin: 48
        filePicker: picker
    }
}
)";

// 300 lines; "needle" in lines 5, 150 and 290 (the middle one as "Needle"), every line an ERROR
// line so that the starting filter shows them all; line 2 is INFO only.
QByteArray longLog() {
    QByteArray log;
    for (int i = 0; i < 300; ++i) {
        if (i == 2) {
            log += "10:00:02 INFO needle in an info line\n";
            continue;
        }
        log += QByteArray("10:00:00 ERROR line ") + QByteArray::number(i);
        if (i == 5 || i == 290)
            log += " needle";
        if (i == 150)
            log += " Needle";
        log += '\n';
    }
    return log;
}

} // namespace

class TestLogWorkbench : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::LogPanelHarness> m_panel;
    HomeScreenState *m_state = nullptr;
    QQuickWindow *m_window = nullptr;

    QQuickItem *item(const char *name) const { return m_panel->item(QLatin1StringView(name)); }
    LogFind *find() const { return m_window->findChild<LogFind *>(QStringLiteral("logFind")); }
    QString counter() const { return item("findCounter")->property("text").toString(); }
    bool findOpen() const { return item("logFindBar")->isVisible(); }
    LogLinesModel *lines() const {
        return m_window->findChild<LogLinesModel *>(QStringLiteral("logLines"));
    }
    QQuickItem *list() const { return item("logList"); }
    QStringList snackBars() const { return m_window->property("snackBars").toStringList(); }
    int logFetches() const {
        const QList<QStringList> calls = m_kubectl->calls();
        return int(std::count_if(calls.begin(), calls.end(),
                                 [](const QStringList &argv) { return argv.contains("logs"); }));
    }

    void click(const char *name) { m_panel->click(QLatin1StringView(name)); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(m_window, k, mods); }
    void typeText(const QString &text) { m_panel->typeText(text); }

    QQuickItem *lineItem(int row) const { return m_panel->lineItem(row); }
    QTextDocument *lineDocument(int row) const {
        QQuickItem *line = lineItem(row);
        return line ? line->property("textDocument").value<QQuickTextDocument *>()->textDocument()
                    : nullptr;
    }
    // The backgrounds drawn on shown line `row`: "offset+length" per stretch.
    QStringList backgrounds(int row) const {
        QTextDocument *doc = lineDocument(row);
        if (!doc)
            return {QStringLiteral("(not in view)")};
        QStringList out;
        qsizetype start = -1;
        qsizetype end = -1;
        for (auto it = doc->firstBlock().begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().hasProperty(QTextFormat::BackgroundBrush))
                continue;
            if (f.position() != end) {
                if (start >= 0)
                    out << QStringLiteral("%1+%2").arg(start).arg(end - start);
                start = f.position();
            }
            end = f.position() + f.length();
        }
        if (start >= 0)
            out << QStringLiteral("%1+%2").arg(start).arg(end - start);
        return out;
    }
    QColor foregroundAt(int row, int offset) const {
        QTextDocument *doc = lineDocument(row);
        if (!doc)
            return {};
        QTextCursor cursor(doc);
        cursor.setPosition(offset + 1);
        return cursor.charFormat().foreground().color();
    }
    // Where shown line `row` starts in the shown text.
    qsizetype lineStart(int row) const {
        const QStringList shown = lines()->shownText().split(u'\n');
        qsizetype at = 0;
        for (int i = 0; i < row; ++i)
            at += shown[i].size() + 1;
        return at;
    }
    void revealLine(int row) {
        QMetaObject::invokeMethod(item("logArea"), "revealLine", Q_ARG(QVariant, row));
    }
    // Whether shown line `row` lies wholly inside the view.
    bool lineInView(int row) const {
        QQuickItem *line = lineItem(row);
        if (!line)
            return false;
        const QRectF r = line->mapRectToItem(list(), line->boundingRect());
        return r.top() >= -0.5 && r.bottom() <= list()->height() + 0.5;
    }

    // Focus in the panel: a click on the log text (in the middle of the log area, as the text
    // itself is taller than the window), as a user would.
    void focusLogText() {
        click("logArea");
        QTRY_VERIFY(item("detailsPanel")->hasActiveFocus());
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
        m_kubectl->respond({"logs", "web-1"}, longLog());
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>(kHarness);
        m_state = m_panel->state();
        QVERIFY(m_state);
        m_state->logSession()->setClock(
            [] { return QDateTime(QDate(2024, 3, 4), QTime(9, 5, 3)); });
        m_window = m_panel->window();
        QVERIFY(m_window);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_state->selectPod(quillmar::test::panelPod(QStringLiteral("web-1")));
        QTRY_VERIFY(m_state->logs().has_value() && !m_state->isLoadingLogs());
        QTRY_VERIFY(lines());
        QTRY_COMPARE(lines()->rowCount(), 299); // the INFO line is filtered out
        QTRY_VERIFY(lineItem(0));
        m_kubectl->clearCalls();
    }

    void cleanup() {
        m_panel.reset();
        m_window = nullptr;
        m_state = nullptr;
        m_kubectl.reset();
    }

    void findHighlightsStepsAndScrolls() {
        QVERIFY(!findOpen());
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(findOpen());
        QTRY_VERIFY(item("findField")->hasActiveFocus());
        typeText(QStringLiteral("needle"));
        QTRY_COMPARE(counter(), QStringLiteral("1 / 3"));

        // Lines 5, 150 and 290 of the log are shown lines 4, 149 and 289 (the INFO line is
        // hidden).
        const int rows[] = {4, 149, 289};
        const QString text = lines()->lineText(4);
        const int at = int(text.indexOf(QStringLiteral("needle")));
        QTRY_COMPARE(backgrounds(4), QStringList{QStringLiteral("%1+6").arg(at)});
        // Lines far from the view have no item: they are styled when they scroll in.
        QVERIFY(!lineItem(rows[1]));
        QCOMPARE(backgrounds(10), QStringList());
        // The highlighter's colours stay under the match backgrounds.
        QCOMPARE(foregroundAt(4, int(text.indexOf(QStringLiteral("ERROR")))), QColor("#F85149"));
        QCOMPARE(foregroundAt(4, 0), QColor("#39C5CF"));
        // The current match reads in the page colour on the brighter background.
        QCOMPARE(foregroundAt(4, at), QColor("#0D1117"));

        auto currentInView = [&] { return lineInView(find()->currentLine()); };
        const double top = list()->property("contentY").toDouble();

        key(Qt::Key_Return);
        QTRY_COMPARE(counter(), QStringLiteral("2 / 3"));
        QCOMPARE(find()->currentLine(), rows[1]);
        QCOMPARE(find()->currentStart(),
                 lineStart(rows[1]) + lines()->lineText(rows[1]).indexOf(QStringLiteral("Needle")));
        QTRY_VERIFY(list()->property("contentY").toDouble() > top);
        QTRY_VERIFY(currentInView());
        QTRY_COMPARE(backgrounds(rows[1]).size(), 1);
        key(Qt::Key_Return);
        QTRY_COMPARE(counter(), QStringLiteral("3 / 3"));
        QTRY_VERIFY(currentInView());
        key(Qt::Key_Return); // wraps to the first
        QTRY_COMPARE(counter(), QStringLiteral("1 / 3"));
        QTRY_VERIFY(currentInView());
        QTRY_COMPARE(foregroundAt(4, at), QColor("#0D1117"));
        key(Qt::Key_Return, Qt::ShiftModifier); // and back past the first
        QTRY_COMPARE(counter(), QStringLiteral("3 / 3"));
        QTRY_VERIFY(currentInView());
        key(Qt::Key_F3);
        QTRY_COMPARE(counter(), QStringLiteral("1 / 3"));
        key(Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE(counter(), QStringLiteral("3 / 3"));

        click("findCaseToggle");
        QTRY_COMPARE(counter(), QStringLiteral("2 / 2"));
        QVERIFY(item("findField")->hasActiveFocus()); // the toggle leaves the keys with the field
        // "Needle" is no match now; its line shows no background when it comes into view.
        revealLine(149);
        QTRY_VERIFY(lineItem(149));
        QTRY_COMPARE(backgrounds(149), QStringList());
        click("findCaseToggle");
        QTRY_COMPARE(find()->count(), 3);
        QTRY_COMPARE(backgrounds(149).size(), 1);     // in view: styled at once
        QCOMPARE(counter(), QStringLiteral("3 / 3")); // kept its place, and scrolled there

        click("findRegexToggle");
        QVERIFY(find()->regex());
        const int viewBlock = find()->currentLine();
        QCOMPARE(backgrounds(viewBlock).size(), 1);
        QVERIFY(item("findField")->hasActiveFocus());
        key(Qt::Key_ParenLeft); // "needle(": an open group
        QTRY_VERIFY(!find()->error().isEmpty());
        QCOMPARE(counter(), find()->error());
        QTRY_COMPARE(backgrounds(viewBlock), QStringList());
        key(Qt::Key_Backspace);
        QTRY_COMPARE(find()->count(), 3);

        // Screenshot for the README (Enter still steps, after the toggles' clicks).
        const QString before = counter();
        key(Qt::Key_Return);
        QTRY_VERIFY(counter() != before);
        const QString dir = QStringLiteral(QUILLMAR_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(m_window->grabWindow().save(dir + QStringLiteral("/find.png")));

        const int shownBlock = find()->currentLine();
        QCOMPARE(backgrounds(shownBlock).size(), 1);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!findOpen());
        QTRY_COMPARE(backgrounds(shownBlock), QStringList());
        QVERIFY(item("detailsPanel")->hasActiveFocus()); // the log text has the focus back
    }

    // Find works on the shown text: after the level filter, and on a checkpoint's text.
    void findFollowsTheFilterAndCheckpoints() {
        click("findButton");
        QTRY_VERIFY(findOpen());
        typeText(QStringLiteral("needle"));
        QTRY_COMPARE(find()->count(), 3);
        click("chip_info"); // the INFO line shows now
        QTRY_COMPARE(find()->count(), 4);

        key(Qt::Key_B, Qt::ControlModifier); // checkpoint: "Current" empties
        QTRY_COMPARE(m_state->checkpoints()->count(), 1);
        QTRY_COMPARE(find()->count(), 0);
        QCOMPARE(counter(), QStringLiteral("No matches"));
        m_state->checkpoints()->select(0);
        QTRY_COMPARE(find()->count(), 4);
        QTRY_COMPARE(backgrounds(2).size(), 1); // the INFO line is shown line 2 now
    }

    void shortcutsActOnTheLogs() {
        key(Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(m_state->logView()->logFontSize(), 12.0);
        key(Qt::Key_Minus, Qt::ControlModifier);
        key(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(m_state->logView()->logFontSize(), 10.0);
        key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(m_state->logView()->logFontSize(), 11.0);

        Clipboard::setText(QString());
        key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(Clipboard::text(), QString::fromUtf8(longLog()));

        const QString path = QDir(m_panel->dir()).filePath(QStringLiteral("saved.log"));
        m_state->logSession()->logSaver()->scriptSave(path, LogSaver::Form::Whole);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(snackBars(), QStringList{"Logs saved to " + path + "|success"});

        key(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(m_state->checkpoints()->count(), 1);
    }

    // F5 and Ctrl+R refresh the logs only while the focus is in the panel; elsewhere (the lists,
    // in the app) the same keys are theirs.
    void refreshKeysNeedThePanelFocus() {
        item("elsewhere")->forceActiveFocus();
        key(Qt::Key_F5);
        key(Qt::Key_R, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(logFetches(), 0);
        QVERIFY(!m_state->isLoadingLogs());

        focusLogText();
        key(Qt::Key_F5);
        QTRY_COMPARE(logFetches(), 1);
        QTRY_VERIFY(!m_state->isLoadingLogs());
        key(Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(logFetches(), 2);
        QTRY_VERIFY(!m_state->isLoadingLogs());
        // The other shortcuts work with the focus there too.
        key(Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(m_state->logView()->logFontSize(), 12.0);
        // Selected text is copied with the usual key.
        QQuickItem *area = item("logArea");
        area->setProperty("anchorRow", 0);
        area->setProperty("anchorColumn", 0);
        area->setProperty("cursorRow", 0);
        area->setProperty("cursorColumn", 8);
        Clipboard::setText(QString());
        key(Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(Clipboard::text(), QStringLiteral("10:00:00"));
    }

    void noShortcutWhileADialogIsOpen() {
        focusLogText();
        click("deletePodButton");
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = m_window->findChild<QObject *>(QStringLiteral("deletePodDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        key(Qt::Key_Equal, Qt::ControlModifier);
        key(Qt::Key_B, Qt::ControlModifier);
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_S, Qt::ControlModifier);
        key(Qt::Key_F5);
        QCoreApplication::processEvents();
        QCOMPARE(m_state->logView()->logFontSize(), 11.0);
        QCOMPARE(m_state->checkpoints()->count(), 0);
        QVERIFY(!findOpen());
        QCOMPARE(m_state->logSession()->logSaver()->requestCount(), 0);
        QCOMPARE(logFetches(), 0);

        key(Qt::Key_Escape);
        QTRY_VERIFY(!dialog); // closed: gone
        key(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(m_state->checkpoints()->count(), 1);
    }

    // The real dialog answers the saver: proposed name, the choice of whole text, Save.
    void saveDialogWritesTheChoice() {
        key(Qt::Key_S, Qt::ControlModifier);
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = m_window->findChild<QObject *>(QStringLiteral("logSaveDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem *input = item("logSavePathInput");
        QVERIFY(input->property("text").toString().endsWith(
            QStringLiteral("/web-1-20240304-090503.log")));
        QTRY_VERIFY(input->hasActiveFocus());
        const QString path = QDir(m_panel->dir()).filePath(QStringLiteral("chosen.log"));
        input->setProperty("text", path);
        click("logSaveWhole");
        click("logSaveButton");
        QTRY_VERIFY(!dialog); // closed: gone
        QTRY_COMPARE(snackBars(), QStringList{"Logs saved to " + path + "|success"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), longLog());

        // Opened again: as shown is the default once more; Esc cancels without writing.
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY((dialog = m_window->findChild<QObject *>(QStringLiteral("logSaveDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(item("logSaveShown")->property("checked").toBool());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!dialog); // closed: gone
        QTRY_VERIFY(!m_state->logSession()->logSaver()->isOpen());
        QCOMPARE(snackBars().size(), 1);
    }

    // Where the logs' buttons do not fit, the first ones by their order go into "More", whose
    // items do what the buttons do; follow and refresh keep their buttons.
    void buttonsThatDoNotFitGoIntoMore() {
        QVERIFY(!item("logsMoreButton")->isVisible());
        m_window->setWidth(300);
        QTRY_VERIFY(item("logsMoreButton")->isVisible());
        QQuickItem *header = item("logsHeader");
        const auto rect = [](QQuickItem *i) {
            return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        };
        QVERIFY(rect(item("logsMoreButton")).right() <= rect(header).right());
        for (const char *name : {"fieldsViewButton", "orderButton"})
            QVERIFY2(!item(name)->isVisible(), name);
        for (const char *name : {"findButton", "followButton", "refreshLogsButton"})
            QVERIFY2(item(name)->isVisible() && rect(header).contains(rect(item(name))), name);
        click("logsMoreButton");
        QTRY_VERIFY(item("menuOrder")->isVisible() && item("menuOrder")->height() > 0);
        // What still has its button is not in the menu.
        QVERIFY(!item("menuFind")->isVisible());
        QCOMPARE(item("menuOrder")->property("text").toString(), QStringLiteral("Newest First"));
        click("menuOrder");
        QTRY_VERIFY(m_state->logView()->newestFirst());
        m_window->setWidth(1200);
        QTRY_VERIFY(!item("logsMoreButton")->isVisible());
        QVERIFY(item("orderButton")->isVisible());
    }

    // Browse asks the file dialog's save form, starting from the typed path; its choice is
    // typed in, a cancel keeps what was there.
    void saveDialogBrowses() {
        auto *picker = m_window->findChild<FilePicker *>(QStringLiteral("filePicker"));
        QVERIFY(picker);
        key(Qt::Key_S, Qt::ControlModifier);
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = m_window->findChild<QObject *>(QStringLiteral("logSaveDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        const QString proposed = item("logSavePathInput")->property("text").toString();
        const QString chosen = QDir(m_panel->dir()).filePath(QStringLiteral("picked.log"));
        picker->scriptPick(chosen);
        click("logSaveBrowse");
        QTRY_COMPARE(item("logSavePathInput")->property("text").toString(), chosen);
        QCOMPARE(picker->requests().size(), 1);
        QVERIFY(picker->requests().at(0).saving);
        QCOMPARE(picker->requests().at(0).proposedPath, proposed);
        picker->scriptCancel();
        click("logSaveBrowse");
        QTRY_COMPARE(picker->requests().size(), 2);
        QCOMPARE(picker->requests().at(1).proposedPath, chosen);
        QTRY_VERIFY(item("logSavePathInput")->hasActiveFocus());
        QCOMPARE(item("logSavePathInput")->property("text").toString(), chosen);
        click("logSaveButton");
        QTRY_VERIFY(!dialog); // closed: gone
        QTRY_COMPARE(snackBars(), QStringList{"Logs saved to " + chosen + "|success"});
    }

    // Saving over an existing file asks in the dialog, naming the file; the raw form says what
    // it keeps.
    void saveDialogAsksBeforeReplacing() {
        const QString path = QDir(m_panel->dir()).filePath(QStringLiteral("chosen.log"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
        old.close();
        key(Qt::Key_S, Qt::ControlModifier);
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = m_window->findChild<QObject *>(QStringLiteral("logSaveDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        item("logSavePathInput")->setProperty("text", path);
        QVERIFY(item("logSaveFormNote")
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("left out")));
        click("logSaveRaw");
        QVERIFY(item("logSaveFormNote")
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("a terminal that shows the file may act on them")));
        QVERIFY(!item("logSaveReplaceQuestion")->isVisible());
        click("logSaveButton");
        QTRY_VERIFY(item("logSaveReplaceQuestion")->isVisible());
        QCOMPARE(item("logSaveReplaceQuestion")->property("text").toString(),
                 QStringLiteral("chosen.log exists already. Replace it?"));
        QCOMPARE(item("logSaveButton")->property("text").toString(), QStringLiteral("Replace"));
        QVERIFY(dialog->property("visible").toBool());
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old content\n"));
        kept.close();

        // Another path drops the question; back to the same file, it is asked again.
        item("logSavePathInput")->setProperty("text", path + QStringLiteral(".new"));
        QVERIFY(!item("logSaveReplaceQuestion")->isVisible());
        QCOMPARE(item("logSaveButton")->property("text").toString(), QStringLiteral("Save"));
        item("logSavePathInput")->setProperty("text", path);
        click("logSaveButton");
        QTRY_VERIFY(item("logSaveReplaceQuestion")->isVisible());
        click("logSaveButton");
        QTRY_VERIFY(!dialog); // closed: gone
        QTRY_COMPARE(snackBars(), QStringList{"Logs saved to " + path + "|success"});
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), longLog());
    }

    void tooltipsNameTheShortcuts_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("find") << "findButton"
                              << "Find (Ctrl+F)";
        QTest::newRow("smaller") << "decreaseFontButton"
                                 << "Decrease Font Size (Ctrl+-)";
        QTest::newRow("larger") << "increaseFontButton"
                                << "Increase Font Size (Ctrl+=)";
        QTest::newRow("copy") << "copyLogsButton"
                              << "Copy Logs (Ctrl+Shift+C)";
        QTest::newRow("save") << "saveLogsButton"
                              << "Save Logs (Ctrl+S)";
        QTest::newRow("checkpoint") << "checkpointButton"
                                    << "Checkpoint (Ctrl+B)";
        QTest::newRow("refresh") << "refreshLogsButton"
                                 << "Refresh Logs (F5)";
        QTest::newRow("wrap") << "wrapButton"
                              << "Don't Wrap Lines (Alt+Z)";
    }

    void tooltipsNameTheShortcuts() {
        QFETCH(QString, button);
        QFETCH(QString, tooltip);
        QQuickItem *b = item(button.toLatin1().constData());
        QVERIFY(b);
        QCOMPARE(b->property("text").toString(), tooltip);
    }
};

QTEST_MAIN(TestLogWorkbench)
#include "tst_log_workbench.moc"
