#include "terminal/terminal_screen.h"

#include "utils/theme.h"

#include <vterm.h>

#include <QStringList>

#include <algorithm>

namespace {

constexpr qsizetype maxTitleLength = 256;

int clampCells(int n) {
    return std::clamp(n, 1, TerminalScreen::maxCells);
}

quint32 packColour(const VTermScreen *screen, VTermColor colour, bool isDefault) {
    if (isDefault)
        return 0;
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return 0xFF000000u | (quint32(colour.rgb.red) << 16) | (quint32(colour.rgb.green) << 8) |
           quint32(colour.rgb.blue);
}

VTermColor unpackColour(quint32 packed, const VTermColor &fallback) {
    if (packed == 0)
        return fallback;
    VTermColor c;
    vterm_color_rgb(&c, quint8(packed >> 16), quint8(packed >> 8), quint8(packed));
    return c;
}

bool isBlank(const TerminalCell &c) {
    return c.ch == 0 && c.bg == 0 && c.extra == 0 && !c.has(TerminalCell::Reverse) && c.width == 1;
}

// Cells as libvterm gives them (screen rows or lines leaving the screen) into our own.
TerminalLine convert(const VTermScreen *screen, const VTermScreenCell *cells, int count,
                     bool trimBlanks) {
    TerminalLine line;
    line.cells.resize(size_t(count));
    bool afterWide = false;
    for (int i = 0; i < count; ++i) {
        const VTermScreenCell &in = cells[i];
        TerminalCell &out = line.cells[size_t(i)];
        out.fg = packColour(screen, in.fg, VTERM_COLOR_IS_DEFAULT_FG(&in.fg));
        out.bg = packColour(screen, in.bg, VTERM_COLOR_IS_DEFAULT_BG(&in.bg));
        out.attrs = quint8((in.attrs.bold ? TerminalCell::Bold : 0) |
                           (in.attrs.italic ? TerminalCell::Italic : 0) |
                           (in.attrs.underline ? TerminalCell::Underline : 0) |
                           (in.attrs.reverse ? TerminalCell::Reverse : 0) |
                           (in.attrs.strike ? TerminalCell::Strike : 0) |
                           (in.attrs.blink ? TerminalCell::Blink : 0));
        if (afterWide || in.chars[0] == uint32_t(-1)) {
            // The second half of a wide character carries no text of its own.
            out.width = 0;
            afterWide = false;
            continue;
        }
        out.width = in.width == 2 ? 2 : 1;
        afterWide = out.width == 2;
        out.ch = in.chars[0];
        if (in.chars[0] != 0 && in.chars[1] != 0) {
            std::u32string marks;
            for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && in.chars[k] != 0; ++k)
                marks.push_back(char32_t(in.chars[k]));
            line.combining.push_back(std::move(marks));
            out.extra = quint16(line.combining.size());
        }
    }
    if (trimBlanks) {
        while (!line.cells.empty() && isBlank(line.cells.back()))
            line.cells.pop_back();
    }
    return line;
}

} // namespace

// libvterm's C callbacks, handed the screen object as their user pointer.
struct VTermGlue {
    static TerminalScreen *self(void *user) { return static_cast<TerminalScreen *>(user); }

    static int damage(VTermRect, void *user) {
        self(user)->m_dirty = true;
        return 1;
    }
    static int moveCursor(VTermPos, VTermPos, int, void *user) {
        self(user)->m_dirty = true;
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue *val, void *user) {
        TerminalScreen *s = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            s->m_cursorVisible = val->boolean;
            break;
        case VTERM_PROP_ALTSCREEN:
            s->m_altScreen = val->boolean;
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
    static int resize(int, int, void *user) {
        self(user)->m_dirty = true;
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell *cells, void *user) {
        TerminalScreen *s = self(user);
        // Lines leaving the alternate screen (a full-screen program's) are not history.
        if (s->m_altScreen)
            return 0;
        s->m_scrollback.push_back(convert(s->m_screen, cells, cols, true));
        while (int(s->m_scrollback.size()) > s->m_scrollbackLimit) {
            s->m_scrollback.pop_front();
            ++s->m_dropped;
        }
        s->m_dirty = true;
        return 1;
    }
    static int popLine(int cols, VTermScreenCell *cells, void *user) {
        TerminalScreen *s = self(user);
        if (s->m_altScreen || s->m_scrollback.empty())
            return 0;
        const TerminalLine line = std::move(s->m_scrollback.back());
        s->m_scrollback.pop_back();
        VTermColor defaultFg, defaultBg;
        vterm_state_get_default_colors(s->m_state, &defaultFg, &defaultBg);
        for (int i = 0; i < cols; ++i) {
            VTermScreenCell &out = cells[i];
            out = VTermScreenCell{};
            out.fg = defaultFg;
            out.bg = defaultBg;
            out.width = 1;
            if (size_t(i) >= line.cells.size())
                continue;
            const TerminalCell &in = line.cells[size_t(i)];
            out.fg = unpackColour(in.fg, defaultFg);
            out.bg = unpackColour(in.bg, defaultBg);
            out.attrs.bold = in.has(TerminalCell::Bold);
            out.attrs.italic = in.has(TerminalCell::Italic);
            out.attrs.underline = in.has(TerminalCell::Underline) ? VTERM_UNDERLINE_SINGLE : 0;
            out.attrs.reverse = in.has(TerminalCell::Reverse);
            out.attrs.strike = in.has(TerminalCell::Strike);
            out.attrs.blink = in.has(TerminalCell::Blink);
            if (in.width == 0) {
                out.chars[0] = uint32_t(-1);
                continue;
            }
            out.width = char(in.width);
            out.chars[0] = in.ch;
            if (in.extra > 0 && in.extra <= line.combining.size()) {
                const std::u32string &marks = line.combining[in.extra - 1];
                for (size_t k = 0; k < marks.size() && k + 1 < VTERM_MAX_CHARS_PER_CELL; ++k)
                    out.chars[k + 1] = marks[k];
            }
        }
        s->m_dirty = true;
        return 1;
    }
    static void output(const char *bytes, size_t len, void *user) {
        TerminalScreen *s = self(user);
        if (s->m_probing)
            s->m_probe.append(bytes, qsizetype(len));
        else
            s->m_out.append(bytes, qsizetype(len));
    }

    static constexpr VTermScreenCallbacks callbacks = {
        damage, nullptr, moveCursor, setTermProp, nullptr, resize, pushLine, popLine,
    };
};

TerminalScreen::TerminalScreen(int cols, int rows, QObject *parent)
    : QObject(parent), m_cols(clampCells(cols)), m_rows(clampCells(rows)) {
    m_vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &VTermGlue::output, this);
    m_screen = vterm_obtain_screen(m_vt);
    m_state = vterm_obtain_state(m_vt);
    vterm_screen_set_callbacks(m_screen, &VTermGlue::callbacks, this);
    // Scrolls arrive as one damaged rectangle rather than one per cell.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
    // The theme's ANSI colours rather than libvterm's, which are hard to read on a dark
    // background (its blue on ours).
    for (int i = 0; i < 16; ++i) {
        const auto rgb = quint32(QByteArray(AppTheme::terminalPalette[i] + 1).toUInt(nullptr, 16));
        VTermColor colour;
        vterm_color_rgb(&colour, quint8(rgb >> 16), quint8(rgb >> 8), quint8(rgb));
        vterm_state_set_palette_color(m_state, i, &colour);
    }
    m_dirty = false;
}

TerminalScreen::~TerminalScreen() {
    vterm_free(m_vt);
}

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
    m_cols = cols;
    m_rows = rows;
    vterm_set_size(m_vt, rows, cols);
    m_dirty = true;
    flush();
}

void TerminalScreen::flush() {
    vterm_screen_flush_damage(m_screen);
    if (!m_out.isEmpty()) {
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
    std::vector<VTermScreenCell> cells(static_cast<size_t>(m_cols));
    for (int col = 0; col < m_cols; ++col)
        vterm_screen_get_cell(m_screen, VTermPos{row, col}, &cells[size_t(col)]);
    return convert(m_screen, cells.data(), m_cols, false);
}

TerminalLine TerminalScreen::line(int index) const {
    if (index < 0)
        return {};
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
    m_probing = false;
    return !m_probe.isEmpty();
}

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
        vk = VTermKey(VTERM_KEY_FUNCTION(1 + int(key) - int(Key::F1)));
        break;
    }
    vterm_keyboard_key(m_vt, vk, VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
    flush();
}

void TerminalScreen::sendText(const QString &text, int modifiers) {
    const auto mod = VTermModifier(modifiers & VTERM_ALL_MODS_MASK);
    for (const char32_t c : text.toUcs4())
        vterm_keyboard_unichar(m_vt, c, mod);
    flush();
}

void TerminalScreen::paste(const QString &text) {
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    body.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const bool bracketed = bracketedPaste();
    if (bracketed) {
        // Pasted text must not end the bracket early and run as typed commands.
        body.remove(QStringLiteral("\x1b[201~"));
        vterm_keyboard_start_paste(m_vt);
    }
    m_out.append(body.toUtf8());
    if (bracketed)
        vterm_keyboard_end_paste(m_vt);
    flush();
}

QString TerminalLine::cellText(int col) const {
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
        if (c.ch == 0)
            s += QLatin1Char(' ');
        else
            s += cellText(col);
    }
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}
