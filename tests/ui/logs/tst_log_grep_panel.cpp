// The pattern row of the log viewer in an offscreen window over the fake kubectl: Ctrl+G, typing,
// context with its separators, find and copy over what it shows, a bad expression, Esc; and the
// lines of a followed stream matched as they arrive.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "log_panel_harness.h"
#include "logs/log_find_state.h"
#include "logs/log_grep.h"
#include "logs/log_lines_model.h"
#include "platform/clipboard.h"
#include "screens/home_screen_state.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

using namespace std::chrono_literals;

namespace {

using quillmar::test::kEmptyList;

// 40 ERROR lines, "needle" in lines 3, 5 and 20; line 4 is an INFO line with "needle" too, which
// the starting level filter hides (so the pattern row never sees it).
QByteArray panelLog() {
    QByteArray log;
    for (int i = 0; i < 40; ++i) {
        const QByteArray time = "10:00:" + QByteArray::number(i).rightJustified(2, '0');
        if (i == 4) {
            log += time + " INFO needle in an info line\n";
            continue;
        }
        log += time + " ERROR line " + QByteArray::number(i);
        if (i == 3 || i == 5 || i == 20)
            log += " needle";
        log += '\n';
    }
    return log;
}

} // namespace

class TestLogGrepPanel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::LogPanelHarness> m_panel;
    HomeScreenState *m_state = nullptr;
    QQuickWindow *m_window = nullptr;

    QQuickItem *item(const char *name) const { return m_panel->item(QLatin1StringView(name)); }
    LogLinesModel *lines() const {
        return m_window->findChild<LogLinesModel *>(QStringLiteral("logLines"));
    }
    LogGrep *grep() const { return m_state->logSession()->grep(); }
    bool rowOpen() const { return item("logGrepRow")->isVisible(); }
    QString countLabel() const { return item("grepCount")->property("text").toString(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(m_window, k, mods); }
    // The shown rows, "--" for a separator row (whose text is empty).
    QStringList rows() const {
        QStringList out;
        for (int row = 0; row < lines()->rowCount(); ++row) {
            const bool separator =
                lines()->data(lines()->index(row), LogLinesModel::SeparatorRole).toBool();
            out.append(separator ? QStringLiteral("--") : lines()->lineText(row));
        }
        return out;
    }
    // A model's rows, "--" for a separator row.
    static QStringList rowsOf(const LogLinesModel &model) {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out.append(model.data(model.index(row), LogLinesModel::SeparatorRole).toBool()
                           ? QStringLiteral("--")
                           : model.lineText(row));
        return out;
    }
    static QString logLine(int i) {
        QString line = QStringLiteral("10:00:%1 ERROR line %2").arg(i, 2, 10, QChar(u'0')).arg(i);
        if (i == 3 || i == 5 || i == 20)
            line += QStringLiteral(" needle");
        return line;
    }
    // A click on the context box's up arrow, as a user raises the context.
    void raiseContext() {
        QQuickItem *box = item("grepContext");
        auto *up = box->property("up").value<QObject *>();
        QVERIFY(up);
        auto *indicator = up->property("indicator").value<QQuickItem *>();
        QVERIFY(indicator && indicator->isVisible());
        const QPointF centre =
            indicator->mapToScene(QPointF(indicator->width() / 2, indicator->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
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
        m_kubectl->respond({"get", "events"}, kEmptyList);
        m_kubectl->respond({"logs", "web-1"}, panelLog());
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>();
        m_state = m_panel->state();
        QVERIFY(m_state);
        m_window = m_panel->window();
        QVERIFY(m_window);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_state->selectPod(quillmar::test::panelPod(QStringLiteral("web-1")));
        QTRY_VERIFY(m_state->logs().has_value() && !m_state->isLoadingLogs());
        QTRY_VERIFY(lines());
        // The 39 ERROR lines: the starting filter hides the INFO line.
        QTRY_COMPARE(lines()->rowCount(), 39);
    }

    void cleanup() {
        m_panel.reset();
        m_window = nullptr;
        m_state = nullptr;
        m_kubectl.reset();
    }

    void typingKeepsLinesAndContextShowsSeparators() {
        QVERIFY(!rowOpen());
        key(Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(rowOpen());
        QTRY_VERIFY(item("grepField")->hasActiveFocus());
        m_panel->typeText(QStringLiteral("needle"));
        // The level filter's lines only: the INFO line's needle is not among them.
        QTRY_COMPARE(rows(), (QStringList{logLine(3), logLine(5), logLine(20)}));
        QCOMPARE(countLabel(), QStringLiteral("3 matching lines"));

        // One line of context: 3 and 5 (shown next to each other, the INFO line being hidden)
        // make one group, 20 another, with a separator between them.
        raiseContext();
        QTRY_COMPARE(grep()->context(), 1);
        const QStringList withContext{logLine(2),           logLine(3),  logLine(5),  logLine(6),
                                      QStringLiteral("--"), logLine(19), logLine(20), logLine(21)};
        QTRY_COMPARE(rows(), withContext);
        QCOMPARE(lines()->lineText(4), QString()); // a separator holds no text
        // The separator is drawn as a rule, the log lines are not.
        QQuickItem *separatorLine = m_panel->lineItem(4);
        QVERIFY(separatorLine);
        QQuickItem *rule = separatorLine->findChild<QQuickItem *>(QStringLiteral("grepSeparator"));
        QVERIFY(rule && rule->isVisible());
        QQuickItem *logRow = m_panel->lineItem(3);
        QVERIFY(logRow);
        QVERIFY(!logRow->findChild<QQuickItem *>(QStringLiteral("grepSeparator"))->isVisible());

        const QString dir = QStringLiteral(QUILLMAR_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(m_window->grabWindow().save(dir + QStringLiteral("/grep-context.png")));

        // Copy and save take the lines without the separator; a selection over it too.
        QString shown = withContext.join(u'\n');
        shown.replace(QStringLiteral("\n--\n"), QStringLiteral("\n"));
        key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(Clipboard::text(), shown);
        QCOMPARE(m_state->logSession()->logsToSave(LogSaver::Form::Shown), shown);
        QCOMPARE(lines()->copyText(3, 0, 5, int(logLine(19).size())),
                 logLine(6) + u'\n' + logLine(19));

        // Find searches what the row shows: "line 2" is in lines 2, 20 and 21 here (and in ten
        // lines of the whole log).
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(item("findField")->hasActiveFocus());
        m_panel->typeText(QStringLiteral("line 2"));
        auto *find = m_window->findChild<LogFind *>(QStringLiteral("logFind"));
        QTRY_COMPARE(find->count(), 3);

        // Esc closes the find bar first, then the row; the lines come back.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!item("logFindBar")->isVisible());
        QVERIFY(rowOpen());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!rowOpen());
        QTRY_COMPARE(lines()->rowCount(), 39);
        QCOMPARE(rows().first(), logLine(0));
        QVERIFY(!rows().contains(QStringLiteral("--")));
        QCOMPARE(m_state->logSession()->logsToSave(LogSaver::Form::Shown),
                 m_state->logSession()->filteredLogs());
    }

    // Drop mode and the case toggle; a bad expression says why and leaves the lines as they were.
    void dropCaseAndBadExpression() {
        // Opened from the find bar's button this time.
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(item("findField")->hasActiveFocus());
        m_panel->click(QStringLiteral("findGrepButton"));
        QTRY_VERIFY(rowOpen());
        QTRY_VERIFY(item("grepField")->hasActiveFocus());
        m_panel->typeText(QStringLiteral("NEEDLE"));
        QTRY_COMPARE(lines()->rowCount(), 3);
        m_panel->click(QStringLiteral("grepCaseToggle"));
        QTRY_COMPARE(countLabel(), QStringLiteral("0 matching lines"));
        QCOMPARE(lines()->shownText(), logview::noMatchingLogEntriesText());
        m_panel->click(QStringLiteral("grepCaseToggle"));
        m_panel->click(QStringLiteral("grepDropToggle"));
        QVERIFY(grep()->drop());
        // 39 lines less the three with a needle.
        QTRY_COMPARE(lines()->rowCount(), 36);
        QVERIFY(!lines()->shownText().contains(QStringLiteral("needle")));
        QCOMPARE(countLabel(), QStringLiteral("3 matching lines"));

        m_panel->click(QStringLiteral("grepRegexToggle"));
        QVERIFY(item("grepField")->hasActiveFocus()); // the toggles leave the keys with the field
        key(Qt::Key_End);
        m_panel->typeText(QStringLiteral("("));
        QTRY_VERIFY(!grep()->error().isEmpty());
        QCOMPARE(countLabel(), grep()->error());
        QTRY_COMPARE(lines()->rowCount(), 39);
        QCOMPARE(lines()->shownText(), m_state->logSession()->filteredLogs());
        key(Qt::Key_Backspace);
        QTRY_COMPARE(lines()->rowCount(), 36); // the expression "NEEDLE" again, on a worker
    }

    // A text past the inline limit is filtered and cut into rows on a worker: the rows on view
    // stay until the new ones are in, of two quick changes only the last one's rows are shown
    // (one reset), and the rows are those a model made at once shows, with their SGR styles and
    // fields, also through the pattern row.
    void bigTextRowsAreMadeOnAWorker() {
        m_panel.reset();
        m_kubectl.reset(); // first: the fake puts PATH back as it found it when it goes
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
        QByteArray log;
        for (int i = 0; i < 60; ++i) {
            const QByteArray n = QByteArray::number(i);
            switch (i % 4) {
            case 0:
                log += "10:00:" + n + " INFO line " + n + '\n';
                break;
            case 1:
                log += "\x1b[31mERROR\x1b[0m red " + n + '\n';
                break;
            case 2:
                log += "{\"level\":\"debug\",\"msg\":\"record " + n + "\"}\n";
                break;
            default:
                log += "plain needle " + n + '\n';
                break;
            }
        }
        m_kubectl->respond({"logs"}, log);
        quillmar::test::HomeStateFixture home;
        LogSession *session = home.state()->logSession();
        LogLinesModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setInlineLimit(0);
        model.setSession(session);
        home.state()->selectPod(quillmar::test::makePod(QStringLiteral("s-1")));
        QTRY_VERIFY(!home.state()->isLoadingLogs());
        QTRY_COMPARE(model.shownText(), session->filteredLogs());

        // Rows as a model that makes them at once has them.
        const auto sameAsMadeAtOnce = [&] {
            LogLinesModel atOnce;
            atOnce.setSession(session);
            if (atOnce.shownText() != model.shownText() || atOnce.rowCount() != model.rowCount())
                return false;
            for (int row = 0; row < model.rowCount(); ++row) {
                if (atOnce.lineText(row) != model.lineText(row) ||
                    atOnce.rowRuns(row) != model.rowRuns(row) ||
                    atOnce.data(atOnce.index(row), LogLinesModel::SeparatorRole) !=
                        model.data(model.index(row), LogLinesModel::SeparatorRole))
                    return false;
            }
            return true;
        };
        QVERIFY(sameAsMadeAtOnce());

        const QString before = model.shownText();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        session->logView()->toggleLogLevel(QStringLiteral("info"));
        session->logView()->toggleNewestFirst();
        QVERIFY(model.busy());
        QCOMPARE(model.shownText(), before); // still the rows on view
        QTRY_VERIFY(!model.busy());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.shownText(), session->filteredLogs());
        QVERIFY(model.shownText().startsWith(
            QStringLiteral("{\"level\":\"debug\",\"msg\":\"record 58\"}")));
        QVERIFY(sameAsMadeAtOnce());

        // The fields view, and the pattern row over the filtered text a worker made.
        session->logView()->toggleFieldsView();
        QTRY_VERIFY(!model.busy() && model.shownText() != session->filteredLogs());
        QVERIFY(sameAsMadeAtOnce());
        session->grep()->setActive(true);
        session->grep()->setPattern(QStringLiteral("red 5"));
        session->grep()->setContext(1);
        session->logView()->toggleLogLevel(QStringLiteral("debug"));
        QTRY_VERIFY(!model.busy() && session->grep()->matchCount() == 3); // red 5, 53 and 57
        QTRY_VERIFY(sameAsMadeAtOnce());
        QVERIFY(rowsOf(model).contains(QStringLiteral("--")));
    }

    // A followed log: each arriving line is matched, and the context after a kept line that
    // comes in later batches joins its group; the rows are those of the whole text at once.
    void followedLinesAreMatchedAsTheyArrive() {
        m_panel.reset();
        m_kubectl.reset(); // first: the fake puts PATH back as it found it when it goes
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get", "namespaces"}, kEmptyList);
        m_kubectl->respond({"get", "pods"}, kEmptyList);
        m_kubectl->respondStreaming({"logs", "-f"}, "start INFO 0\n", "ERROR step ", 30, 3);
        m_kubectl->respond({"logs"}, "fetched ERROR\n");
        quillmar::test::HomeStateFixture home;
        LogSession *session = home.state()->logSession();
        session->setFollowBatchInterval(5ms);
        LogLinesModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSession(session);
        session->grep()->setActive(true);
        session->grep()->setRegex(true);
        session->grep()->setPattern(QStringLiteral("step (5|20)$"));
        session->grep()->setContext(2);

        home.state()->selectPod(quillmar::test::makePod(QStringLiteral("s-1")));
        QTRY_VERIFY(!home.state()->isLoadingLogs());
        session->toggleFollow();
        QTRY_VERIFY(!session->isFollowing());
        const auto step = [](int k) { return QStringLiteral("ERROR step %1").arg(k); };
        const QStringList expected{
            step(3),  step(4),  step(5),  step(6),  step(7), QStringLiteral("--"),
            step(18), step(19), step(20), step(21), step(22)};
        QStringList got;
        const auto shownRows = [&] {
            got.clear();
            for (int row = 0; row < model.rowCount(); ++row)
                got.append(model.data(model.index(row), LogLinesModel::SeparatorRole).toBool()
                               ? QStringLiteral("--")
                               : model.lineText(row));
            return got;
        };
        QTRY_COMPARE(shownRows(), expected);
        QCOMPARE(session->grep()->matchCount(), 2);

        // The same rows as a model built once over the final text.
        LogLinesModel whole;
        whole.setSession(session);
        QTRY_COMPARE(whole.shownText(), model.shownText());
    }
};

QTEST_MAIN(TestLogGrepPanel)
#include "tst_log_grep_panel.moc"
