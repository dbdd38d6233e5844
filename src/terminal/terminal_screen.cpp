/*
 * Turns the bytes a program writes into rows of cells, and keys, typed text and pastes into bytes
 * for that program, with libvterm doing the parsing and encoding. feed() hands the bytes to
 * libvterm, which calls back into VTermGlue; the callbacks edit the cells through the current pen
 * and mark the screen dirty, or collect bytes to send in m_out. flush() ends feeding, an actual
 * resize, and key, text and paste input, and turns those two pieces of state into signals. Rows
 * that leave the top of the main screen go to a bounded scrollback, and readers address scrollback
 * and screen as one run of lines, oldest first.
 */
#include "terminal/terminal_screen.h"

#include "utils/theme.h"

#include <vterm.h>

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr qsizetype maxTitleLength = 256;

// A size of 0 or less becomes 1, so a buffer has at least one row and one column.
int clampCells(int n) {
    return std::clamp(n, 1, TerminalScreen::maxCells);
}

// Bits of TerminalCell::attrs that are ours only: a cell protected from a selective erase.
constexpr quint8 protectedBit = 0x80;
// Equals 0x7F: masking with it takes the protected bit off before attributes reach the pen's
// blanks, the scrollback or a reader.
constexpr quint8 shownAttrs = quint8(~protectedBit);

// The foreground is not compared, as it does not show without text. The width must be 1, so the
// second half of a wide character (no text, width 0) does not count as blank and is not trimmed
// away from its first half.
bool isBlank(const TerminalCell &c) {
    return c.ch == 0 && c.bg == 0 && c.extra == 0 && !c.has(TerminalCell::Reverse) && c.width == 1;
}

// A line as it leaves for the scrollback: trailing blank default cells dropped.
void trimForScrollback(TerminalLine &line) {
    while (!line.cells.empty() && isBlank(line.cells.back()))
        line.cells.pop_back();
    // line() returns scrollback lines as stored, unlike screen rows, so the protected bit has to
    // go here.
    for (TerminalCell &c : line.cells)
        c.attrs &= shownAttrs;
}

// An erased cell: no text, the pen's colours and attributes (background colour erase).
TerminalCell blankWith(const TerminalCell &pen) {
    TerminalCell c;
    c.fg = pen.fg;
    c.bg = pen.bg;
    c.attrs = pen.attrs & shownAttrs;
    return c;
}

// The row gets exactly cols cells whatever its length was, so a trimmed or moved-out line can be
// passed in. Its marks go too, which is the cheap way to empty the list that setMarks() otherwise
// has to compact.
void blankLine(TerminalLine &line, int cols, const TerminalCell &blank) {
    line.cells.assign(size_t(cols), blank);
    line.combining.clear();
}

// Marks of one cell, kept in its line; a line that has been rewritten many times drops the
// marks no cell refers to any more.
void setMarks(TerminalLine &line, TerminalCell &cell, std::u32string marks) {
    // extra is a 1-based index into the line's combining list, with 0 for no marks. The old entry
    // stays in the list, unused, until the line is blanked or compacted.
    if (marks.empty()) {
        cell.extra = 0;
        return;
    }
    // A cell that already owns an entry overwrites it. This relies on no two cells of a line
    // sharing an index.
    if (cell.extra > 0 && cell.extra <= line.combining.size()) {
        line.combining[cell.extra - 1] = std::move(marks);
        return;
    }
    // The limit for 80 cells is 160 entries, and for 20 cells it is 64. At most one entry per cell
    // can be in use, so compacting at that size frees at least half of the list.
    if (line.combining.size() >= std::max<size_t>(64, 2 * line.cells.size())) {
        std::vector<std::u32string> kept;
        for (TerminalCell &c : line.cells) {
            if (c.extra == 0 || c.extra > line.combining.size() || &c == &cell)
                continue;
            // Entries move in cell order and the index is rewritten at once: if the first cell
            // with marks pointed at entry 90, it now points at entry 1.
            kept.push_back(std::move(line.combining[c.extra - 1]));
            c.extra = quint16(kept.size());
        }
        line.combining = std::move(kept);
    }
    // The index has 16 bits, so 65535 is the last entry it can name. One more would wrap to 0, so
    // the cell goes without its marks instead.
    if (line.combining.size() >= 0xFFFF) {
        cell.extra = 0;
        return;
    }
    line.combining.push_back(std::move(marks));
    cell.extra = quint16(line.combining.size());
}

std::u32string marksOf(const TerminalLine &line, const TerminalCell &cell) {
    if (cell.extra == 0 || cell.extra > line.combining.size())
        return {};
    return line.combining[cell.extra - 1];
}

} // namespace

// libvterm's state callbacks, handed the screen object as their user pointer. They keep the
// cells; every one marks the screen changed.
struct VTermGlue {
    static TerminalScreen *self(void *user) { return static_cast<TerminalScreen *>(user); }

    // 0 stands for the default colour. Other colours carry 0xFF in the top byte, so real black is
    // 0xFF000000 and stays distinct; red 0x12, green 0x34, blue 0x56 gives 0xFF123456. The colour
    // is taken by value because the conversion rewrites it in place.
    static quint32 colour(const TerminalScreen *s, VTermColor c, bool isDefault) {
        if (isDefault)
            return 0;
        vterm_state_convert_color_to_rgb(s->m_state, &c);
        return 0xFF000000u | (quint32(c.rgb.red) << 16) | (quint32(c.rgb.green) << 8) |
               quint32(c.rgb.blue);
    }

    static int putglyph(VTermGlyphInfo *info, VTermPos pos, void *user) {
        TerminalScreen *s = self(user);
        std::vector<TerminalLine> &rows = s->buffer();
        // A position outside the buffer is ignored, yet reported as handled.
        if (pos.row < 0 || pos.row >= int(rows.size()) || pos.col < 0)
            return 1;
        TerminalLine &line = rows[size_t(pos.row)];
        if (size_t(pos.col) >= line.cells.size())
            return 1;
        TerminalCell &cell = line.cells[size_t(pos.col)];
        // The pen overwrites the whole cell, so the index is saved and put back. setMarks() can
        // then reuse the cell's entry; without this, each rewrite of a marked cell would leave an
        // entry behind.
        const quint16 extra = cell.extra;
        cell = s->m_pen;
        cell.attrs =
            quint8((s->m_pen.attrs & shownAttrs) | (info->protected_cell ? protectedBit : 0));
        cell.ch = info->chars[0];
        cell.width = info->width == 2 ? 2 : 1;
        cell.extra = extra;
        // chars[0] is the base character; what follows, up to the first zero, are its combining
        // marks.
        std::u32string marks;
        for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && info->chars[k] != 0; ++k)
            marks.push_back(char32_t(info->chars[k]));
        setMarks(line, cell, std::move(marks));
        // The second half has the same colours but no text, marks or width, which is how
        // cellText() and text() know to skip it. In the last column there is no cell for it.
        if (cell.width == 2 && size_t(pos.col) + 1 < line.cells.size()) {
            TerminalCell &second = line.cells[size_t(pos.col) + 1];
            second = cell;
            second.ch = 0;
            second.extra = 0;
            second.width = 0;
        }
        s->m_dirty = true;
        return 1;
    }

    // The position is not stored here: cursorRow() and cursorCol() ask libvterm. Only a repaint is
    // due.
    static int movecursor(VTermPos, VTermPos, int, void *user) {
        self(user)->m_dirty = true;
        return 1;
    }

    // Whole rows move as rows: a line feed at the bottom is a rotation, not a copy of the
    // screen. Rows that leave the top of the main screen go to the scrollback. Anything
    // narrower than the screen is left to libvterm, which moves cells and erases.
    static int scrollrect(VTermRect rect, int downward, int rightward, void *user) {
        TerminalScreen *s = self(user);
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != s->m_cols)
            return 0;
        scrollRows(s, rect.start_row, rect.end_row, downward);
        return 1;
    }

    // A positive downward moves the content up, a negative one moves it down. With 24 rows and
    // downward 1, row 0 leaves, old row 1 becomes row 0, and the emptied row comes in as row 23.
    static void scrollRows(TerminalScreen *s, int top, int bottom, int downward) {
        std::vector<TerminalLine> &rows = s->buffer();
        top = std::clamp(top, 0, int(rows.size()));
        bottom = std::clamp(bottom, top, int(rows.size()));
        const int height = bottom - top;
        if (height == 0 || downward == 0)
            return;
        // A scroll longer than the region just empties it: 30 lines in a region of 24 saves or
        // blanks 24 rows.
        const int n = std::min(std::abs(downward), height);
        const TerminalCell blank = blankWith(s->m_pen);
        // Rows scrolled out of a region that starts below the top, or out of the alternate screen,
        // are not kept.
        const bool toHistory = downward > 0 && top == 0 && !s->m_altScreen;
        const auto first = rows.begin() + top;
        if (downward > 0) {
            for (int i = 0; i < n; ++i) {
                TerminalLine &leaving = rows[size_t(top + i)];
                // The row is moved out and an old line's storage comes back in its place. It may
                // be empty or have any length until blankLine() below refills it.
                if (toHistory)
                    leaving = s->toScrollback(std::move(leaving));
                blankLine(leaving, s->m_cols, blank);
            }
            // Rows are blanked at their old places first, then rotated, which swaps whole lines
            // without copying cells.
            std::rotate(first, first + n, first + height);
        } else {
            for (int i = 0; i < n; ++i)
                blankLine(rows[size_t(bottom - 1 - i)], s->m_cols, blank);
            // The blanked bottom rows come round to the top: with height 24 and n 2, rows 22 and
            // 23 become rows 0 and 1.
            std::rotate(first, first + (height - n), first + height);
        }
        s->m_dirty = true;
    }

    static int moverect(VTermRect dest, VTermRect src, void *user) {
        TerminalScreen *s = self(user);
        std::vector<TerminalLine> &rows = s->buffer();
        const int height = dest.end_row - dest.start_row;
        const int width = dest.end_col - dest.start_col;
        // Rows in the order that reads each source before it is overwritten.
        const bool upward = dest.start_row <= src.start_row;
        // Moving rows 0 to 2 down by one copies row 2 to 3, then 1 to 2, then 0 to 1. The other
        // order would spread row 0 over all of them.
        for (int i = 0; i < height; ++i) {
            const int k = upward ? i : height - 1 - i;
            const int from = src.start_row + k, to = dest.start_row + k;
            if (from < 0 || to < 0 || from >= int(rows.size()) || to >= int(rows.size()))
                continue;
            const TerminalLine source = rows[size_t(from)]; // may be the same row
            TerminalLine &target = rows[size_t(to)];
            for (int c = 0; c < width; ++c) {
                const int sc = src.start_col + c, tc = dest.start_col + c;
                if (sc < 0 || tc < 0 || size_t(sc) >= source.cells.size() ||
                    size_t(tc) >= target.cells.size())
                    continue;
                TerminalCell &cell = target.cells[size_t(tc)];
                // An index is valid only within its own line, so the target cell keeps its own and
                // the marks themselves are copied across by setMarks().
                const quint16 extra = cell.extra;
                cell = source.cells[size_t(sc)];
                cell.extra = extra;
                setMarks(target, cell, marksOf(source, source.cells[size_t(sc)]));
            }
        }
        s->m_dirty = true;
        return 1;
    }

    static int erase(VTermRect rect, int selective, void *user) {
        TerminalScreen *s = self(user);
        std::vector<TerminalLine> &rows = s->buffer();
        const TerminalCell blank = blankWith(s->m_pen);
        for (int r = std::max(0, rect.start_row); r < rect.end_row && r < int(rows.size()); ++r) {
            TerminalLine &line = rows[size_t(r)];
            const int end = std::min(rect.end_col, int(line.cells.size()));
            // A full row takes the short way, which also empties its marks list. A selective erase
            // cannot, as it has to look at each cell for the protected bit.
            if (!selective && rect.start_col <= 0 && end == int(line.cells.size())) {
                blankLine(line, s->m_cols, blank);
                continue;
            }
            for (int c = std::max(0, rect.start_col); c < end; ++c) {
                TerminalCell &cell = line.cells[size_t(c)];
                if (selective && (cell.attrs & protectedBit))
                    continue;
                cell = blank;
            }
        }
        s->m_dirty = true;
        return 1;
    }

    static int initpen(void *user) {
        self(user)->m_pen = TerminalCell{};
        return 1;
    }

    static int setpenattr(VTermAttr attr, VTermValue *val, void *user) {
        TerminalScreen *s = self(user);
        // Sets or clears one bit of the pen and leaves the other attributes alone.
        const auto flag = [s](TerminalCell::Attr a, bool on) {
            s->m_pen.attrs = quint8(on ? (s->m_pen.attrs | a) : (s->m_pen.attrs & ~a));
        };
        switch (attr) {
        case VTERM_ATTR_BOLD:
            flag(TerminalCell::Bold, val->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            // libvterm gives an underline style, not a yes or no; any style but none shows as the
            // same underline.
            flag(TerminalCell::Underline, val->number != 0);
            break;
        case VTERM_ATTR_ITALIC:
            flag(TerminalCell::Italic, val->boolean);
            break;
        case VTERM_ATTR_BLINK:
            flag(TerminalCell::Blink, val->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            flag(TerminalCell::Reverse, val->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            flag(TerminalCell::Strike, val->boolean);
            break;
        case VTERM_ATTR_FOREGROUND:
            s->m_pen.fg = colour(s, val->color, VTERM_COLOR_IS_DEFAULT_FG(&val->color));
            break;
        case VTERM_ATTR_BACKGROUND:
            s->m_pen.bg = colour(s, val->color, VTERM_COLOR_IS_DEFAULT_BG(&val->color));
            break;
        default:
            break;
        }
        return 1;
    }

    static int settermprop(VTermProp prop, VTermValue *val, void *user) {
        TerminalScreen *s = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            s->m_cursorVisible = val->boolean;
            break;
        case VTERM_PROP_ALTSCREEN:
            // libvterm erases the alternate screen itself when it is entered.
            s->m_altScreen = val->boolean;
            break;
        case VTERM_PROP_REVERSE:
            s->m_reverseScreen = val->boolean;
            break;
        case VTERM_PROP_TITLE:
            // Shown as plain text only; bounded like everything from the program.
            s->m_title = QString::fromUtf8(val->string).left(maxTitleLength);
            break;
        default:
            break;
        }
        s->m_dirty = true;
        return 1;
    }

    static int bell(void *) { return 1; }

    // The state has its new size; the cells follow. Fewer rows on the main screen push the top
    // lines to the scrollback (as far as the cursor's line allows, blank rows below it go
    // first); more rows take lines back from it. Columns are cut or padded, not reflowed.
    static int resize(int newRows, int newCols, VTermPos *delta, void *user) {
        TerminalScreen *s = self(user);
        // TerminalScreen::resize() has already stored the new size in m_rows and m_cols, so the
        // old height is read from the main buffer.
        const int oldRows = int(s->m_buffers[0].size());
        if (!s->m_altScreen && newRows < oldRows) {
            VTermPos cursor;
            vterm_state_get_cursorpos(s->m_state, &cursor);
            int firstBlank = oldRows;
            // Looks up from the bottom for rows that can simply be cut. Going from 24 to 20 rows
            // with the cursor on row 22 and row 23 blank, it stops at the cursor with firstBlank
            // 23, so 3 rows scroll off the top and the cursor's line ends up on row 19.
            for (int r = oldRows - 1; r >= newRows; --r) {
                const auto &cells = s->m_buffers[0][size_t(r)].cells;
                const bool blank = std::all_of(cells.begin(), cells.end(),
                                               [](const TerminalCell &c) { return c.ch == 0; });
                if (!blank || r == cursor.row)
                    break;
                firstBlank = r;
            }
            if (firstBlank > newRows) {
                scrollRows(s, 0, oldRows, firstBlank - newRows);
                // delta tells libvterm how far the text moved, so that its cursor moves along with
                // it.
                delta->row -= firstBlank - newRows;
            }
        }
        const TerminalCell blank;
        for (std::vector<TerminalLine> &buffer : s->m_buffers) {
            // Both buffers take the new size, also the one not in use, so that a later switch
            // finds rows and columns that fit.
            buffer.resize(size_t(newRows));
            for (TerminalLine &line : buffer) {
                line.cells.resize(size_t(newCols), blank);
                // A wide character cut in half leaves a blank, not half a glyph.
                if (!line.cells.empty() && line.cells.back().width == 2)
                    line.cells.back() = blank;
            }
        }
        s->m_rows = newRows;
        s->m_cols = newCols;
        // Runs after the buffers and the size are updated, since scrollRows() works on the new
        // height and width. Growing from 20 to 24 rows with 2 lines in the scrollback takes back
        // both, moves the cursor down 2 and leaves 2 blank rows at the bottom.
        if (!s->m_altScreen) {
            for (int r = oldRows; r < newRows && !s->m_scrollback.empty(); ++r) {
                scrollRows(s, 0, newRows, -1);
                TerminalLine back = std::move(s->m_scrollback.back());
                s->m_scrollback.pop_back();
                // Scrollback lines are trimmed and may date from another width, so the line is
                // brought to the full row length that the screen relies on.
                back.cells.resize(size_t(newCols), blank);
                s->m_buffers[0][0] = std::move(back);
                delta->row++;
            }
        }
        s->m_dirty = true;
        return 1;
    }

    static int setlineinfo(int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; }

    // While bracketedPaste() probes, the bytes are kept aside so that they do not reach the
    // program. Otherwise they wait in m_out for flush().
    static void output(const char *bytes, size_t len, void *user) {
        TerminalScreen *s = self(user);
        if (s->m_probing)
            s->m_probe.append(bytes, qsizetype(len));
        else
            s->m_out.append(bytes, qsizetype(len));
    }

    // The entries are matched by position, so their order has to follow libvterm's struct.
    static constexpr VTermStateCallbacks callbacks = {
        putglyph,   movecursor,  scrollrect, moverect, erase,       initpen,
        setpenattr, settermprop, bell,       resize,   setlineinfo,
    };
};

TerminalLine TerminalScreen::toScrollback(TerminalLine &&line) {
    // The storage of the line that makes room is what the screen's new blank row reuses.
    TerminalLine spare;
    // With no scrollback the line counts as dropped at once, and its own storage goes back for
    // reuse.
    if (m_scrollbackLimit == 0) {
        ++m_dropped;
        return std::move(line);
    }
    // Each line dropped from the front raises m_dropped, so m_dropped plus an index still names
    // the same text. With a limit of 1000 and 250 dropped, one more line gives 251 dropped and
    // 1000 kept, the newest being number 1250.
    if (int(m_scrollback.size()) >= m_scrollbackLimit) {
        spare = std::move(m_scrollback.front());
        m_scrollback.pop_front();
        ++m_dropped;
    }
    trimForScrollback(line);
    m_scrollback.push_back(std::move(line));
    return spare;
}

TerminalScreen::TerminalScreen(int cols, int rows, QObject *parent)
    : QObject(parent), m_cols(clampCells(cols)), m_rows(clampCells(rows)) {
    // The rows must exist before vterm_state_reset() below, which already erases through the
    // callbacks.
    for (std::vector<TerminalLine> &buffer : m_buffers) {
        buffer.resize(size_t(m_rows));
        for (TerminalLine &line : buffer)
            line.cells.resize(size_t(m_cols));
    }
    m_vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &VTermGlue::output, this);
    m_state = vterm_obtain_state(m_vt);
    vterm_state_set_callbacks(m_state, &VTermGlue::callbacks, this);
    // The theme's ANSI colours rather than libvterm's, which are hard to read on a dark
    // background (its blue on ours).
    for (int i = 0; i < 16; ++i) {
        // Skips the palette text's first character and reads the rest as hex: "#102030" would give
        // red 0x10, green 0x20 and blue 0x30.
        const auto rgb = quint32(QByteArray(AppTheme::terminalPalette[i] + 1).toUInt(nullptr, 16));
        VTermColor colour;
        vterm_color_rgb(&colour, quint8(rgb >> 16), quint8(rgb >> 8), quint8(rgb));
        vterm_state_set_palette_color(m_state, i, &colour);
    }
    vterm_state_reset(m_state, 1);
    // The reset marked the screen dirty; that is cleared so the first flush() does not report a
    // change nobody made.
    m_dirty = false;
}

TerminalScreen::~TerminalScreen() {
    // This frees m_state too, which belongs to m_vt.
    vterm_free(m_vt);
}

// A chunk may end in the middle of a character or an escape sequence, as libvterm keeps its
// parsing state between calls. However many callbacks a chunk causes, changed() is emitted at most
// once for it.
void TerminalScreen::feed(const QByteArray &bytes) {
    if (!bytes.isEmpty())
        vterm_input_write(m_vt, bytes.constData(), size_t(bytes.size()));
    flush();
}

void TerminalScreen::resize(int cols, int rows) {
    cols = clampCells(cols);
    rows = clampCells(rows);
    if (cols == m_cols && rows == m_rows)
        return;
    // Set before vterm_set_size(), whose resize callback blanks rows to the new m_cols.
    m_cols = cols;
    m_rows = rows;
    vterm_set_size(m_vt, rows, cols);
    m_dirty = true;
    flush();
}

void TerminalScreen::flush() {
    if (!m_out.isEmpty()) {
        // The bytes are taken out before the signal, so a slot that calls back into this object
        // does not send them twice. The dirty flag below is cleared first for the same reason.
        const QByteArray out = std::exchange(m_out, {});
        Q_EMIT output(out);
    }
    if (m_dirty) {
        m_dirty = false;
        Q_EMIT changed();
    }
}

void TerminalScreen::setScrollbackLimit(int lines) {
    m_scrollbackLimit = std::max(0, lines);
    bool dropped = false;
    // The oldest lines go first and each is counted, as in toScrollback(), so positions in the
    // whole history stay on their text.
    while (int(m_scrollback.size()) > m_scrollbackLimit) {
        m_scrollback.pop_front();
        ++m_dropped;
        dropped = true;
    }
    if (dropped)
        Q_EMIT changed();
}

TerminalLine TerminalScreen::screenLine(int row) const {
    if (row < 0 || row >= m_rows)
        return {};
    // Works on a copy, so the changes below affect only what the reader sees. The reverse bit is
    // flipped, not set: a cell the program reversed itself looks normal on a reversed screen.
    TerminalLine line = buffer()[size_t(row)];
    for (TerminalCell &c : line.cells) {
        c.attrs &= shownAttrs;
        // DECSCNM: the whole screen in reverse video.
        if (m_reverseScreen)
            c.attrs ^= TerminalCell::Reverse;
    }
    return line;
}

TerminalLine TerminalScreen::line(int index) const {
    if (index < 0)
        return {};
    // With 100 lines of scrollback, index 99 is its newest line and index 100 is the screen's top
    // row. A line from the scrollback may have fewer cells than the screen has columns.
    if (index < scrollbackCount())
        return m_scrollback[size_t(index)];
    return screenLine(index - scrollbackCount());
}

int TerminalScreen::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    return pos.row;
}

int TerminalScreen::cursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    return pos.col;
}

bool TerminalScreen::bracketedPaste() const {
    // libvterm keeps the mode to itself; what it would send at the start of a paste tells.
    m_probing = true;
    m_probe.clear();
    vterm_keyboard_start_paste(m_vt);
    // Has to be off again before anything else is sent, or those bytes would land in m_probe and
    // never leave.
    m_probing = false;
    return !m_probe.isEmpty();
}

// The two ends may come in either order, and endCol is exclusive. Lines outside the history are
// left out, so a range wholly beyond it gives an empty string.
QString TerminalScreen::selectionText(int startLine, int startCol, int endLine, int endCol) const {
    if (startLine > endLine || (startLine == endLine && startCol > endCol)) {
        std::swap(startLine, endLine);
        std::swap(startCol, endCol);
    }
    startLine = std::max(0, startLine);
    endLine = std::min(lineCount() - 1, endLine);
    QStringList parts;
    for (int i = startLine; i <= endLine; ++i) {
        const int from = i == startLine ? startCol : 0;
        const int to = i == endLine ? endCol : m_cols;
        parts << line(i).text(from, to);
    }
    return parts.join(QLatin1Char('\n'));
}

void TerminalScreen::sendKey(Key key, int modifiers) {
    VTermKey vk = VTERM_KEY_NONE;
    switch (key) {
    case Key::Enter:
        vk = VTERM_KEY_ENTER;
        break;
    case Key::Tab:
        vk = VTERM_KEY_TAB;
        break;
    case Key::Backspace:
        vk = VTERM_KEY_BACKSPACE;
        break;
    case Key::Escape:
        vk = VTERM_KEY_ESCAPE;
        break;
    case Key::Up:
        vk = VTERM_KEY_UP;
        break;
    case Key::Down:
        vk = VTERM_KEY_DOWN;
        break;
    case Key::Left:
        vk = VTERM_KEY_LEFT;
        break;
    case Key::Right:
        vk = VTERM_KEY_RIGHT;
        break;
    case Key::Insert:
        vk = VTERM_KEY_INS;
        break;
    case Key::Delete:
        vk = VTERM_KEY_DEL;
        break;
    case Key::Home:
        vk = VTERM_KEY_HOME;
        break;
    case Key::End:
        vk = VTERM_KEY_END;
        break;
    case Key::PageUp:
        vk = VTERM_KEY_PAGEUP;
        break;
    case Key::PageDown:
        vk = VTERM_KEY_PAGEDOWN;
        break;
    default:
        // Relies on the function keys being consecutive in Key: F1 gives 1 and F5 gives 5. A key
        // added without a case of its own would end up here.
        vk = VTermKey(VTERM_KEY_FUNCTION(1 + int(key) - int(Key::F1)));
        break;
    }
    // libvterm chooses the bytes from the modes the program has set, so the same arrow key can
    // send different sequences.
    vterm_keyboard_key(m_vt, vk, VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
    flush();
}

void TerminalScreen::sendText(const QString &text, int modifiers) {
    const auto mod = VTermModifier(modifiers & VTERM_ALL_MODS_MASK);
    // Goes by whole code points, so a character stored as a surrogate pair is sent as one. The
    // flush after the loop sends the text in one piece.
    for (const char32_t c : text.toUcs4())
        vterm_keyboard_unichar(m_vt, c, mod);
    flush();
}

void TerminalScreen::paste(const QString &text) {
    QString body = text;
    // Line ends become carriage returns, as Enter sends. The pairs go first; otherwise "\r\n"
    // would turn into two returns.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    body.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Asked once, so the start and the end of the bracket agree.
    const bool bracketed = bracketedPaste();
    if (bracketed) {
        // Pasted text must not end the bracket early and run as typed commands.
        body.remove(QStringLiteral("\x1b[201~"));
        vterm_keyboard_start_paste(m_vt);
    }
    // Added straight to the buffer that libvterm's start and end sequences also go to, which keeps
    // the three in order.
    m_out.append(body.toUtf8());
    if (bracketed)
        vterm_keyboard_end_paste(m_vt);
    flush();
}

QString TerminalLine::cellText(int col) const {
    // Empty for a column outside the line, a blank cell and the second half of a wide character;
    // text() puts in the space for a blank itself.
    if (col < 0 || size_t(col) >= cells.size())
        return {};
    const TerminalCell &c = cells[size_t(col)];
    if (c.width == 0 || c.ch == 0)
        return {};
    QString s = QString::fromUcs4(&c.ch, 1);
    if (c.extra > 0 && c.extra <= combining.size()) {
        const std::u32string &marks = combining[c.extra - 1];
        s += QString::fromUcs4(marks.data(), qsizetype(marks.size()));
    }
    return s;
}

QString TerminalLine::text() const {
    return text(0, int(cells.size()));
}

QString TerminalLine::text(int from, int to) const {
    from = std::max(0, from);
    to = std::min(int(cells.size()), to);
    // Starting on a wide character's second half takes the whole character.
    if (from > 0 && from < to && cells[size_t(from)].width == 0)
        --from;
    QString s;
    for (int col = from; col < to; ++col) {
        const TerminalCell &c = cells[size_t(col)];
        if (c.width == 0)
            continue;
        // Blank cells inside the text become spaces so that words stay apart.
        if (c.ch == 0)
            s += QLatin1Char(' ');
        else
            s += cellText(col);
    }
    // Drops spaces at the end, also ones the program wrote: "ab", a blank, "c" and two blanks give
    // "ab c".
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}
