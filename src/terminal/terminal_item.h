#pragma once

#include <QFont>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickPaintedItem>

#include "terminal/terminal_session.h"

class TerminalScreen;
struct TerminalLine;

// A terminal session's screen and scrollback, drawn in the theme's colours and monospace font.
// The item's size in cells is the terminal's size. While it has focus, keys go to the program
// except the application's Ctrl+Shift shortcuts, of which it handles Ctrl+Shift+C (copy the
// selection) and Ctrl+Shift+V (paste, bracketed when the program asked). Drag selects, the
// wheel and Shift+PageUp/PageDown scroll back. A repaint follows a change of the screen, at most
// once a frame.
class TerminalItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TerminalSession *session READ session WRITE setSession NOTIFY sessionChanged)
    // The theme's monospace family and a size, set by TerminalView.qml.
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY gridChanged)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize NOTIFY gridChanged)
    Q_PROPERTY(int cols READ cols NOTIFY gridChanged)
    Q_PROPERTY(int rows READ rows NOTIFY gridChanged)
    Q_PROPERTY(qreal cellWidth READ cellWidth NOTIFY gridChanged)
    Q_PROPERTY(qreal cellHeight READ cellHeight NOTIFY gridChanged)
    // Lines scrolled back from the live screen (0: the screen as the program draws it).
    Q_PROPERTY(int scrollOffset READ scrollOffset WRITE setScrollOffset NOTIFY scrollChanged)
    Q_PROPERTY(int scrollbackCount READ scrollbackCount NOTIFY scrollChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    explicit TerminalItem(QQuickItem *parent = nullptr);

    [[nodiscard]] TerminalSession *session() const { return m_session; }
    void setSession(TerminalSession *session);
    [[nodiscard]] QString fontFamily() const { return m_font.family(); }
    void setFontFamily(const QString &family);
    [[nodiscard]] int fontPixelSize() const { return m_font.pixelSize(); }
    void setFontPixelSize(int size);
    [[nodiscard]] int cols() const { return m_cols; }
    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] qreal cellWidth() const { return m_cellWidth; }
    [[nodiscard]] qreal cellHeight() const { return m_cellHeight; }
    [[nodiscard]] int scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int lines);
    [[nodiscard]] int scrollbackCount() const;
    [[nodiscard]] bool hasSelection() const;

    [[nodiscard]] Q_INVOKABLE QString selectedText() const;
    Q_INVOKABLE void copySelection() const;
    Q_INVOKABLE void paste();
    Q_INVOKABLE void clearSelection();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sessionChanged();
    void gridChanged();
    void scrollChanged();
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A position in the whole history: lines counted from the first line ever written, so that
    // a selection stays on its text while the scrollback drops its oldest lines.
    struct Pos {
        qint64 line = 0;
        int col = 0;
        friend bool operator==(const Pos &, const Pos &) = default;
    };

    [[nodiscard]] TerminalScreen *screen() const;
    void updateGrid();
    void onScreenChanged();
    [[nodiscard]] Pos posAt(QPointF point) const;
    [[nodiscard]] int firstShownLine() const;
    void paintLine(QPainter *painter, const TerminalLine &line, qreal y, qint64 absLine);

    QPointer<TerminalSession> m_session;
    QFont m_font;
    QFont m_boldFont;
    QFont m_italicFont;
    QFont m_boldItalicFont;
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;
    int m_cols = 1;
    int m_rows = 1;
    int m_scrollOffset = 0;
    qint64 m_historyEnd = 0; // dropped + scrollback lines at the last change
    Pos m_anchor;
    Pos m_extent;
    bool m_selecting = false;
};
