// The terminal's screen over libvterm: escape sequences checked cell by cell, the scrollback,
// resize, the bytes sent to the program for keys, pastes and queries, and what a selection
// copies.

#include "terminal/terminal_screen.h"
#include "utils/theme.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// One expectation on the screen after a feed. col < 0: the whole row's text.
struct Check {
    // Rows and columns count from zero. A colour of 0 stands for the default colour, so a check
    // that names none also asserts that none was set. With col < 0 only the text is compared and
    // the remaining fields are ignored.
    int row;
    int col;
    QString text;
    quint32 fg = 0;
    quint32 bg = 0;
    quint8 attrs = 0;
    int width = 1;
};

// The opaque alpha keeps real colours apart from the 0 that means default: black becomes
// 0xFF000000.
constexpr quint32 rgb(quint32 v) {
    return 0xFF000000u | v;
}

// The theme's ANSI colour i.
quint32 ansi(int i) {
    // The + 1 steps over the first character of the palette string; the rest is read as
    // hexadecimal. A string that does not parse would give 0 and so come out as opaque black.
    return rgb(QByteArray(AppTheme::terminalPalette[i] + 1).toUInt(nullptr, 16));
}

// The numbers from..to, one per line. No line break follows the last, so the cursor stays behind
// it and lines(1, 5) fills five rows without scrolling.
QByteArray lines(int from, int to) {
    QByteArray out;
    for (int i = from; i <= to; ++i) {
        out += QByteArray::number(i);
        if (i < to)
            out += "\r\n";
    }
    return out;
}

} // namespace

// Needed for QList<Check> to be a column type in the test table. It stands outside the anonymous
// namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(QList<Check>)

class TestTerminalScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once for
    // each row it added.
    void sequences_data();
    void sequences();
    void scrollbackIsBoundedAndNumbered();
    void resizeMovesLinesThroughScrollback();
    void selectionSpansScrollbackAndScreen();
    void changedIsCoalesced();
    void keys_data();
    void keys();
    void pasteIsBracketedOnlyWhenAsked();
    void queriesAreAnswered();
};

void TestTerminalScreen::sequences_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<Check>>("checks");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorCol");
    QTest::addColumn<int>("scrollback");

    // The screen is 10 columns by 5 rows.
    QTest::newRow("plain text") << QByteArray("ab")
                                << QList<Check>{{0, 0, "a"}, {0, 1, "b"}, {0, 2, ""}} << 0 << 2
                                << 0;
    // 31 and 42 pick palette entries 1 and 2. The bright codes 91 and 104 start at entry 8, giving
    // 8 + 1 = 9 and 8 + 4 = 12. The reset before N clears both colours.
    QTest::newRow("16 colours") << QByteArray("\x1b[31mR\x1b[42mG\x1b[0mN\x1b[91;104mB")
                                << QList<Check>{{0, 0, "R", ansi(1)},
                                                {0, 1, "G", ansi(1), ansi(2)},
                                                {0, 2, "N"},
                                                {0, 3, "B", ansi(9), ansi(12)}}
                                << 0 << 4 << 0;
    // Indexes from 16 form a 6x6x6 cube: 196 = 16 + 36 * 5 is full red, 21 = 16 + 5 full blue.
    // Indexes below 16 come from the theme, so 1 must equal ansi(1).
    QTest::newRow("256 colours")
        << QByteArray("\x1b[38;5;196mA\x1b[0;48;5;21mB\x1b[0;38;5;244mC\x1b[0;38;5;1mD")
        << QList<Check>{{0, 0, "A", rgb(0xFF0000)},
                        {0, 1, "B", 0, rgb(0x0000FF)},
                        {0, 2, "C", rgb(0x858585)}, // libvterm's grey ramp
                        {0, 3, "D", ansi(1)}}
        << 0 << 4 << 0;
    // One sequence may set both colours. 39 resets only the foreground and 49 only the background,
    // hence U keeps its background and V has neither.
    QTest::newRow("24-bit colours")
        << QByteArray("\x1b[38;2;1;2;3;48;2;250;251;252mT\x1b[39mU\x1b[49mV")
        << QList<Check>{{0, 0, "T", rgb(0x010203), rgb(0xFAFBFC)},
                        {0, 1, "U", 0, rgb(0xFAFBFC)},
                        {0, 2, "V"}}
        << 0 << 3 << 0;
    // 22, 23, 24 and 27 each switch off one attribute, so N is plain without a full reset.
    QTest::newRow("attributes")
        << QByteArray("\x1b[1mB\x1b[0;3mI\x1b[0;4mU\x1b[0;7mR\x1b[0;1;3;4;7mA\x1b[22;23;24;27mN")
        << QList<Check>{{0, 0, "B", 0, 0, TerminalCell::Bold},
                        {0, 1, "I", 0, 0, TerminalCell::Italic},
                        {0, 2, "U", 0, 0, TerminalCell::Underline},
                        {0, 3, "R", 0, 0, TerminalCell::Reverse},
                        {0, 4, "A", 0, 0,
                         TerminalCell::Bold | TerminalCell::Italic | TerminalCell::Underline |
                             TerminalCell::Reverse},
                        {0, 5, "N"}}
        << 0 << 6 << 0;
    // Sequences count from 1, the checks from 0: 3;5H puts X at (2, 4). Up one gives Y at (1, 5),
    // back two gives Z at (1, 4), and a new line plus one step right gives W at (2, 1).
    QTest::newRow("cursor moves")
        << QByteArray("\x1b[3;5HX\x1b[AY\x1b[2DZ\r\n\x1b[CW")
        << QList<Check>{{2, 4, "X"}, {1, 5, "Y"}, {1, 4, "Z"}, {2, 1, "W"}, {2, 0, ""}} << 2 << 2
        << 0;
    // K erases from the cursor to the end, 1K from the start up to and including the cursor. With
    // the cursor on column 3 the second row loses four characters, and its text keeps the leading
    // blanks.
    QTest::newRow("erase line") << QByteArray("abcdef\x1b[3D\x1b[K\r\nghijkl\x1b[3D\x1b[1K")
                                << QList<Check>{{0, -1, "abc"}, {1, -1, "    kl"}} << 1 << 3 << 0;
    // Two blanks open at column 2 and XY fills them, pushing cdef right. In the second row two
    // characters go at column 1, so 12345 becomes 145.
    QTest::newRow("insert and delete characters")
        << QByteArray("abcdef\x1b[1;3H\x1b[2@XY\r\n12345\x1b[2;2H\x1b[2P")
        << QList<Check>{{0, -1, "abXYcdef"}, {1, -1, "145"}} << 1 << 1 << 0;
    // Marks move with their cell; a scroll of whole rows keeps each row's own marks.
    QTest::newRow("combining characters move with their cell")
        << QByteArray("e\xcc\x81x\x1b[1;1H\x1b[@\r\na\xcc\x88\r\n\x1b[H\x1bM")
        << QList<Check>{{0, -1, ""},
                        {1, 1, QString::fromUtf8("e\xcc\x81")},
                        {1, 2, "x"},
                        {2, 0, QString::fromUtf8("a\xcc\x88")}}
        << 0 << 0 << 0;
    // The insertion at row 1 gives 1, blank, 2, 3, 4; deleting two lines at row 3 then removes 3
    // and 4 and leaves blank rows at the bottom.
    QTest::newRow("insert and delete lines")
        << lines(1, 4) + "\x1b[2;1H\x1b[L\x1b[4;1H\x1b[2M"
        << QList<Check>{{0, -1, "1"}, {1, -1, ""}, {2, -1, "2"}, {3, -1, ""}, {4, -1, ""}} << 3 << 0
        << 0;
    // An erase takes the pen's background (and a scroll's new rows too).
    QTest::newRow("erase with the background colour")
        << QByteArray("\x1b[44m\x1b[2K") + lines(1, 5) + "\r\n"
        << QList<Check>{{4, 0, "", 0, ansi(4)}, {4, 9, "", 0, ansi(4)}, {3, 0, "5", 0, ansi(4)}}
        << 4 << 0 << 1;
    // The sequence ending in "q marks the characters that follow as protected (1) or not (0). ?2K
    // erases the row but skips protected cells, so only b remains.
    QTest::newRow("selective erase keeps protected cells")
        << QByteArray("a\x1b[1\"qb\x1b[0\"qc\x1b[?2K")
        << QList<Check>{{0, 0, ""}, {0, 1, "b"}, {0, 2, ""}} << 0 << 3 << 0;
    // Reversing the screen flips each cell's own reverse flag: plain A gains it, while B, already
    // reversed, ends up without it.
    QTest::newRow("reverse screen")
        << QByteArray("\x1b[?5hA\x1b[7mB")
        << QList<Check>{{0, 0, "A", 0, 0, TerminalCell::Reverse}, {0, 1, "B"}} << 0 << 2 << 0;
    // Clearing the whole display does not move the cursor, which stays at row 1, column 2, where
    // the step up left it.
    QTest::newRow("erase display")
        << QByteArray("ab\r\ncd\r\nef\x1b[A\x1b[2J")
        << QList<Check>{{0, -1, ""}, {1, -1, ""}, {2, -1, ""}} << 1 << 2 << 0;
    QTest::newRow("erase below") << QByteArray("ab\r\ncd\r\nef\x1b[A\x1b[J")
                                 << QList<Check>{{0, -1, "ab"}, {1, -1, "cd"}, {2, -1, ""}} << 1
                                 << 2 << 0;
    // Rows 2..4 scroll; the rows outside the region stay, and nothing leaves for the
    // scrollback because the region does not start at the top.
    QTest::newRow("scroll region")
        << lines(1, 5) + "\x1b[2;4r\x1b[4;1H\nX"
        << QList<Check>{{0, -1, "1"}, {1, -1, "3"}, {2, -1, "4"}, {3, -1, "X"}, {4, -1, "5"}} << 3
        << 1 << 0;
    // Seven lines on five rows push 1 and 2 into the scrollback, which leaves 3 at the top.
    QTest::newRow("scrolling main screen feeds the scrollback")
        << lines(1, 7) << QList<Check>{{0, -1, "3"}, {4, -1, "7"}} << 4 << 1 << 2;
    // Leaving the alternate screen restores both the old cells and the cursor behind "main". The
    // lines that scrolled meanwhile add nothing to the scrollback, and the red set there does not
    // reach the old text.
    QTest::newRow("alternate screen gives the screen back")
        << QByteArray("main\x1b[?1049h\x1b[31malt\r\n") + lines(1, 9) + "\x1b[?1049l"
        << QList<Check>{{0, -1, "main"}, {1, -1, ""}, {0, 0, "m"}} << 0 << 4 << 0;
    QTest::newRow("alternate screen shown")
        << QByteArray("main\x1b[?1049h\x1b[2;3Halt") << QList<Check>{{0, -1, ""}, {1, -1, "  alt"}}
        << 1 << 5 << 0;
    // A wide character sits in a cell of width 2, followed by an empty cell of width 0 that adds
    // nothing to the row's text. The literals are split because b is a hex digit and would
    // otherwise be taken into the \xad escape.
    QTest::newRow("wide characters take two cells")
        << QByteArray("a\xe4\xb8\xad"
                      "b\xf0\x9f\x98\x80")
        << QList<Check>{{0, 0, "a"},
                        {0, 1, QString::fromUtf8("\xe4\xb8\xad"), 0, 0, 0, 2},
                        {0, 2, "", 0, 0, 0, 0},
                        {0, 3, "b"},
                        {0, 4, QString::fromUtf8("\xf0\x9f\x98\x80"), 0, 0, 0, 2},
                        {0, 5, "", 0, 0, 0, 0},
                        {0, -1,
                         QString::fromUtf8("a\xe4\xb8\xad"
                                           "b\xf0\x9f\x98\x80")}}
        << 0 << 6 << 0;
    // The accent joins the cell of the e and takes no column, so x lands in column 1.
    QTest::newRow("combining characters stay with their base")
        << QByteArray("e\xcc\x81x")
        << QList<Check>{{0, 0, QString::fromUtf8("e\xcc\x81")}, {0, 1, "x"}} << 0 << 2 << 0;
    QTest::newRow("long lines wrap")
        << QByteArray("0123456789AB") << QList<Check>{{0, -1, "0123456789"}, {1, -1, "AB"}} << 1
        << 2 << 0;
    // 0xFF cannot occur in UTF-8. It takes one cell as U+FFFD, and the b behind it is still read.
    QTest::newRow("invalid UTF-8 shows a replacement")
        << QByteArray("a\xff"
                      "b")
        << QList<Check>{{0, 0, "a"}, {0, 1, QString(QChar(0xFFFD))}, {0, 2, "b"}} << 0 << 3 << 0;
}

// Feeds one input to a fresh screen, then compares the listed cells, the cursor and the scrollback
// count. The size must stay 10 by 5, since the positions in the table are worked out for it.
void TestTerminalScreen::sequences() {
    QFETCH(QByteArray, input);
    QFETCH(QList<Check>, checks);
    TerminalScreen screen(10, 5);
    screen.feed(input);
    for (const Check &c : checks) {
        const TerminalLine line = screen.screenLine(c.row);
        // A screen line has all its cells even when the row is blank, which keeps the indexing by
        // column below in range.
        QCOMPARE(int(line.cells.size()), 10);
        if (c.col < 0) {
            QCOMPARE(line.text(), c.text);
            continue;
        }
        const TerminalCell &cell = line.cells[size_t(c.col)];
        // Goes into the failure messages, since one row of the table holds several checks and its
        // name alone would not tell which cell differed.
        const QByteArray where = QByteArray::number(c.row) + "," + QByteArray::number(c.col);
        QVERIFY2(line.cellText(c.col) == c.text, where + ": " + line.cellText(c.col).toUtf8());
        QVERIFY2(cell.fg == c.fg, where + " fg " + QByteArray::number(cell.fg, 16));
        QVERIFY2(cell.bg == c.bg, where + " bg " + QByteArray::number(cell.bg, 16));
        QVERIFY2(cell.attrs == c.attrs, where + " attrs " + QByteArray::number(cell.attrs));
        QVERIFY2(cell.width == c.width, where + " width " + QByteArray::number(cell.width));
    }
    QTEST(screen.cursorRow(), "cursorRow");
    QTEST(screen.cursorCol(), "cursorCol");
    QTEST(screen.scrollbackCount(), "scrollback");
}

void TestTerminalScreen::scrollbackIsBoundedAndNumbered() {
    TerminalScreen screen(10, 5);
    QCOMPARE(TerminalScreen::defaultScrollbackLines, 10000);
    screen.feed(lines(1, 10050));
    // 10,045 lines left the screen; the oldest 45 are gone.
    QCOMPARE(screen.scrollbackCount(), 10000);
    QCOMPARE(screen.droppedLines(), 45);
    QCOMPARE(screen.line(0).text(), QStringLiteral("46"));
    QCOMPARE(screen.line(9999).text(), QStringLiteral("10045"));
    // Numbering runs on from the scrollback into the screen. Index 10000 is the top screen row,
    // which shows 10046 of 10046 to 10050.
    QCOMPARE(screen.line(10000).text(), QStringLiteral("10046"));
    QCOMPARE(screen.lineCount(), 10005);

    // Colours survive the trip through the scrollback.
    TerminalScreen coloured(10, 2);
    // Three lines on two rows, so only "red" is pushed out.
    coloured.feed("\x1b[31;1mred\x1b[0m\r\nx\r\ny");
    QCOMPARE(coloured.scrollbackCount(), 1);
    const TerminalLine line = coloured.line(0);
    QCOMPARE(line.cells.size(), size_t(3)); // trailing blanks are not kept
    // Bold leaves the colour alone: it stays entry 1 and does not turn into the bright entry 9.
    QCOMPARE(line.cells[0].fg, ansi(1));
    QCOMPARE(line.cells[0].attrs, quint8(TerminalCell::Bold));

    // A lower limit applies at once to lines already held, not only to later ones.
    coloured.setScrollbackLimit(0);
    QCOMPARE(coloured.scrollbackCount(), 0);
}

void TestTerminalScreen::resizeMovesLinesThroughScrollback() {
    TerminalScreen screen(10, 5);
    // The green is set once and holds for all five lines; its return from the scrollback is
    // checked further down.
    screen.feed("\x1b[32m" + lines(1, 5));
    QCOMPARE(screen.scrollbackCount(), 0);

    // Fewer rows: the top lines go to the scrollback, the cursor stays on its text.
    screen.resize(10, 3);
    QCOMPARE(screen.rows(), 3);
    QCOMPARE(screen.scrollbackCount(), 2);
    QCOMPARE(screen.line(0).text(), QStringLiteral("1"));
    QCOMPARE(screen.screenLine(0).text(), QStringLiteral("3"));
    QCOMPARE(screen.screenLine(2).text(), QStringLiteral("5"));
    QCOMPARE(screen.cursorRow(), 2);

    // More rows again: libvterm takes them back from the scrollback, colours and all.
    screen.resize(10, 5);
    // Lines taken back leave the scrollback; if they were merely copied, the count would still be
    // 2.
    QCOMPARE(screen.scrollbackCount(), 0);
    QCOMPARE(screen.screenLine(0).text(), QStringLiteral("1"));
    QCOMPARE(screen.screenLine(0).cells[0].fg, ansi(2));
    QCOMPARE(screen.screenLine(4).text(), QStringLiteral("5"));
    QCOMPARE(screen.cursorRow(), 4);

    // Narrower then wider: libvterm 0.1.4 does not reflow, the columns cut off are gone.
    screen.feed("\r\n0123456789");
    screen.resize(4, 5);
    QCOMPARE(screen.screenLine(4).text(), QStringLiteral("0123"));
    screen.resize(10, 5);
    QCOMPARE(screen.screenLine(4).text(), QStringLiteral("0123"));

    // Sizes out of any sense are clamped, not trusted.
    screen.resize(100000, -3);
    QCOMPARE(screen.cols(), TerminalScreen::maxCells);
    QCOMPARE(screen.rows(), 1);
}

void TestTerminalScreen::selectionSpansScrollbackAndScreen() {
    TerminalScreen screen(10, 3);
    screen.feed("alpha   \r\nbeta\r\ngam\xe4\xb8\xad"
                "a\r\ndelta");
    // "alpha" is in the scrollback (line 0), the screen holds beta, gam中a, delta.
    QCOMPARE(screen.scrollbackCount(), 1);
    QCOMPARE(screen.selectionText(0, 2, 2, 3), QStringLiteral("pha\nbeta\ngam"));
    // Either half of a wide character selects all of it.
    QCOMPARE(screen.selectionText(2, 4, 2, 5), QString::fromUtf8("\xe4\xb8\xad"));
    QCOMPARE(screen.selectionText(2, 0, 3, 2), QString::fromUtf8("gam\xe4\xb8\xad"
                                                                 "a\nde"));
    // A backwards drag is the same selection.
    QCOMPARE(screen.selectionText(3, 2, 2, 0), QString::fromUtf8("gam\xe4\xb8\xad"
                                                                 "a\nde"));
    // Out of range is clamped.
    QCOMPARE(screen.selectionText(-5, 0, 99, 99), QString::fromUtf8("alpha\nbeta\ngam\xe4\xb8\xad"
                                                                    "a\ndelta"));
}

void TestTerminalScreen::changedIsCoalesced() {
    TerminalScreen screen(80, 24);
    QSignalSpy spy(&screen, &TerminalScreen::changed);
    // However many rows one feed touches, listeners get a single signal and can repaint once.
    screen.feed("\x1b[31m" + lines(1, 500) + "\x1b[2J\x1b[Hdone");
    QCOMPARE(spy.count(), 1);
    // An empty feed changes nothing and must not signal.
    screen.feed({});
    QCOMPARE(spy.count(), 1);
    // Hiding the cursor alters no cell, yet it counts as a change because the view has to redraw.
    screen.feed("\x1b[?25l");
    QCOMPARE(spy.count(), 2);
    QVERIFY(!screen.cursorVisible());
}

void TestTerminalScreen::keys_data() {
    // Bytes fed to the screen before the key, to switch on a mode that alters what the key sends.
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("key"); // -1: text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("expected");

    using K = TerminalScreen::Key;
    const int none = TerminalScreen::NoModifier;
    const int ctrl = TerminalScreen::Control;
    const int alt = TerminalScreen::Alt;
    const int shift = TerminalScreen::Shift;
    QTest::newRow("enter") << QByteArray() << int(K::Enter) << QString() << none
                           << QByteArray("\r");
    // Backspace sends DEL (0x7F), not the control character 0x08.
    QTest::newRow("backspace") << QByteArray() << int(K::Backspace) << QString() << none
                               << QByteArray("\x7f");
    QTest::newRow("tab") << QByteArray() << int(K::Tab) << QString() << none << QByteArray("\t");
    QTest::newRow("shift tab") << QByteArray() << int(K::Tab) << QString() << shift
                               << QByteArray("\x1b[Z");
    QTest::newRow("escape") << QByteArray() << int(K::Escape) << QString() << none
                            << QByteArray("\x1b");
    QTest::newRow("up") << QByteArray() << int(K::Up) << QString() << none << QByteArray("\x1b[A");
    // With application cursor keys on, the arrows start with ESC O instead of ESC [.
    QTest::newRow("up, application cursor keys")
        << QByteArray("\x1b[?1h") << int(K::Up) << QString() << none << QByteArray("\x1bOA");
    // The modifier parameter is 1 plus the modifier bits; Control is 4, which makes 5.
    QTest::newRow("ctrl left") << QByteArray() << int(K::Left) << QString() << ctrl
                               << QByteArray("\x1b[1;5D");
    QTest::newRow("delete") << QByteArray() << int(K::Delete) << QString() << none
                            << QByteArray("\x1b[3~");
    QTest::newRow("page up") << QByteArray() << int(K::PageUp) << QString() << none
                             << QByteArray("\x1b[5~");
    QTest::newRow("F1") << QByteArray() << int(K::F1) << QString() << none << QByteArray("\x1bOP");
    QTest::newRow("F5") << QByteArray() << int(K::F5) << QString() << none
                        << QByteArray("\x1b[15~");
    QTest::newRow("F12") << QByteArray() << int(K::F12) << QString() << none
                         << QByteArray("\x1b[24~");
    QTest::newRow("text") << QByteArray() << -1 << QStringLiteral("ls -l") << none
                          << QByteArray("ls -l");
    QTest::newRow("UTF-8 text") << QByteArray() << -1 << QString::fromUtf8("\xc3\xa9\xe4\xb8\xad")
                                << none << QByteArray("\xc3\xa9\xe4\xb8\xad");
    // Control keeps the low five bits of the letter: c is 0x63 and becomes 0x03.
    QTest::newRow("ctrl c") << QByteArray() << -1 << QStringLiteral("c") << ctrl
                            << QByteArray("\x03");
    QTest::newRow("ctrl d") << QByteArray() << -1 << QStringLiteral("d") << ctrl
                            << QByteArray("\x04");
    // Alt puts an ESC in front of the character.
    QTest::newRow("alt x") << QByteArray() << -1 << QStringLiteral("x") << alt
                           << QByteArray("\x1bx");
}

void TestTerminalScreen::keys() {
    QFETCH(QByteArray, mode);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    TerminalScreen screen(80, 24);
    screen.feed(mode);
    // Attached after the mode is fed, so that only what the key or text itself sends is counted.
    QSignalSpy spy(&screen, &TerminalScreen::output);
    // The -1 of the text rows is no Key and must be sorted out before the cast below.
    if (key < 0)
        screen.sendText(text, modifiers);
    else
        screen.sendKey(TerminalScreen::Key(key), modifiers);
    QCOMPARE(spy.count(), 1); // one write per key or text
    QTEST(spy.first().first().toByteArray(), "expected");
}

void TestTerminalScreen::pasteIsBracketedOnlyWhenAsked() {
    TerminalScreen screen(80, 24);
    QSignalSpy spy(&screen, &TerminalScreen::output);
    QVERIFY(!screen.bracketedPaste());
    // Line ends turn into the carriage return that Enter sends, and \r\n becomes one, not two.
    screen.paste(QStringLiteral("echo a\necho b\r\n"));
    QCOMPARE(spy.takeFirst().first().toByteArray(), QByteArray("echo a\recho b\r"));

    screen.feed("\x1b[?2004h");
    QVERIFY(screen.bracketedPaste());
    QCOMPARE(spy.count(), 0); // asking libvterm sends nothing
    // An end marker inside the text cannot close the bracket early.
    screen.paste(QStringLiteral("a\x1b[201~rm -rf x\n"));
    // The marker within the text is taken out and the rest is kept, so the only end marker sent is
    // the one that closes the paste.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().first().toByteArray(), QByteArray("\x1b[200~arm -rf x\r\x1b[201~"));

    screen.feed("\x1b[?2004l");
    QVERIFY(!screen.bracketedPaste());
}

void TestTerminalScreen::queriesAreAnswered() {
    TerminalScreen screen(80, 24);
    QSignalSpy spy(&screen, &TerminalScreen::output);
    // Asks for the cursor position. After "ab" the cursor is at row 0, column 2, and the reply
    // counts from 1: 1;3.
    screen.feed("ab\x1b[6n");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toByteArray(), QByteArray("\x1b[1;3R"));
}

QTEST_GUILESS_MAIN(TestTerminalScreen)
#include "tst_terminal_screen.moc"
