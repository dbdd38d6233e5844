/*
 * Draws a terminal session's screen as a grid of equal cells and turns keys, mouse and wheel into
 * program input, selection and scrolling. Font and item size give the grid, which updateGrid
 * passes on to the session; a change of the screen goes through onScreenChanged to a repaint,
 * where paint hands the shown lines to paintLine. The scroll offset counts lines back from the
 * live screen, which is 0. Selection ends are absolute line numbers that include lines already
 * dropped from the history, whereas the screen is asked by index, so droppedLines() is added or
 * subtracted wherever the two meet.
 */
#include "terminal/terminal_item.h"

#include "platform/clipboard.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_session.h"
#include "utils/theme.h"

#include <QCursor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

using Key = TerminalScreen::Key;

// Keys that are not text, as the screen knows them.
std::optional<Key> specialKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    // Qt reports Shift+Tab as Backtab; it becomes Tab here, and keyPressEvent puts the Shift back.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key::Tab;
    case Qt::Key_Backspace:
        return Key::Backspace;
    case Qt::Key_Escape:
        return Key::Escape;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Insert:
        return Key::Insert;
    case Qt::Key_Delete:
        return Key::Delete;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    default:
        break;
    }
    // Both enumerations are used as consecutive runs: F5 is four past F1 in Qt's and becomes four
    // past Key::F1.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return Key(int(Key::F1) + (qtKey - Qt::Key_F1));
    return std::nullopt;
}

bool isAppShortcut(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
}

QColor themeColour(const char *hex) {
    return QColor(QLatin1String(hex));
}

} // namespace

TerminalItem::TerminalItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setOpaquePainting(true);
    // The item is filled with this colour before paint() runs, which is why paintLine can leave
    // default backgrounds undrawn.
    setFillColor(themeColour(AppTheme::background));
#if QT_CONFIG(cursor)
    setCursor(QCursor(Qt::IBeamCursor));
#endif
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPixelSize(AppTheme::textSizeList);
    setFontFamily(m_font.family());
}

// Null without a session, so code that has checked the screen may use m_session directly.
TerminalScreen *TerminalItem::screen() const {
    return m_session ? m_session->screen() : nullptr;
}

void TerminalItem::setSession(TerminalSession *session) {
    if (m_session == session)
        return;
    // The session and its screen are separate senders, both connected below, so both have to be
    // let go, or the old screen would go on moving this view.
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        disconnect(m_session->screen(), nullptr, this, nullptr);
    }
    m_session = session;
    m_scrollOffset = 0;
    m_anchor = m_extent = {};
    if (m_session) {
        connect(m_session->screen(), &TerminalScreen::changed, this,
                &TerminalItem::onScreenChanged);
        connect(m_session, &TerminalSession::changed, this, [this] { update(); });
        // The total of lines that ever went into the history is the starting mark; onScreenChanged
        // measures new lines from it, and a mark left from another session would make the view
        // jump.
        m_historyEnd = m_session->screen()->droppedLines() + scrollbackCount();
        m_session->resize(m_cols, m_rows);
    }
    Q_EMIT sessionChanged();
    Q_EMIT scrollChanged();
    Q_EMIT selectionChanged();
    update();
}

void TerminalItem::setFontFamily(const QString &family) {
    // The bold font is derived in updateGrid, so its family shows whether the variants match. The
    // constructor passes the family m_font already has, and comparing m_font alone would return
    // before the variants and the grid were made.
    if (family.isEmpty() || (family == m_font.family() && m_boldFont.family() == family))
        return;
    m_font.setFamily(family);
    m_font.setStyleHint(QFont::Monospace);
    m_font.setKerning(false);
    updateGrid();
}

void TerminalItem::setFontPixelSize(int size) {
    if (size <= 0 || size == m_font.pixelSize())
        return;
    m_font.setPixelSize(size);
    updateGrid();
}

// The regular font alone sets the cell, and the bold and italic variants are drawn on the same
// grid. The height is rounded up, so that rows start on whole units. Only whole cells count: a
// width of 805 with cells of 8 gives 100 columns and leaves 5 over. Both counts stay at 1 or more,
// even for an item of no size.
void TerminalItem::updateGrid() {
    m_boldFont = m_font;
    m_boldFont.setBold(true);
    m_italicFont = m_font;
    m_italicFont.setItalic(true);
    m_boldItalicFont = m_boldFont;
    m_boldItalicFont.setItalic(true);
    const QFontMetricsF metrics(m_font);
    m_cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_cellHeight = std::max<qreal>(1, std::ceil(metrics.lineSpacing()));
    m_ascent = metrics.ascent();
    m_cols = std::clamp(int(width() / m_cellWidth), 1, TerminalScreen::maxCells);
    m_rows = std::clamp(int(height() / m_cellHeight), 1, TerminalScreen::maxCells);
    // Before layout the item has no size and the grid is only the clamped 1 x 1, which is not
    // worth telling the program.
    if (m_session && width() > 0 && height() > 0)
        m_session->resize(m_cols, m_rows);
    Q_EMIT gridChanged();
    update();
}

void TerminalItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the grid as it is.
    if (newGeometry.size() != oldGeometry.size())
        updateGrid();
}

int TerminalItem::scrollbackCount() const {
    return screen() ? screen()->scrollbackCount() : 0;
}

void TerminalItem::setScrollOffset(int lines) {
    lines = std::clamp(lines, 0, scrollbackCount());
    if (lines == m_scrollOffset)
        return;
    m_scrollOffset = lines;
    Q_EMIT scrollChanged();
    update();
}

void TerminalItem::onScreenChanged() {
    TerminalScreen *s = screen();
    // Lines dropped plus lines kept still grows when the history is full and its count stands
    // still, so the difference from the last mark is the number of new lines. With offset 10 and
    // the mark going from 200 to 203 the offset becomes 13; the clamp stops it at the oldest line
    // still kept.
    const qint64 end = s->droppedLines() + s->scrollbackCount();
    // Scrolled back, the view stays on the text it shows while new lines arrive below.
    const int offset = m_scrollOffset > 0
                           ? int(std::clamp<qint64>(m_scrollOffset + (end - m_historyEnd), 0,
                                                    s->scrollbackCount()))
                           : 0;
    // New history counts even at offset 0: the view stays at the bottom, but the scrollable range
    // has changed.
    const bool scrolled = end != m_historyEnd || offset != m_scrollOffset;
    m_historyEnd = end;
    m_scrollOffset = offset;
    if (scrolled)
        Q_EMIT scrollChanged();
    update();
}

// An index into history and screen together: with 200 lines of history, offset 0 gives 200, the
// screen's top row, and offset 30 gives 170.
int TerminalItem::firstShownLine() const {
    return scrollbackCount() - m_scrollOffset;
}

// Equal ends mean no selection, which is what a plain click leaves.
bool TerminalItem::hasSelection() const {
    return screen() && !(m_anchor == m_extent);
}

QString TerminalItem::selectedText() const {
    TerminalScreen *s = screen();
    if (!hasSelection())
        return {};
    Pos start = m_anchor, end = m_extent;
    // A drag may run upwards, so the ends are put in order, by line first and then by column.
    if (std::tie(end.line, end.col) < std::tie(start.line, start.col))
        std::swap(start, end);
    const qint64 dropped = s->droppedLines();
    if (end.line < dropped)
        return {};
    if (start.line < dropped)
        start = {dropped, 0};
    return s->selectionText(int(start.line - dropped), start.col, int(end.line - dropped), end.col);
}

void TerminalItem::copySelection() const {
    if (hasSelection())
        Clipboard::setText(selectedText());
}

void TerminalItem::paste() {
    if (!m_session || !m_session->isRunning())
        return;
    const QString text = Clipboard::text();
    if (text.isEmpty())
        return;
    m_session->screen()->paste(text);
    // Input goes to the live screen, so a view that was scrolled back returns there to show its
    // effect.
    setScrollOffset(0);
}

void TerminalItem::clearSelection() {
    if (m_anchor == m_extent)
        return;
    m_anchor = m_extent = {};
    Q_EMIT selectionChanged();
    update();
}

// Points outside the item are pulled to its edge, so a drag that leaves it still selects. The
// column is a boundary from 0 to m_cols inclusive, not a cell: with cells 8 wide, x = 11 rounds to
// boundary 1 and x = 13 to boundary 2. The line is absolute, so the selection stays on its text as
// output arrives.
TerminalItem::Pos TerminalItem::posAt(QPointF point) const {
    const int row = std::clamp(int(point.y() / m_cellHeight), 0, m_rows - 1);
    // Between two cells: a drag selects whole cells from the nearest boundary.
    const int col = std::clamp(int(std::lround(point.x() / m_cellWidth)), 0, m_cols);
    const qint64 dropped = screen() ? screen()->droppedLines() : 0;
    return {dropped + firstShownLine() + row, col};
}

bool TerminalItem::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // While the terminal has focus its keys are the program's; only the application's
        // Ctrl+Shift shortcuts stay the application's.
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Shift+C and V are the terminal's own copy and paste, whatever the window binds
        // to them (the logs' copy is Ctrl+Shift+C too).
        const bool ownShortcut =
            isAppShortcut(key->modifiers()) && (key->key() == Qt::Key_C || key->key() == Qt::Key_V);
        // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
        // shortcut. Without a session the window's shortcuts work as usual.
        if ((!isAppShortcut(key->modifiers()) || ownShortcut) && m_session) {
            key->accept();
            return true;
        }
    }
    return QQuickPaintedItem::event(event);
}

void TerminalItem::keyPressEvent(QKeyEvent *event) {
    TerminalScreen *s = screen();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    if (!s) {
        event->ignore();
        return;
    }
    // Handled before the check for a running program, so that text can still be copied from an
    // ended one. Other Ctrl+Shift keys are ignored here and go on to the parent.
    if (isAppShortcut(mods)) {
        if (key == Qt::Key_C)
            copySelection();
        else if (key == Qt::Key_V)
            paste();
        else
            event->ignore();
        return;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // A page is one row less than the view, so one line stays in sight as a guide: 24 rows move by
    // 23. With other modifiers held as well, the key goes to the program.
    if (shift && !ctrl && !alt && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        setScrollOffset(m_scrollOffset +
                        (key == Qt::Key_PageUp ? 1 : -1) * std::max(1, m_rows - 1));
        return;
    }
    // Accepted before the check below, so that keys typed at an ended program do not wander to the
    // parent item.
    event->accept();
    if (!m_session->isRunning())
        return; // an ended program's screen stays readable; there is no one to type to
    const int vmods = (shift || key == Qt::Key_Backtab ? TerminalScreen::Shift : 0) |
                      (alt ? TerminalScreen::Alt : 0) | (ctrl ? TerminalScreen::Control : 0);
    if (const std::optional<Key> special = specialKey(key)) {
        s->sendKey(*special, vmods);
    } else if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // The letter is taken from the key code, because the event's text may already hold a
        // control character: Ctrl+C is sent as 'c' with the Control modifier.
        s->sendText(QString(QChar(u'a' + (key - Qt::Key_A))), vmods & ~TerminalScreen::Shift);
    } else if (!event->text().isEmpty()) {
        // The text already carries Shift (and Ctrl for the control characters it makes).
        const QString text = event->text();
        if (ctrl && text.at(0).unicode() < 0x20)
            s->sendText(text, alt ? TerminalScreen::Alt : 0);
        else
            s->sendText(text, vmods & ~TerminalScreen::Shift);
    } else {
        // A modifier pressed alone has no text and ends here, so it does not pull a scrolled-back
        // view down.
        event->ignore();
        return;
    }
    setScrollOffset(0);
}

void TerminalItem::mousePressEvent(QMouseEvent *event) {
    forceActiveFocus(Qt::MouseFocusReason);
    const bool had = hasSelection();
    // Both ends start at the same place, which drops the old selection; the drag then moves only
    // the extent.
    m_anchor = m_extent = posAt(event->position());
    m_selecting = true;
    if (had)
        Q_EMIT selectionChanged();
    update();
    event->accept();
}

void TerminalItem::mouseMoveEvent(QMouseEvent *event) {
    if (!m_selecting)
        return;
    const Pos pos = posAt(event->position());
    if (pos == m_extent)
        return;
    const bool had = hasSelection();
    m_extent = pos;
    // Signalled only when a selection appears or vanishes; growing or shrinking it just repaints.
    if (had != hasSelection())
        Q_EMIT selectionChanged();
    update();
}

void TerminalItem::mouseReleaseEvent(QMouseEvent *event) {
    m_selecting = false;
    event->accept();
}

void TerminalItem::wheelEvent(QWheelEvent *event) {
    // Three lines a notch, as terminals do.
    const int lines = event->angleDelta().y() / 40;
    // A usual notch is 120 units, hence 3 lines; under 40 units there is no whole line to move,
    // and the event is left to the parent.
    if (lines == 0) {
        event->ignore();
        return;
    }
    setScrollOffset(m_scrollOffset + lines);
    event->accept();
}

void TerminalItem::focusInEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusInEvent(event);
    // The cursor's shape depends on focus, so it has to be drawn again.
    update();
}

void TerminalItem::focusOutEvent(QFocusEvent *event) {
    QQuickPaintedItem::focusOutEvent(event);
    update();
}

void TerminalItem::paint(QPainter *painter) {
    TerminalScreen *s = screen();
    if (!s)
        return;
    const int first = firstShownLine();
    const qint64 dropped = s->droppedLines();
    for (int row = 0; row < m_rows; ++row) {
        // The index counts from the oldest line kept, for the screen; the absolute number goes
        // along for comparison with the selection.
        const int index = first + row;
        if (index >= s->lineCount())
            break;
        paintLine(painter, s->line(index), row * m_cellHeight, dropped + index);
    }
    // The cursor: a block while focused, an outline otherwise; none while scrolled back or
    // once the program has ended.
    if (m_scrollOffset == 0 && s->cursorVisible() && m_session->isRunning()) {
        const QRectF cell(s->cursorCol() * m_cellWidth, s->cursorRow() * m_cellHeight, m_cellWidth,
                          m_cellHeight);
        const QColor colour = themeColour(AppTheme::text);
        if (hasActiveFocus()) {
            // The block hides the character under it, so that is drawn again on top in the
            // background colour.
            painter->fillRect(cell, colour);
            const TerminalLine line = s->screenLine(s->cursorRow());
            painter->setPen(themeColour(AppTheme::background));
            painter->setFont(m_font);
            painter->drawText(QPointF(cell.x(), cell.y() + m_ascent),
                              line.cellText(s->cursorCol()));
        } else {
            painter->setPen(colour);
            painter->setBrush(Qt::NoBrush);
            // Pulled in by half a unit, so that the one-unit outline lies inside the cell instead
            // of across its border.
            painter->drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void TerminalItem::paintLine(QPainter *painter, const TerminalLine &line, qreal y, qint64 absLine) {
    const QColor defaultFg = themeColour(AppTheme::text);
    const QColor defaultBg = themeColour(AppTheme::background);
    // A line may have fewer cells than the grid or more; only those present and in view are drawn.
    const int count = std::min(int(line.cells.size()), m_cols);

    Pos start = m_anchor, end = m_extent;
    if (std::tie(end.line, end.col) < std::tie(start.line, start.col))
        std::swap(start, end);
    const bool anySelection = !(start == end) && absLine >= start.line && absLine <= end.line;
    const int selFrom = !anySelection ? 0 : absLine == start.line ? start.col : 0;
    const int selTo = !anySelection ? 0 : absLine == end.line ? end.col : m_cols;

    // A colour of 0 stands for the theme's own. The defaults are filled in before the swap, so a
    // reversed cell without colours shows background-coloured text on the text colour.
    auto colours = [&](const TerminalCell &c) {
        QColor fg = c.fg ? QColor::fromRgb(c.fg) : defaultFg;
        QColor bg = c.bg ? QColor::fromRgb(c.bg) : defaultBg;
        if (c.has(TerminalCell::Reverse))
            std::swap(fg, bg);
        return std::pair{fg, bg};
    };

    // Backgrounds, merged into runs of one colour.
    for (int col = 0; col < count;) {
        const QColor bg = colours(line.cells[size_t(col)]).second;
        int next = col + 1;
        while (next < count && colours(line.cells[size_t(next)]).second == bg)
            ++next;
        if (bg != defaultBg)
            painter->fillRect(
                QRectF(col * m_cellWidth, y, (next - col) * m_cellWidth, m_cellHeight), bg);
        col = next;
    }
    // Laid over the backgrounds but under the text, and translucent, so that cell colours show
    // through and the characters stay sharp.
    if (selTo > selFrom) {
        QColor selection = themeColour(AppTheme::accent);
        selection.setAlphaF(0.35f);
        painter->fillRect(
            QRectF(selFrom * m_cellWidth, y, (selTo - selFrom) * m_cellWidth, m_cellHeight),
            selection);
    }

    // Text: runs of plain ASCII in one style are drawn at once (the font is monospaced);
    // anything else cell by cell at its own position, so that a fallback glyph of another
    // width cannot shift the rest of the line.
    const qreal baseline = y + m_ascent;
    QString run;
    for (int col = 0; col < count;) {
        const TerminalCell &c = line.cells[size_t(col)];
        // Such a cell gets neither glyph nor line; its background is already painted.
        if (c.ch == 0 || c.width == 0) {
            ++col;
            continue;
        }
        const QColor fg = colours(c).first;
        const bool bold = c.has(TerminalCell::Bold);
        const bool italic = c.has(TerminalCell::Italic);
        painter->setFont(bold && italic ? m_boldItalicFont
                         : bold         ? m_boldFont
                         : italic       ? m_italicFont
                                        : m_font);
        painter->setPen(fg);
        int next = col + 1;
        // In "abé" the run "ab" is drawn at column 0 and "é" by itself at column 2. The background
        // is not compared, since it is painted already, and the foreground is compared after
        // reversal.
        if (c.ch < 0x80 && c.extra == 0) {
            run.clear();
            run += QChar(char16_t(c.ch));
            while (next < count) {
                const TerminalCell &n = line.cells[size_t(next)];
                if (n.ch == 0 || n.ch >= 0x80 || n.extra != 0 || n.attrs != c.attrs ||
                    colours(n).first != fg)
                    break;
                run += QChar(char16_t(n.ch));
                ++next;
            }
            painter->drawText(QPointF(col * m_cellWidth, baseline), run);
        } else {
            painter->drawText(QPointF(col * m_cellWidth, baseline), line.cellText(col));
            next = col + std::max<int>(1, c.width);
        }
        // The lines span the whole run just drawn; its cells share their attributes, so the first
        // one speaks for all.
        const qreal x0 = col * m_cellWidth;
        const qreal x1 = (col + (next - col)) * m_cellWidth;
        if (c.has(TerminalCell::Underline))
            painter->fillRect(QRectF(x0, y + m_cellHeight - 1, x1 - x0, 1), fg);
        if (c.has(TerminalCell::Strike))
            painter->fillRect(QRectF(x0, y + m_cellHeight / 2, x1 - x0, 1), fg);
        col = next;
    }
}
