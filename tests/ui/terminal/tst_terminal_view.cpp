// The terminal view in a window over a PTY running a shell script: keys typed reach the
// program, its output is drawn, a drag selects and Ctrl+Shift+C copies to the clipboard,
// Ctrl+Shift+V pastes, the wheel and Shift+PageUp scroll back, and the exit code shows under the
// screen that stays readable.

#include "item_finder.h"
#include "platform/clipboard.h"
#include "terminal/terminal_item.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_session.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

using quillmar::test::findItem;

namespace {

// Prints a history, then talks with the user.
const char *const script = "i=1; while [ $i -le 60 ]; do echo \"history $i\"; i=$((i+1)); done; "
                           "printf '\\033[32mready\\033[0m\\n'; "
                           "read typed; echo \"you typed: $typed\"; "
                           "read pasted; printf '\\033[1;31mpasted: %s\\033[0m\\n' \"$pasted\"; "
                           "read rest; exit 7";

// The screen row showing `text`, -1 when none.
int rowOf(const TerminalScreen *screen, const QString &text) {
    for (int row = 0; row < screen->rows(); ++row)
        if (screen->screenLine(row).text() == text)
            return row;
    return -1;
}

// Whether some pixel of the cells [col, col + count) of `row` is mostly of `channel`
// (0 red, 1 green).
bool cellsHaveColour(const QImage &image, const TerminalItem *item, int row, int col, int count,
                     int channel) {
    const QPointF origin = item->mapToScene(QPointF(0, 0));
    const qreal dpr = image.devicePixelRatio();
    const int x0 = int((origin.x() + col * item->cellWidth()) * dpr);
    const int x1 = int((origin.x() + (col + count) * item->cellWidth()) * dpr);
    const int y0 = int((origin.y() + row * item->cellHeight()) * dpr);
    const int y1 = int((origin.y() + (row + 1) * item->cellHeight()) * dpr);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const QColor c = image.pixelColor(x, y);
            const int main = channel == 0 ? c.red() : c.green();
            const int other =
                channel == 0 ? std::max(c.green(), c.blue()) : std::max(c.red(), c.blue());
            if (main > 150 && other < 100)
                return true;
        }
    }
    return false;
}

} // namespace

class TestTerminalView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    }

    void shellScriptInTheView();
};

void TestTerminalView::shellScriptInTheView() {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "import QtQuick.Window\n"
                      "import Quillmar\n"
                      "Window {\n"
                      "    width: 720; height: 420; visible: true\n"
                      "    TerminalView { objectName: \"terminalView\"; anchors.fill: parent }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/terminal-test.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QQuickItem *view = findItem(window, QStringLiteral("terminalView"));
    auto *item = qobject_cast<TerminalItem *>(findItem(window, QStringLiteral("terminalItem")));
    QVERIFY(view && item);
    QQuickItem *exitBar = findItem(window, QStringLiteral("terminalExitBar"));
    QVERIFY(exitBar);

    TerminalSession session(
        {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(script)});
    view->setProperty("session", QVariant::fromValue(&session));
    QCOMPARE(item->session(), &session);
    QVERIFY(!exitBar->isVisible());

    // The item's size in cells is the terminal's.
    QVERIFY(item->cols() > 20 && item->rows() > 10);
    QCOMPARE(item->cols(), int(item->width() / item->cellWidth()));
    QCOMPARE(item->rows(), int(item->height() / item->cellHeight()));
    TerminalScreen *screen = session.screen();
    QCOMPARE(screen->cols(), item->cols());
    QCOMPARE(screen->rows(), item->rows());

    QVERIFY(session.start());
    item->forceActiveFocus();
    QTRY_VERIFY(rowOf(screen, QStringLiteral("ready")) >= 0);
    QVERIFY(screen->scrollbackCount() > 0);

    // Drawn: the green "ready" is green on the window.
    const int readyRow = rowOf(screen, QStringLiteral("ready"));
    QTRY_VERIFY(cellsHaveColour(window->grabWindow(), item, readyRow, 0, 5, 1));

    // Scroll back with the wheel and Shift+PageUp; typing returns to the live screen.
    const QPoint centre =
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
    QCOMPARE(item->scrollOffset(), 3);
    QTest::keyClick(window, Qt::Key_PageUp, Qt::ShiftModifier);
    QCOMPARE(item->scrollOffset(), 3 + item->rows() - 1);

    // Typed keys reach the program (and bring the view back to the live screen).
    for (const char c : {'h', 'e', 'l', 'l', 'o'})
        QTest::keyClick(window, c);
    QCOMPARE(item->scrollOffset(), 0);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY(rowOf(screen, QStringLiteral("you typed: hello")) >= 0);
    const int typedRow = rowOf(screen, QStringLiteral("you typed: hello"));

    // A drag over "you typed" selects it; Ctrl+Shift+C puts it on the clipboard.
    Clipboard::setText(QString());
    auto cellPoint = [&](int row, int col) {
        return item->mapToScene(QPointF(col * item->cellWidth(), (row + 0.5) * item->cellHeight()))
            .toPoint();
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, cellPoint(typedRow, 0));
    QTest::mouseMove(window, cellPoint(typedRow, 5));
    QTest::mouseMove(window, cellPoint(typedRow, 9));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, cellPoint(typedRow, 9));
    QVERIFY(item->hasSelection());
    QCOMPARE(item->selectedText(), QStringLiteral("you typed"));
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Clipboard::text(), QStringLiteral("you typed"));

    // Ctrl+Shift+V pastes the clipboard (newline as Enter).
    Clipboard::setText(QStringLiteral("from the clipboard\n"));
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(rowOf(screen, QStringLiteral("pasted: from the clipboard")) >= 0);
    const int pastedRow = rowOf(screen, QStringLiteral("pasted: from the clipboard"));
    QTRY_VERIFY(cellsHaveColour(window->grabWindow(), item, pastedRow, 0, 7, 0));

    // Ctrl+D (end of input) lets the script end with its code, shown under the screen.
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    QTRY_VERIFY(session.hasEnded());
    QCOMPARE(session.exitCode(), 7);
    QTRY_VERIFY(exitBar->isVisible());
    QCOMPARE(findItem(window, QStringLiteral("terminalExitText"))->property("text").toString(),
             QStringLiteral("Process exited with code 7"));
    // The screen stays readable above it, the selection too.
    QVERIFY(item->height() + exitBar->height() <= view->height());
    QVERIFY(rowOf(screen, QStringLiteral("you typed: hello")) >= 0);
    QCOMPARE(item->selectedText(), QStringLiteral("you typed"));

    const QString dir = QStringLiteral(QUILLMAR_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(window->grabWindow().save(dir + QStringLiteral("/terminal-view.png")));
}

QTEST_MAIN(TestTerminalView)
#include "tst_terminal_view.moc"
