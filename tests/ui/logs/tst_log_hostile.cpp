// Log text that is hostile by its size or its characters: what a line is drawn as (control and
// bidirectional characters as visible symbols, a long line cut with a marker), what leaves the
// application (Copy without control sequences, the whole long line), the bounds of a followed
// stream's lines and of the followed text, and the long line in the real log area, driven by
// mouse and keys.
#include "fake_kubectl_control.h"
#include "kube_json.h"
#include "log_panel_harness.h"
#include "logs/log_ansi.h"
#include "logs/log_controls.h"
#include "logs/log_find_state.h"
#include "logs/log_follow.h"
#include "logs/log_lines_model.h"
#include "platform/clipboard.h"
#include "screens/home_screen_state.h"
#include "utils/theme.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

// Checks run from the inside out: tables of strings go straight to the logview functions, then a
// session with its line model and find but no window, then the whole panel fed by a fake kubectl.
// A test that needs kubectl registers its replies first and makes the panel after, since selecting
// a pod starts the fetch at once. Bounds and batch intervals are set on the session before the
// step that uses them. Fetching, following and layout finish later, so their results are polled
// with the QTRY macros, and cleanup releases whatever the test made.
Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

using namespace std::chrono_literals;

namespace {

using quillmar::test::kEmptyList;
// Passed through toggleLogLevel where a test wants no row lost to the level filter, which starts
// with only some levels selected.
const QStringList kAllLevels{"info", "debug", "error", "fail", "warning"};

// Joins the runs, so that a test can compare the text a line shows without depending on where its
// styles split it.
QString drawnText(const QList<logview::StyledRun> &runs) {
    QString text;
    for (const logview::StyledRun &run : runs)
        text += run.text;
    return text;
}

// The shown rows of `text` with every level on, over a state of their own.
struct Rows {
    // Declared first and so destroyed last: the model below works on this state's session.
    HomeScreenState state;
    LogLinesModel lines;
    LogFind find;

    // Puts the text in directly, with no kubectl and no window. The levels come first and the
    // model is attached before showLogs, so the rows are made once the filter hides nothing.
    explicit Rows(const QString &text) {
        for (const QString &level : kAllLevels) {
            // A toggle turns a selected level off, so the ones already on must be skipped.
            if (!state.logView()->selectedLogLevels().contains(level))
                state.logView()->toggleLogLevel(level);
        }
        lines.setFind(&find);
        lines.setSession(state.logSession());
        state.logSession()->showLogs(text);
        // Has to follow showLogs: before that the model has no rows of this text to search.
        find.setText(lines.shownText());
    }
};

} // namespace

class TestLogHostile : public QObject {
    Q_OBJECT

private:
    // Declared before the panel, so that even without cleanup it would outlive the panel that
    // calls it.
    std::unique_ptr<FakeKubectl> m_kubectl;
    std::unique_ptr<quillmar::test::LogPanelHarness> m_panel;

private Q_SLOTS:
    // Qt Quick Controls picks its style when it is first loaded, so the variables must be set
    // before a test makes a window.
    void initTestCase() {
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    }

    // Runs after each test, also one that a failed check ended early. The panel goes first because
    // its session may still have a kubectl running; for tests that made neither, both resets do
    // nothing.
    void cleanup() {
        m_panel.reset();
        m_kubectl.reset();
    }

    // --- what leaves the application ---

    void cleanText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain text") << QStringLiteral("10:00 INFO ready\ttab\n")
                                    << QStringLiteral("10:00 INFO ready\ttab\n");
        QTest::newRow("line ends with CR LF kept")
            << QStringLiteral("one\r\ntwo\r\n") << QStringLiteral("one\r\ntwo\r\n");
        // ESC [ 201 ~ is one CSI sequence with "~" as its final byte. Only the sequence goes; the
        // command text behind it stays as plain text.
        QTest::newRow("end of a bracketed paste")
            << QStringLiteral("ok\x1b[201~rm -rf ~\n") << QStringLiteral("okrm -rf ~\n");
        QTest::newRow("colours") << QStringLiteral("\x1b[1;31mERROR\x1b[0m boom")
                                 << QStringLiteral("ERROR boom");
        // A CSI runs to its final byte, here "h" and "q". The "?" is a parameter byte and the
        // space before "q" an intermediate one, so neither may end the sequence early.
        QTest::newRow("CSI with intermediates")
            << QStringLiteral("a\x1b[?2004h\x1b[2 qb") << QStringLiteral("ab");
        // The content of an OSC string goes with it, not just its introducer and its end.
        QTest::newRow("title by OSC, BEL ended")
            << QStringLiteral("a\x1b]0;owned\x07z") << QStringLiteral("az");
        QTest::newRow("link by OSC, ST ended")
            << QStringLiteral("a\x1b]8;;http://x.test\x1b\\link\x1b]8;;\x1b\\z")
            << QStringLiteral("alinkz");
        // The line break bounds the damage: without that stop, one unended string would swallow
        // the rest of the log.
        QTest::newRow("unended OSC stops at the line's end")
            << QStringLiteral("a\x1b]0;title\nnext") << QStringLiteral("a\nnext");
        // The ESC is not followed by a backslash, so it ends the string without being its
        // terminator and opens ESC [31m. Both are dropped and only "x" is left.
        QTest::newRow("ESC in a string starts the next sequence")
            << QStringLiteral("\x1b]0;t\x1b[31mx") << QStringLiteral("x");
        // The digits mark the text between the strings, so a lost or extra character shows where
        // it happened. The literal is split before "4" because a hex escape would otherwise take
        // that digit in.
        QTest::newRow("DCS, APC, PM, SOS")
            << QStringLiteral("1\x1bPq#0\x1b\\2\x1b_app\x1b\\3\x1b^pm\x07"
                              "4\x1bXs\x1b\\5")
            << QStringLiteral("12345");
        // ESC ( B has an intermediate and takes three characters, ESC 7 and ESC c take two, and
        // the ESC at the very end has nothing to take and goes alone.
        QTest::newRow("short ESC forms") << QStringLiteral("a\x1b(Bb\x1b"
                                                           "7c\x1b"
                                                           "cd\x1b")
                                         << QStringLiteral("abcd");
        // U+009B and U+009D open a CSI and an OSC in one character, and U+009C ends the string.
        // U+0085 belongs to no sequence and is dropped by itself.
        QTest::newRow("8-bit CSI, OSC and others")
            << QStringLiteral("a\u009b31mb\u009d0;t\u009cc\u0085d") << QStringLiteral("abcd");
        // U+00E9 can't be part of a CSI, so the sequence ends before it: ESC [12 is dropped and
        // the letter is kept.
        QTest::newRow("CSI cut short keeps what follows")
            << QStringLiteral("a\x1b[12\u00e9b") << QStringLiteral("a\u00e9b");
        // A CR is kept only before a line feed. This one is dropped with nothing in its place, so
        // "10%" and "20%" run together.
        QTest::newRow("lone CR, BEL, BS, DEL, NUL")
            << QStringLiteral("10%\r20%\x07\x08\x7f") + QChar(0) + u'!'
            << QStringLiteral("10%20%!");
        QTest::newRow("bidi override: evil read as live")
            << QStringLiteral("\u202Elive\u202C exe.\u2066txt\u2069\u200F\u200E\u061C")
            << QStringLiteral("live exe.txt");
        QTest::newRow("line and paragraph separators, frame marks stay")
            << QStringLiteral("a\u2028b\u2029\uFDD0") << QStringLiteral("a\u2028b\u2029\uFDD0");
    }

    // The result must also be a fixed point: cleaning it again changes nothing, so removing one
    // sequence may not leave the pieces of another.
    void cleanText() {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        const QString once = logview::withoutControls(text);
        QCOMPARE(once, clean);
        QCOMPARE(logview::withoutControls(once), once);
        // QString shares its data, so equal pointers prove that a text with nothing to drop costs
        // no new allocation, which counts for large logs.
        if (text == clean) // nothing to drop: the same text, not a copy
            QCOMPARE(once.constData(), text.constData());
    }

    // Copy Logs and a selection's copy take the clean text; the view keeps the text as fetched
    // but its escape sequences.
    void copiesAreClean() {
        // The first line ends in CR LF and carries a paste end, the second starts with a bell and
        // a bidi override, the third has a lone CR and a title sequence.
        const QString fetched =
            QStringLiteral("ok \x1b[201~whoami\r\n\x07\u202Eevil\n10%\r20%\x1b]0;t\x07\n");
        Rows rows(fetched);
        // The model splits at the line feed alone, so the CR stays at the row's end. Copying joins
        // rows with a line feed, which makes it CR LF again and lets it survive the cleaning.
        QCOMPARE(rows.lines.lineText(0), QStringLiteral("ok whoami\r"));
        QCOMPARE(rows.lines.lineText(1), QStringLiteral("\x07\u202Eevil"));
        // The arguments are first row and column, then last row and column. Column 100 is past the
        // end of row 2 and stands for that end.
        QCOMPARE(rows.lines.copyText(0, 0, 2, 100), QStringLiteral("ok whoami\r\nevil\n10%20%"));
        // Columns count the row's own text, undrawable characters included: the bell is 0, the
        // override 1, "evil" 2 to 5, and the end column 6 is not taken.
        QCOMPARE(rows.lines.copyText(1, 2, 1, 6), QStringLiteral("evil"));

        // A known text first, so that content left by an earlier copy can't pass for this one.
        Clipboard::setText(QStringLiteral("before"));
        QVERIFY(rows.state.copyLogs());
        // Here the whole text is cleaned, so its last line break is there; the selection above
        // ended inside row 2 and has none.
        QCOMPARE(Clipboard::text(), QStringLiteral("ok whoami\r\nevil\n10%20%\n"));
    }

    // --- what a line is drawn as ---

    void drawnLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("plain, tab kept") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
        // Control characters below U+0020 are drawn as the Unicode control picture at U+2400 plus
        // their code: the bell, 7, becomes U+2407 and a CR, 0x0D, becomes U+240D.
        QTest::newRow("escape sequence dropped, bell shown")
            << QStringLiteral("a\x1b[2Kb\x07") << QStringLiteral("ab\u2407");
        QTest::newRow("lone CR is no line break")
            << QStringLiteral("10%\r20%") << QStringLiteral("10%\u240D20%");
        QTest::newRow("CR of a CR LF end is not drawn")
            << QStringLiteral("line\r") << QStringLiteral("line");
        QTest::newRow("bidi override shown, not obeyed")
            << QStringLiteral("\u202Elive.exe") << QStringLiteral("\u2190live.exe");
        // The arrow tells the direction: right for U+2066 and U+202A, left for U+200F and U+061C,
        // both ways for U+2069 and U+202C, which end a range.
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2066a\u2069\u200F\u061C\u202A\u202C")
            << QStringLiteral("\u2192a\u2194\u2190\u2190\u2192\u2194");
        // Unlike in copied text, U+009B starts no sequence here: it is drawn as one diamond and
        // the "b" after it stays.
        QTest::newRow("C1 and DEL")
            << QStringLiteral("a\u009bb\x7f") << QStringLiteral("a\u25C6b\u2421");
        QTest::newRow("separators break no line")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\u2424b\u00B6c");
        // QTextDocument uses U+FDD0 and U+FDD1 to mark where a frame begins and ends, so they may
        // not reach it as text.
        QTest::newRow("nor a text document's frame marks")
            << QStringLiteral("a\uFDD0b\uFDD1") << QStringLiteral("a\uFFFDb\uFFFD");
        // The first 10,000 characters are drawn and the marker counts the rest: 25,000 - 10,000 =
        // 15,000.
        QTest::newRow("long line: cut, with a marker")
            << QString(25'000, u'x')
            << QString(logview::kMaxShownLineLength, u'x') +
                   QStringLiteral(" \u2026 15,000 more characters");
        QTest::newRow("one character more") << QString(logview::kMaxShownLineLength + 1, u'y')
                                            << QString(logview::kMaxShownLineLength, u'y') +
                                                   QStringLiteral(" \u2026 1 more character");
        // The emoji fills positions 9,999 and 10,000, so a cut at 10,000 would part its halves.
        // The cut moves back by one, and the marker counts both halves and the ten "y": 12.
        QTest::newRow("a pair of surrogates is not cut in two")
            << QString(logview::kMaxShownLineLength - 1, u'x') + QStringLiteral("\U0001F600") +
                   QString(10, u'y')
            << QString(logview::kMaxShownLineLength - 1, u'x') +
                   QStringLiteral(" \u2026 12 more characters");
        // DEL is the 10,000th character and still drawn, as a single symbol; "[0m" is plain text
        // here and makes the 3 that are left. One symbol for one character keeps the count right.
        QTest::newRow("a control at the cut")
            << QString(logview::kMaxShownLineLength - 1, u'x') + QStringLiteral("\x7f[0m")
            << QString(logview::kMaxShownLineLength - 1, u'x') +
                   QStringLiteral("\u2421 \u2026 3 more characters");
    }

    void drawnLine() {
        QFETCH(QString, line);
        QFETCH(QString, drawn);
        // The text has no line break, so it makes exactly one row.
        Rows rows(line);
        QCOMPARE(rows.lines.rowCount(), 1);
        const QList<logview::StyledRun> runs = rows.lines.rowRuns(0);
        QCOMPARE(drawnText(runs), drawn);
        // Symbols and the marker are dimmed runs of their own; the line's own text is plain.
        const QString symbols = QStringLiteral("\u2190\u2192\u2194\u25C6\u2424\u00B6\uFFFD");
        for (const logview::StyledRun &run : runs) {
            const bool symbol = std::all_of(run.text.cbegin(), run.text.cend(), [&](QChar c) {
                return (c.unicode() >= 0x2400 && c.unicode() <= 0x2421) || symbols.contains(c);
            });
            // Without the final "s" the search finds the marker for one character as well as for
            // many.
            const bool marker = run.text.contains(QStringLiteral("more character"));
            QCOMPARE(run.color,
                     symbol || marker ? QString::fromLatin1(AppTheme::mutedText) : QString());
        }
        // The line itself, whole, but its escape sequences.
        QCOMPARE(rows.lines.lineText(0), logview::withoutEscapes(line));
    }

    // Find, copy and the level of a long line look at all of it or at what is drawn, as said.
    void longLineWholeWhereItCounts() {
        QString line = QString(20'000, u'x');
        // Six characters replace six, so the line stays 20,000 long with the match from 15,000 on,
        // well past the cut.
        line.replace(15'000, 6, QStringLiteral("needle"));
        Rows rows(line);
        rows.find.setActive(true);
        rows.find.setPattern(QStringLiteral("needle"));
        QCOMPARE(rows.find.count(), 1);
        // The match lies past the cut: the marker says so with the current match's colours.
        const QList<logview::StyledRun> runs = rows.lines.rowRuns(0);
        QVERIFY(runs.last().text.contains(QStringLiteral("more characters")));
        QCOMPARE(runs.last().background, QString::fromLatin1(AppTheme::findCurrent));
        // The marker is only drawn: a copy over the full length gives the line's own text.
        QCOMPARE(rows.lines.copyText(0, 0, 0, int(line.size())), line);
        // A column in the marker stands for the line's end.
        QCOMPARE(rows.lines.lineColumn(0, int(logview::kMaxShownLineLength) + 3), int(line.size()));
        // Before the cut, drawn and real columns are the same.
        QCOMPARE(rows.lines.lineColumn(0, 12), 12);
        QCOMPARE(rows.lines.lineLength(0), int(line.size()));
        // And back: a column past the cut (the match's) is drawn at the marker's end.
        const int drawnLength =
            int(logview::kMaxShownLineLength + logview::moreCharactersText(10'000).size());
        QCOMPARE(rows.lines.drawnColumn(0, 15'000), drawnLength);
        QCOMPARE(rows.lines.drawnColumn(0, 12), 12);
        // The cut itself, 10,000, is still an exact position, where the marker starts. Only
        // columns beyond it go to the marker's end.
        QCOMPARE(rows.lines.drawnColumn(0, int(logview::kMaxShownLineLength)),
                 int(logview::kMaxShownLineLength));
    }

    void levelFromTheDrawnPart_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("shownAsError");
        const QString filler(logview::kMaxShownLineLength, u'x');
        QTest::newRow("level word before the cut") << QStringLiteral("ERROR ") + filler << true;
        // The level is read from the first 10,000 characters only, so this ERROR doesn't count and
        // the line is not kept for the error level.
        QTest::newRow("level word past the cut") << filler + QStringLiteral(" ERROR") << false;
        QTest::newRow("short line") << QStringLiteral("x ERROR") << true;
    }

    void levelFromTheDrawnPart() {
        QFETCH(QString, line);
        QFETCH(bool, shownAsError);
        // The INFO line is there to be filtered out: the result equals the long line only if that
        // line was kept and the other was not.
        const QString shown =
            logview::filteredLogs(line + QStringLiteral("\nINFO other"), {"error"}, false);
        QCOMPARE(shown == line, shownAsError);
        // The filter for single lines must decide as the one for a whole text does.
        QCOMPARE(logview::LineFilter({"error"}).keeps(line), shownAsError);
    }

    // --- bounds in bytes ---

    // A fetch past its bound keeps the bytes up to it and says so.
    void fetchPastItsBoundIsCut() {
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get"}, kEmptyList);
        m_kubectl->respond({"logs", "web-1"}, "10:00 INFO one\n10:01 INFO two\n10:02 INFO three\n");
        m_kubectl->respond({"logs", "web-2"}, "10:00 INFO one\n");
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>();
        HomeScreenState *state = m_panel->state();
        QVERIFY(state);
        // Set before the pod is selected, since selecting starts the fetch. The first line takes
        // 15 bytes with its break, which leaves 5 of the 20 for "10:01".
        state->logSession()->setLogFetchBytes(20);
        QSignalSpy snackBars(state, &HomeScreenState::snackBar);
        state->selectPod(quillmar::test::panelPod(QStringLiteral("web-1")));
        QTRY_VERIFY(!state->isLoadingLogs());
        QCOMPARE(state->logs(), std::optional<QString>("10:00 INFO one\n10:01"));
        QCOMPARE(snackBars.count(), 1);
        QCOMPARE(snackBars[0][0].toString(),
                 QStringLiteral("Log cut at 20 bytes: its newer lines were not fetched"));
        QCOMPARE(snackBars[0][1].toString(), QStringLiteral("warning"));
        const QList<QStringList> calls = m_kubectl->calls();
        // One byte more than the bound is asked for: a reply of 21 bytes shows that the log goes
        // on, while a log of exactly 20 would not be reported as cut.
        QVERIFY(std::any_of(calls.cbegin(), calls.cend(), [](const QStringList &call) {
            return call.contains(QStringLiteral("logs")) &&
                   call.contains(QStringLiteral("--limit-bytes=21"));
        }));

        // This log has 15 bytes, under the same bound, so it arrives whole and the spy's count
        // stays at the one earlier notice.
        state->selectPod(quillmar::test::panelPod(QStringLiteral("web-2")));
        QTRY_VERIFY(!state->isLoadingLogs());
        QCOMPARE(state->logs(), std::optional<QString>("10:00 INFO one\n"));
        QCOMPARE(snackBars.count(), 1); // whole: nothing to say
    }

    // --- followed streams ---

    void lineBound_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("overflowed");
        // A bound of 10 bytes.
        QTest::newRow("short lines")
            << QList<QByteArray>{"abc\nde\n"} << QStringList{"abc", "de"} << false;
        // The line break is not counted, so ten bytes and a break still fit.
        QTest::newRow("a line of exactly the bound")
            << QList<QByteArray>{"0123456789\n"} << QStringList{"0123456789"} << false;
        // An unfinished line is carried from one feed to the next, and its length with it.
        QTest::newRow("the bound over several reads")
            << QList<QByteArray>{"01234", "56789", "\n"} << QStringList{"0123456789"} << false;
        // The overflow is final: "after" from the same read and "more" from the next one are both
        // dropped.
        QTest::newRow("a whole line past the bound: lines before it only")
            << QList<QByteArray>{"ok\n0123456789A\nafter\n", "more\n"} << QStringList{"ok"} << true;
        // The eleventh byte comes with the third read. What had gathered until then is not given
        // out as a line, by finish either.
        QTest::newRow("a stream without line breaks")
            << QList<QByteArray>{"01234", "56789", "A", "BCD\n"} << QStringList{} << true;
        // Five letters of two bytes each fill the bound, and "x" is byte 11 although it is only
        // the sixth character.
        QTest::newRow("bytes count, not characters")
            << QList<QByteArray>{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "x"} << QStringList{}
            << true;
    }

    void lineBound() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(bool, overflowed);
        logview::LineAssembler assembler(10);
        QStringList got;
        for (const QByteArray &chunk : chunks)
            got += assembler.feed(chunk);
        // finish hands over a last line that has no break. It is called after an overflow too,
        // where it must add nothing.
        got += assembler.finish();
        QCOMPARE(got, lines);
        QCOMPARE(assembler.overflowed(), overflowed);
    }

    // The followed text keeps at most the line cap and the character cap, newest lines first.
    void followedTextBound_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arriving");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("added");
        // Caps: 4 lines, 12 characters (line breaks count).
        QTest::newRow("within both")
            << QStringLiteral("a\nb\n") << QStringList{"c"} << QStringLiteral("a\nb\nc\n")
            << QStringList{} << QStringList{"c"};
        // Five lines would pass the cap of 4, so "a" goes; with 10 characters the other cap is not
        // reached.
        QTest::newRow("line cap") << QStringLiteral("a\nb\nc\nd\n") << QStringList{"e"}
                                  << QStringLiteral("b\nc\nd\ne\n") << QStringList{"a"}
                                  << QStringList{"e"};
        // 10 characters and 5 arriving make 15, over 12. Dropping "aaaa" and its break brings the
        // text back to 10.
        QTest::newRow("character cap drops the oldest")
            << QStringLiteral("aaaa\nbbbb\n") << QStringList{"cccc"}
            << QStringLiteral("bbbb\ncccc\n") << QStringList{"aaaa"} << QStringList{"cccc"};
        // "2222" and "3333" take 10 of the 12, so neither "aa" nor "1111" fits. "1111" is in
        // neither list, as it was never part of the text: a view that follows the change need not
        // hear of it.
        QTest::newRow("a batch past the cap keeps its newest lines")
            << QStringLiteral("aa\n") << QStringList{"1111", "2222", "3333"}
            << QStringLiteral("2222\n3333\n") << QStringList{"aa"} << QStringList{"2222", "3333"};
        // With its break the line needs 17 characters and could never fit, so it is passed over
        // and the older text is not given up for it.
        QTest::newRow("a line longer than the cap is not kept")
            << QStringLiteral("a\n") << QStringList{"0123456789ABCDEF"} << QStringLiteral("a\n")
            << QStringList{} << QStringList{};
    }

    void followedTextBound() {
        QFETCH(QString, text);
        QFETCH(QStringList, arriving);
        QFETCH(QString, kept);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, added);
        // The line count travels with the text and is brought up to date by the call, which is why
        // both are checked afterwards.
        qsizetype count = text.count(u'\n');
        const logview::FollowChange change = logview::appendCapped(text, count, arriving, 4, 12);
        QCOMPARE(text, kept);
        QCOMPARE(count, kept.count(u'\n'));
        QCOMPARE(change.dropped, dropped);
        QCOMPARE(change.added, added);
    }

    // A stream past its line bound: following stops with a notice and its kubectl ends. The
    // lines that came before stay; before its first lines have replaced the fetched text, that
    // text stays instead.
    void streamPastItsBoundStops_data() {
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("streamed");
        QTest::addColumn<QString>("shown");
        // 5,000 bytes without a break pass the bound of 1,000 before any line is complete, so the
        // fetched text was never replaced.
        QTest::newRow("a line without its end, at once")
            << QByteArray(5000, 'x') << QByteArray("tick ") << QStringLiteral("fetched INFO\n");
        // The first line is complete and replaces the fetched text; the 1,100-byte line that
        // follows is the one that stops the stream.
        QTest::newRow("a long line after others")
            << QByteArray("before INFO\n") << QByteArray(1100, 'x')
            << QStringLiteral("before INFO\n");
    }

    void streamPastItsBoundStops() {
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, streamed);
        QFETCH(QString, shown);
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get"}, kEmptyList);
        // The streamed lines come a second apart: the first batch is shown before them.
        m_kubectl->respondStreaming({"logs", "web-1", "-f"}, out, streamed, -1, 1000);
        m_kubectl->respond({"logs", "web-1"}, "fetched INFO\n");
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>();
        HomeScreenState *state = m_panel->state();
        QVERIFY(state);
        state->logSession()->setFollowBatchInterval(5ms);
        // Must be set before toggleFollow starts the stream that it bounds.
        state->logSession()->setFollowLineBytes(1000);
        QSignalSpy snackBars(state, &HomeScreenState::snackBar);
        state->selectPod(quillmar::test::panelPod(QStringLiteral("web-1")));
        QTRY_VERIFY(!state->isLoadingLogs());
        state->logSession()->toggleFollow();
        QVERIFY(state->logSession()->isFollowing());
        QTRY_VERIFY(!state->logSession()->isFollowing());
        QCOMPARE(state->logs().value_or(QString()), shown);
        QCOMPARE(snackBars.count(), 1);
        QCOMPARE(snackBars[0][0].toString(),
                 QStringLiteral("Following stopped: a line longer than 1000 bytes arrived"));
        QCOMPARE(snackBars[0][1].toString(), QStringLiteral("warning"));
        const QList<QStringList> calls = m_kubectl->calls();
        // The position among the recorded calls is also what pidOf takes, so the follow call is
        // looked up by its flag and its index worked out from the iterator.
        const auto follow = std::find_if(calls.cbegin(), calls.cend(), [](const QStringList &call) {
            return call.contains(QStringLiteral("-f"));
        });
        QVERIFY(follow != calls.cend());
        // Following ends in the state first and the process a little later, so this is polled.
        QTRY_VERIFY(!processAlive(m_kubectl->pidOf(int(follow - calls.cbegin()))));
    }

    // --- the real log area ---

    // A 30,000-character line among others: drawn cut with its marker, the others whole; a
    // selection from the marker to the next line copies the whole long line's end.
    void longLineInTheLogArea() {
        m_kubectl = std::make_unique<FakeKubectl>();
        m_kubectl->respond({"get"}, kEmptyList);
        QByteArray longLine = "2024-01-15T10:00:01Z WARN huge ";
        // The literal is split after \xAE because the "e" of "evil" is a hex digit and would be
        // read into the escape.
        while (longLine.size() < 30'000)
            longLine += "payload \x1b[31mERROR\x1b[0m \xE2\x80\xAE"
                        "evil ";
        // The start and each repeated piece are 31 bytes, and 30,000 is 967 times 31 plus 23. The
        // cut so falls just before the three bytes of the override, and no character or escape
        // sequence is broken.
        longLine.truncate(30'000);
        const QByteArray log = "10:00:00 ERROR first\r\n" + longLine +
                               "\n10:00:02 ERROR \x07last\rx\xE2\x80\xA9y\xEF\xB7\x90z\n";
        m_kubectl->respond({"logs", "web-1"}, log);
        m_panel = std::make_unique<quillmar::test::LogPanelHarness>();
        HomeScreenState *state = m_panel->state();
        QQuickWindow *window = m_panel->window();
        QVERIFY(state && window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (const QString &level : kAllLevels) {
            if (!state->logView()->selectedLogLevels().contains(level))
                state->logView()->toggleLogLevel(level);
        }
        state->selectPod(quillmar::test::panelPod(QStringLiteral("web-1")));
        QTRY_VERIFY(!state->isLoadingLogs());
        auto *lines = m_panel->window()->findChild<LogLinesModel *>(QStringLiteral("logLines"));
        QVERIFY(lines);
        // Three lines and the empty row after the last line break, which stays because all levels
        // are on.
        QCOMPARE(lines->rowCount(), 4);
        // The list has items only for rows in or near the view, and may keep hidden ones, so this
        // looks for a visible item with the row's index. It gives null for a row that is scrolled
        // away, and callers wait for the item before using it.
        const auto lineItem = [&](int row) -> QQuickItem * {
            QQuickItem *list = m_panel->item(QStringLiteral("logList"));
            for (QQuickItem *child :
                 list->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (child->objectName() == QLatin1String("logLine") && child->isVisible() &&
                    child->property("index").toInt() == row)
                    return child;
            }
            return nullptr;
        };
        QTRY_VERIFY(lineItem(1));
        // Reads the document behind the item, so it sees what is really laid out and not what the
        // model offered. The row must have an item.
        const auto documentText = [&](int row) {
            return lineItem(row)
                ->property("textDocument")
                .value<QQuickTextDocument *>()
                ->textDocument()
                ->toPlainText();
        };
        // Cut after 10,000 characters of its text without escapes, which the marker counts.
        const QString longText = logview::withoutEscapes(QString::fromUtf8(longLine));
        const QString drawn = documentText(1);
        QVERIFY(drawn.endsWith(
            QStringLiteral(" \u2026 %1 more characters")
                .arg(QLocale(QLocale::English)
                         .toString(longText.size() - logview::kMaxShownLineLength))));
        QVERIFY(!drawn.contains(u'\x1b'));
        QVERIFY(!drawn.contains(u'\u202E'));
        QVERIFY(drawn.contains(QStringLiteral("payload ERROR \u2190evil")));
        QCOMPARE(documentText(0), QStringLiteral("10:00:00 ERROR first"));
        // The long line wraps over more than the view: its end, with the marker, is at the
        // bottom, and the next lines after it.
        QVERIFY(QMetaObject::invokeMethod(m_panel->item(QStringLiteral("logList")),
                                          "positionViewAtEnd"));
        QTRY_VERIFY(lineItem(2));
        // CR, the paragraph separator and a frame mark would each start a block of their own.
        QCOMPARE(documentText(2), QStringLiteral("10:00:02 ERROR \u2407last\u240Dx\u00B6y\uFFFDz"));
        // One block means that none of those characters began a new paragraph in the layout.
        QCOMPARE(lineItem(2)
                     ->property("textDocument")
                     .value<QQuickTextDocument *>()
                     ->textDocument()
                     ->blockCount(),
                 1);
        const QString dir = QStringLiteral(QUILLMAR_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(window->grabWindow().save(dir + QStringLiteral("/long-line-marker.png")));

        // Press in the marker, drag to the next line's fourth character: the selection runs from
        // the long line's end. The long line's height settles once it is laid out, which moves
        // the view's end: aim again until both points are in the window.
        QPoint from;
        QPoint to;
        // Scrolls to the end and works out both points in window coordinates from the current
        // layout. A failed QVERIFY in here leaves only the lambda, not the test.
        const auto aim = [&] {
            QVERIFY(QMetaObject::invokeMethod(m_panel->item(QStringLiteral("logList")),
                                              "positionViewAtEnd"));
            QQuickItem *longItem = lineItem(1);
            QQuickItem *nextItem = lineItem(2);
            if (!longItem || !nextItem) {
                // A point outside the window makes the condition below fail, so the aim is taken
                // again once both rows have items.
                from = to = QPoint(-1, -1);
                return;
            }
            QRectF marker;
            // Three characters before the end of the drawn text, which is inside the marker.
            QMetaObject::invokeMethod(longItem, "positionToRectangle", Q_RETURN_ARG(QRectF, marker),
                                      Q_ARG(int, int(drawn.size()) - 3));
            QRectF next;
            QMetaObject::invokeMethod(nextItem, "positionToRectangle", Q_RETURN_ARG(QRectF, next),
                                      Q_ARG(int, 5));
            from = longItem->mapToScene(marker.center()).toPoint();
            // One pixel right of position 5's left edge, so the drag ends at that column and takes
            // the five characters "10:00".
            to = nextItem->mapToScene(QPointF(next.left() + 1, next.center().y())).toPoint();
        };
        const QRect inside(QPoint(0, 0), window->size());
        // The comma runs aim before each check, so every poll measures the layout anew.
        QTRY_VERIFY((aim(), inside.contains(from) && inside.contains(to)));
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        // Emptied first, so that the comparison waits for the copy and can't meet an older text.
        Clipboard::setText(QString());
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        // A column in the marker stands for the long line's end, so nothing of that line is taken
        // but its break.
        QTRY_COMPARE(Clipboard::text(), QStringLiteral("\n10:00"));

        // Select All copies every line whole, clean.
        QVERIFY(QMetaObject::invokeMethod(m_panel->item(QStringLiteral("logArea")), "selectAll"));
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        // The empty fourth row gives the final line break, so the copy equals the whole cleaned
        // log.
        QTRY_COMPARE(Clipboard::text(), logview::withoutControls(QString::fromUtf8(log)));
        // longText has lost only its escape sequences and still holds the overrides, so it is
        // cleaned before it is looked for.
        QVERIFY(Clipboard::text().contains(logview::withoutControls(longText)));
    }
};

// The class is defined in a .cpp file, so the moc output has to be included after it for the code
// behind Q_OBJECT to be compiled.
QTEST_MAIN(TestLogHostile)
#include "tst_log_hostile.moc"
