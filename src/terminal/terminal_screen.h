#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <string>
#include <vector>

struct VTerm;
struct VTermState;

// One character cell as drawn: colours are resolved to RGB (0xFFRRGGBB) or 0 for the
// terminal's default, which the view takes from the theme.
struct TerminalCell {
    enum Attr : quint8 {
        Bold = 1 << 0,
        Italic = 1 << 1,
        Underline = 1 << 2,
        Reverse = 1 << 3,
        Strike = 1 << 4,
        Blink = 1 << 5,
    };

    char32_t ch = 0; // 0: blank
    quint32 fg = 0;
    quint32 bg = 0;
    quint16 extra = 0; // 1-based index into the line's combining characters, 0: none
    quint8 attrs = 0;
    qint8 width = 1; // 2: a wide character's first cell, 0: its second cell

    [[nodiscard]] bool has(Attr a) const { return (attrs & a) != 0; }
    friend bool operator==(const TerminalCell &, const TerminalCell &) = default;
};

// A row of cells, from the scrollback or the screen. Scrollback rows drop their trailing blank
// default cells; a cell past the end is blank.
struct TerminalLine {
    std::vector<TerminalCell> cells;
    std::vector<std::u32string> combining;

    // The characters of one cell (base and combining), "" for a blank or a wide character's
    // second cell.
    [[nodiscard]] QString cellText(int col) const;
    // The row as plain text, trailing blanks trimmed.
    [[nodiscard]] QString text() const;
    // The text of columns [from, to), trailing blanks trimmed.
    [[nodiscard]] QString text(int from, int to) const;
};

// The screen of a terminal: libvterm's state layer parses what the program writes and keeps the
// cursor, modes and pen; the cells of the screen and of the alternate screen are our own rows,
// so that a scroll moves rows rather than every cell (libvterm's own screen copies the whole
// screen per line feed, which caps a flood at a few MB/s on a big window). Lines scrolled off the
// top of the main screen move to a bounded scrollback, and come back when the screen grows. What
// libvterm wants sent to the program (key encodings, answers to queries) leaves by output().
// changed() is emitted at most once per feed() or resize(), however many cells moved.
class TerminalScreen : public QObject {
    Q_OBJECT

public:
    // Keys that are not text, independent of any GUI toolkit.
    enum class Key {
        Enter,
        Tab,
        Backspace,
        Escape,
        Up,
        Down,
        Left,
        Right,
        Insert,
        Delete,
        Home,
        End,
        PageUp,
        PageDown,
        F1,
        F2,
        F3,
        F4,
        F5,
        F6,
        F7,
        F8,
        F9,
        F10,
        F11,
        F12,
    };
    enum Modifier { NoModifier = 0, Shift = 1, Alt = 2, Control = 4 };

    static constexpr int defaultScrollbackLines = 10000;
    static constexpr int maxCells = 4096;

    TerminalScreen(int cols, int rows, QObject *parent = nullptr);
    ~TerminalScreen() override;

    TerminalScreen(const TerminalScreen &) = delete;
    TerminalScreen &operator=(const TerminalScreen &) = delete;

    void feed(const QByteArray &bytes);
    void resize(int cols, int rows);

    [[nodiscard]] int cols() const { return m_cols; }
    [[nodiscard]] int rows() const { return m_rows; }

    // Lines are numbered over the scrollback, then the screen: 0 .. lineCount() - 1.
    [[nodiscard]] int scrollbackCount() const { return int(m_scrollback.size()); }
    [[nodiscard]] int lineCount() const { return scrollbackCount() + m_rows; }
    [[nodiscard]] TerminalLine line(int index) const;
    [[nodiscard]] TerminalLine screenLine(int row) const;
    // Lines dropped off the top of a full scrollback since the start: a view keeps its
    // selection on the same text by adding this to line numbers.
    [[nodiscard]] qint64 droppedLines() const { return m_dropped; }
    void setScrollbackLimit(int lines);

    [[nodiscard]] int cursorRow() const;
    [[nodiscard]] int cursorCol() const;
    [[nodiscard]] bool cursorVisible() const { return m_cursorVisible; }
    [[nodiscard]] bool altScreen() const { return m_altScreen; }
    // Whether the program asked for bracketed paste (DECSET 2004).
    [[nodiscard]] bool bracketedPaste() const;
    [[nodiscard]] QString title() const { return m_title; }

    // Plain text from (startLine, startCol) to (endLine, endCol), end exclusive, over the
    // scrollback and the screen; trailing blanks trimmed per line.
    [[nodiscard]] QString selectionText(int startLine, int startCol, int endLine, int endCol) const;

    void sendKey(Key key, int modifiers = NoModifier);
    // Text typed by the user: each character with the modifiers (Ctrl+c is 0x03, Alt an ESC
    // prefix).
    void sendText(const QString &text, int modifiers = NoModifier);
    // Pasted text: newlines become carriage returns, and it is bracketed when the program
    // asked for it (with any end marker inside the text taken out).
    void paste(const QString &text);

Q_SIGNALS:
    void changed();
    void output(const QByteArray &bytes);

private:
    friend struct VTermGlue;

    void flush();
    // Moves a line leaving the screen into the scrollback; returns a line whose storage the
    // screen may reuse (the oldest line dropped to make room, or an empty one).
    TerminalLine toScrollback(TerminalLine &&line);
    [[nodiscard]] std::vector<TerminalLine> &buffer() { return m_buffers[m_altScreen ? 1 : 0]; }
    [[nodiscard]] const std::vector<TerminalLine> &buffer() const {
        return m_buffers[m_altScreen ? 1 : 0];
    }

    VTerm *m_vt = nullptr;
    VTermState *m_state = nullptr;
    // The main screen and the alternate screen, m_rows lines of m_cols cells each.
    std::vector<TerminalLine> m_buffers[2];
    // What the program draws and erases with (colours, attributes; protected from a selective
    // erase in the high bit of attrs, never shown).
    TerminalCell m_pen;
    bool m_reverseScreen = false;
    int m_cols = 0;
    int m_rows = 0;
    std::deque<TerminalLine> m_scrollback;
    int m_scrollbackLimit = defaultScrollbackLines;
    qint64 m_dropped = 0;
    bool m_cursorVisible = true;
    bool m_altScreen = false;
    bool m_dirty = false;
    mutable bool m_probing = false;
    mutable QByteArray m_probe;
    QByteArray m_out;
    QString m_title;
};
