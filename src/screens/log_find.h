#pragma once

#include "screens/log_follow.h"

#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>

namespace logview {

// One match: its start in the searched text and its length (never 0).
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const TextRange &, const TextRange &) = default;
};

struct FindResult {
    QList<TextRange> ranges; // in text order, never overlapping
    QString error;           // why the pattern cannot be used (an invalid expression)
    bool capped = false;     // more matches than the cap: counting stopped there
};

// Beyond this the count stops: a one-letter pattern over a large log stays cheap.
inline constexpr qsizetype kMaxFindMatches = 100'000;

// The matches of `pattern` in `text`, line by line: a match never spans a line break, so "^" and
// "$" of an expression mean the line's start and end. Plain patterns are found literally.
// Expressions that match the empty string give no empty matches (and cannot loop); an empty
// pattern finds nothing.
[[nodiscard]] FindResult findMatches(QStringView text, const QString &pattern, bool caseSensitive,
                                     bool regex, qsizetype cap = kMaxFindMatches);

} // namespace logview

// The find bar's state over the shown log text: the matches of the pattern, the current one,
// and their backgrounds in the log area's document (laid over the highlighter's colours, which
// stay as they are). The document must hold `text` with one block per line, as LogDocument
// builds it. QML: LogFind { document: edit.textDocument; text: logDocument.shownText; … }
class LogFind : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Highlights are drawn only while the bar is open.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY optionsChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY optionsChanged)
    Q_PROPERTY(bool regex READ regex WRITE setRegex NOTIFY optionsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(int current READ current NOTIFY resultsChanged) // 0-based; -1 without matches
    Q_PROPERTY(bool capped READ capped NOTIFY resultsChanged)
    Q_PROPERTY(QString error READ error NOTIFY resultsChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY resultsChanged) // "3 / 41"
    // The current match's position in the text (= in the document); -1 without matches.
    Q_PROPERTY(int currentStart READ currentStart NOTIFY resultsChanged)

public:
    explicit LogFind(QObject *parent = nullptr);
    ~LogFind() override;

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    [[nodiscard]] bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on);
    [[nodiscard]] bool regex() const { return m_regex; }
    void setRegex(bool on);

    [[nodiscard]] int count() const { return int(m_result.ranges.size()); }
    [[nodiscard]] int current() const { return m_current; }
    [[nodiscard]] bool capped() const { return m_result.capped; }
    [[nodiscard]] QString error() const { return m_result.error; }
    [[nodiscard]] QString counterText() const;
    [[nodiscard]] int currentStart() const;
    [[nodiscard]] const QList<logview::TextRange> &ranges() const { return m_result.ranges; }

    // The shown text was edited at its ends (lines arrived while following) and is now `text`;
    // the document got the same edit. Only the inserted lines are searched; the matches and
    // backgrounds of the lines that stayed move with them.
    void applyEdit(const logview::ShownEdit &edit, const QString &text);

    // Move to the next / previous match, wrapping at either end.
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

    // The text positions at the top and bottom of the view. Only lines near them get their
    // backgrounds at once; the others when they come near the view (a keystroke then costs the
    // visible lines, not the whole text). Until this is called every line is styled.
    Q_INVOKABLE void setViewport(int firstPosition, int lastPosition);

Q_SIGNALS:
    void documentChanged();
    void textChanged();
    void activeChanged();
    void optionsChanged();
    void resultsChanged();
    // The current match changed (a new pattern, next, previous): the view scrolls to it.
    void currentMoved();

private:
    void search(bool keepPlace);
    void setCurrent(int index);
    void restyle();
    [[nodiscard]] qsizetype currentOffsetInLine(int line) const;

    // What a line of the document shows: its match ranges and the current match's offset.
    struct LineStyle {
        QList<logview::TextRange> ranges;
        qsizetype current = -1;
        friend bool operator==(const LineStyle &, const LineStyle &) = default;
    };
    [[nodiscard]] int lineOf(qsizetype position) const;

    QPointer<QQuickTextDocument> m_document;
    QTextCharFormat m_matchFormat;
    QTextCharFormat m_currentFormat;
    QString m_text;
    bool m_active = false;
    QString m_pattern;
    bool m_caseSensitive = false;
    bool m_regex = false;
    logview::FindResult m_result;
    int m_current = -1;
    QList<qsizetype> m_lineStarts{0};               // start of every line of m_text
    bool m_linesStale = false;                      // m_text changed since m_lineStarts was built
    QList<QList<logview::TextRange>> m_lineMatches; // per line, relative to its start
    QList<LineStyle> m_applied;                     // per line, as laid on the document
    int m_viewFirst = -1;                           // text positions of the view, -1: unknown
    int m_viewLast = -1;
};
