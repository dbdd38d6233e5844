// Wrap on and off in the log area of an offscreen window, over the home screen state and the
// fake kubectl: the toggle, the rows' heights and the sideways scroll bar, find's sideways
// reveal, selection and copy, Shift with the wheel, following, and the setting across pods.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "log_panel_harness.h"
#include "logs/log_filter.h"
#include "logs/log_find_state.h"
#include "logs/log_lines_model.h"
#include "platform/clipboard.h"
#include "screens/home_screen_state.h"
#include "utils/theme.h"

#include <QQuickItem>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

using quillmar::test::kEmptyList;

// Shown row 1 is 3,000 characters with "needle" at its end; row 3 is 20,000, its "needle" past
// the cut; the others are short (row 0 with "needle" near its start).
const QString kLongRow =
    QStringLiteral("ERROR wide ") + QString(2980, u'w') + QStringLiteral(" needle");
const QString kCutRow = QStringLiteral("ERROR cut ") + QString(14990, u'c') +
                        QStringLiteral(" needle ") + QString(4992, u'c');

QByteArray wideLog() {
    return "ERROR a needle here\n" + kLongRow.toUtf8() + "\nERROR short\n" + kCutRow.toUtf8() +
           "\nERROR last\n";
}

} // namespace

class TestLogWrap : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::LogPanelHarness> m_panel;
    HomeScreenState *m_state = nullptr;
    QQuickWindow *m_window = nullptr;

    QQuickItem *item(const char *name) const { return m_panel->item(QLatin1StringView(name)); }
    QQuickItem *list() const { return item("logList"); }
    QQuickItem *sideBar() const { return item("logHorizontalScrollBar"); }
    LogLinesModel *lines() const {
        return m_window->findChild<LogLinesModel *>(QStringLiteral("logLines"));
    }
    LogFind *find() const { return m_window->findChild<LogFind *>(QStringLiteral("logFind")); }
    QQuickItem *lineItem(int row) const { return m_panel->lineItem(row); }
    bool wrap() const { return m_state->logView()->wrap(); }
    // The height of shown row `row`'s item; -1 while it has none.
    double rowHeight(int row) const {
        QQuickItem *line = lineItem(row);
        return line ? line->height() : -1;
    }
    double contentX() const { return list()->property("contentX").toDouble(); }
    double contentWidth() const { return list()->property("contentWidth").toDouble(); }

    // Where column `column` of shown row `row` is drawn, in the list's coordinates.
    QRectF columnRect(int row, int column) const {
        QQuickItem *line = lineItem(row);
        if (!line)
            return {};
        QRectF r;
        QMetaObject::invokeMethod(line, "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                                  Q_ARG(int, column));
        return line->mapRectToItem(list(), r);
    }
    bool columnInView(int row, int column) const {
        const QRectF r = columnRect(row, column);
        return r.isValid() && r.left() >= 0 && r.right() <= list()->width();
    }
    // The pixels other than the page's colour in shown row `row`'s band, from x `from` (in
    // the window) to the list's right edge less the scroll bar.
    int inkRightOf(int row, int from) const {
        QQuickItem *line = lineItem(row);
        if (!line)
            return -1;
        const QImage shot = m_window->grabWindow();
        const QRectF band = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        const QRectF view = list()->mapRectToScene(QRectF(0, 0, list()->width(), 1));
        const QColor page(QString::fromLatin1(AppTheme::background));
        int ink = 0;
        for (int y = int(band.top()) + 1; y < int(band.bottom()) - 1; ++y) {
            for (int x = from; x < int(view.right()) - 20; ++x)
                ink += shot.pixelColor(x, y) != page ? 1 : 0;
        }
        return ink;
    }
    QPoint pointIn(int row, int column) const {
        const QRectF r = columnRect(row, column);
        return list()->mapToScene(QPointF(r.left() + 1, r.center().y())).toPoint();
    }
    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers) const {
        const QPointF at = list()->mapToScene(QPointF(list()->width() / 2, list()->height() / 2));
        QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &event);
    }
    void load(const char *pod, const QByteArray &log) {
        m_kubectl->respond({"logs", pod}, log);
        m_state->selectPod(quillmar::test::panelPod(QLatin1StringView(pod)));
        QTRY_VERIFY(m_state->logs().has_value() && !m_state->isLoadingLogs());
        QTRY_VERIFY(lines() && lines()->rowCount() > 0);
        QTRY_VERIFY(lineItem(0));
    }
    void unwrap() {
        if (wrap())
            QTest::keyClick(m_window, Qt::Key_Z, Qt::AltModifier);
        QVERIFY(!wrap());
        QTRY_VERIFY(contentWidth() > list()->width());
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
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>();
        m_state = m_panel->state();
        QVERIFY(m_state);
        m_window = m_panel->window();
        QVERIFY(m_window);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        load("web-1", wideLog());
        QCOMPARE(lines()->rowCount(), 5);
    }

    void cleanup() {
        m_panel.reset();
        m_window = nullptr;
        m_state = nullptr;
        m_kubectl.reset();
    }

    // The button, Alt+Z and the "More" menu's entry each flip the setting; the button's tooltip
    // names what a press does, with the shortcut.
    void toggleByButtonShortcutAndMenu() {
        QVERIFY(wrap());
        QCOMPARE(item("wrapButton")->property("text").toString(),
                 QStringLiteral("Don't Wrap Lines (Alt+Z)"));
        m_panel->click(QStringLiteral("wrapButton"));
        QVERIFY(!wrap());
        QCOMPARE(item("wrapButton")->property("text").toString(),
                 QStringLiteral("Wrap Lines (Alt+Z)"));
        QVERIFY(!item("wrapButton")->property("checked").toBool());
        QTest::keyClick(m_window, Qt::Key_Z, Qt::AltModifier);
        QVERIFY(wrap());
        QVERIFY(item("wrapButton")->property("checked").toBool());

        m_window->setWidth(300);
        QTRY_VERIFY(item("logsMoreButton")->isVisible());
        QVERIFY(!item("wrapButton")->isVisible());
        m_panel->click(QStringLiteral("logsMoreButton"));
        QTRY_VERIFY(item("menuWrap")->isVisible() && item("menuWrap")->height() > 0);
        QCOMPARE(item("menuWrap")->property("text").toString(),
                 QStringLiteral("Don't Wrap Lines (Alt+Z)"));
        m_panel->click(QStringLiteral("menuWrap"));
        QTRY_VERIFY(!wrap());
    }

    // Wrapped, a long row takes several lines of the view's width and nothing scrolls
    // sideways; unwrapped, every row is one line high and the content is as wide as the widest
    // row (the cut one: drawn up to the cut and its marker), with the sideways scroll bar.
    void rowsAndTheSidewaysScrollBar() {
        const double lineHeight = lineItem(0)->height();
        QVERIFY(lineItem(1)->height() > 3 * lineHeight);
        QVERIFY(lineItem(3)->height() > 3 * lineHeight);
        QCOMPARE(lineItem(1)->width(), list()->width());
        QVERIFY(!sideBar()->isVisible());
        QCOMPARE(contentWidth(), list()->width());

        unwrap();
        for (int row = 0; row < 5; ++row)
            QTRY_COMPARE(rowHeight(row), lineHeight);
        QTRY_VERIFY(sideBar()->isVisible());
        // What is drawn follows: right of short row 2's text lies only the page (where the
        // wide row above would run on if it were still drawn wrapped).
        QTRY_COMPARE(inkRightOf(2, 400), 0);
        // The cut row is the widest: its marker's end is the content's end, less the padding.
        const int drawnEnd =
            int(logview::kMaxShownLineLength + logview::moreCharactersText(10000).size());
        QCOMPARE(lines()->drawnColumn(3, int(kCutRow.size())), drawnEnd);
        const double end = columnRect(3, drawnEnd).right() + contentX();
        QVERIFY2(end <= contentWidth() && end > contentWidth() - 40,
                 qPrintable(QStringLiteral("%1 of %2").arg(end).arg(contentWidth())));
        const QString dir = QStringLiteral(QUILLMAR_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(m_window->grabWindow().save(dir + QStringLiteral("/logs-unwrapped.png")));

        // Only short rows: no sideways scrolling, although wrap stays off.
        load("web-2", "ERROR one\nERROR two\n");
        QVERIFY(!wrap());
        QTRY_COMPARE(contentWidth(), list()->width());
        QVERIFY(!sideBar()->isVisible());
        // Back to wrapped: the long row wraps again, and the view is as wide as the list.
        load("web-1", wideLog());
        QTRY_VERIFY(sideBar()->isVisible());
        QTest::keyClick(m_window, Qt::Key_Z, Qt::AltModifier);
        QVERIFY(wrap());
        QTRY_VERIFY(rowHeight(1) > 3 * lineHeight);
        QTRY_VERIFY(!sideBar()->isVisible());
        QCOMPARE(contentWidth(), list()->width());
        QCOMPARE(contentX(), 0.0);
    }

    // Unwrapped, stepping through the matches scrolls sideways to each: far right, past the cut
    // (to the marker that stands for it), and back to one near a line's start.
    void findRevealsTheMatchSideways() {
        unwrap();
        QCOMPARE(contentX(), 0.0);
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(item("findField")->hasActiveFocus());
        m_panel->typeText(QStringLiteral("needle"));
        QTRY_COMPARE(find()->count(), 3);
        QCOMPARE(find()->currentLine(), 0);
        QCOMPARE(contentX(), 0.0);

        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(find()->currentLine(), 1);
        const int at = int(kLongRow.indexOf(QStringLiteral("needle")));
        QTRY_VERIFY(contentX() > list()->width());
        QVERIFY(columnInView(1, at));
        QVERIFY(columnInView(1, at + 6));

        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(find()->currentLine(), 3);
        const int markerEnd = lines()->drawnColumn(3, find()->currentColumn());
        QTRY_VERIFY(columnInView(3, markerEnd));
        QVERIFY(columnInView(3, int(logview::kMaxShownLineLength) + 1)); // the marker's start

        QTest::keyClick(m_window, Qt::Key_Return); // back to the first
        QTRY_COMPARE(find()->currentLine(), 0);
        QTRY_COMPARE(contentX(), 0.0);
        QVERIFY(columnInView(0, 8));

        // Wrapped, nothing scrolls sideways.
        QTest::keyClick(m_window, Qt::Key_Z, Qt::AltModifier);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(find()->currentLine(), 1);
        QCOMPARE(contentX(), 0.0);
    }

    // Unwrapped, a drag selects across rows and copy takes the text, also scrolled sideways.
    void selectionAndCopyUnwrapped() {
        unwrap();
        QTest::mousePress(m_window, Qt::LeftButton, {}, pointIn(0, 8));
        QTest::mouseMove(m_window, pointIn(1, 3));
        QTest::mouseMove(m_window, pointIn(2, 5));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, pointIn(2, 5));
        Clipboard::setText(QString());
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(Clipboard::text(),
                     QStringLiteral("needle here\n") + kLongRow + QStringLiteral("\nERROR"));

        // Scrolled sideways: the columns under the mouse are the ones selected; a press right of
        // a short row's end takes that row's end.
        QMetaObject::invokeMethod(item("logArea"), "scrollSidewaysTo", Q_ARG(QVariant, 2000.0));
        QTRY_COMPARE(contentX(), 2000.0);
        const int first = int(kLongRow.indexOf(u'w')) + 400;
        QVERIFY(columnInView(1, first) && columnInView(1, first + 10));
        QTest::mousePress(m_window, Qt::LeftButton, {}, pointIn(1, first));
        QTest::mouseMove(m_window, pointIn(1, first + 10));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, pointIn(1, first + 10));
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(Clipboard::text(), kLongRow.mid(first, 10));

        const QPoint rightOfRow2 =
            pointIn(1, first + 5) + QPoint(0, int(lineItem(2)->y() - lineItem(1)->y()));
        QTest::mousePress(m_window, Qt::LeftButton, {}, pointIn(1, first));
        QTest::mouseMove(m_window, rightOfRow2);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, rightOfRow2);
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(Clipboard::text(), kLongRow.mid(first) + QStringLiteral("\nERROR short"));
    }

    // Shift with the wheel scrolls sideways, within the content; a plain wheel scrolls down and
    // not sideways. Wrapped, Shift and the wheel do not scroll sideways.
    void shiftWheelScrollsSideways() {
        QByteArray log = wideLog();
        for (int i = 0; i < 200; ++i)
            log += "ERROR filler " + QByteArray::number(i) + '\n';
        load("web-3", log);
        wheel(QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(contentX(), 0.0);

        unwrap();
        wheel(QPoint(0, -120), Qt::ShiftModifier);
        QTRY_VERIFY(contentX() > 0);
        const double once = contentX();
        wheel(QPoint(0, -120), Qt::ShiftModifier);
        QTRY_VERIFY(contentX() > once);
        wheel(QPoint(0, 3 * 120), Qt::ShiftModifier);
        QTRY_COMPARE(contentX(), 0.0); // not past the start

        const double top = list()->property("contentY").toDouble();
        wheel(QPoint(0, -120), {});
        QTRY_VERIFY(list()->property("contentY").toDouble() > top);
        QCOMPARE(contentX(), 0.0);
    }

    // Unwrapped and following: the newest line stays in view as lines come, and the view
    // stays where the user scrolled it sideways.
    void followKeepsTheNewestLineWithoutMovingSideways() {
        m_kubectl->respondStreaming({"logs", "web-4", "-f"}, wideLog(), "ERROR tick ", -1, 10);
        load("web-4", wideLog());
        unwrap();
        m_state->logSession()->toggleFollow();
        QTRY_VERIFY(m_state->logSession()->isFollowing());
        QTRY_VERIFY(lines()->rowCount() > 40);
        QMetaObject::invokeMethod(item("logArea"), "scrollSidewaysTo", Q_ARG(QVariant, 300.0));
        QTRY_COMPARE(contentX(), 300.0);
        const int before = lines()->rowCount();
        QTRY_VERIFY(lines()->rowCount() > before + 30);
        QCOMPARE(contentX(), 300.0);
        const auto newestInView = [this] {
            QQuickItem *line = lineItem(lines()->rowCount() - 1);
            if (!line)
                return false;
            const QRectF r = line->mapRectToItem(list(), line->boundingRect());
            return r.top() >= -0.5 && r.bottom() <= list()->height() + 0.5;
        };
        QTRY_VERIFY(newestInView());
        QCOMPARE(contentX(), 300.0);
        m_state->logSession()->toggleFollow();
    }

    // The fields view shows its rows unwrapped as well, one line each.
    void fieldsViewUnwrapped() {
        const QByteArray json = "{\"level\":\"error\",\"msg\":\"" + QByteArray(400, 'm') +
                                "\",\"user\":\"ada\",\"time\":\"2024-01-15T10:00:00Z\"}";
        load("web-5", json + "\nERROR plain\n");
        unwrap();
        m_state->logView()->toggleFieldsView();
        QTRY_VERIFY(lines()->lineText(0) != QString::fromUtf8(json));
        QTRY_VERIFY(lines()->lineText(0).contains(QStringLiteral("ada")));
        QTRY_COMPARE(rowHeight(0), rowHeight(1));
        QTRY_VERIFY(sideBar()->isVisible());
    }
};

QTEST_MAIN(TestLogWrap)
#include "tst_log_wrap.moc"
