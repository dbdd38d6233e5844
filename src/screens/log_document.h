#pragma once

#include "providers/app_provider.h" // the state's inline provider() needs the full type
#include "screens/home_screen_state.h"
#include "screens/log_filter.h"
#include "screens/log_find.h"
#include "screens/log_follow.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextDocument>

class QTextDocument;

namespace logview {

// Replaces the content of `document` with the runs: one paragraph per line, styled runs with
// their colour and weight, the rest in the document's default format (the item's base style).
// Building the document directly costs a fraction of parsing the same text as HTML.
void fillDocument(QTextDocument &document, const QList<HighlightRun> &runs);

// Edits the two ends of a document that fillDocument built from the highlighted "before" text so
// that it holds the "after" text as fillDocument would; whether each text ends with an empty
// line tells where the highlighter put a block of its own. Each end is one edit of its own, so
// the layout redoes the lines near that end only. Returns how far the first line that stayed
// moved down (negative: up).
qreal editDocument(QTextDocument &document, const ShownEdit &edit, bool endsEmptyBefore,
                   bool endsEmptyAfter);

} // namespace logview

// Keeps the log area's text document in step with the home screen state: on every state change
// it takes the shown text (source, filter, order) and rebuilds the document, but only when that
// text differs from what is shown. When the change only appended lines to the followed current
// logs (and dropped the oldest), it edits the document's two ends instead, and tells the find
// (when set) the same edit, so that both cost the arriving lines, not the whole text.
// QML: LogDocument { document: edit.textDocument; homeState: …; find: logFind }
class LogDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(HomeScreenState *homeState READ homeState WRITE setHomeState NOTIFY homeStateChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY rebuilt)
    Q_PROPERTY(LogFind *find READ find WRITE setFind NOTIFY findChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] HomeScreenState *homeState() const { return m_state; }
    void setHomeState(HomeScreenState *state);
    [[nodiscard]] QString shownText() const { return m_shown; }
    [[nodiscard]] LogFind *find() const { return m_find; }
    void setFind(LogFind *find);
    // The document position where shown line `line` (0-based, in shown order) starts; -1 when
    // there is no such line.
    [[nodiscard]] Q_INVOKABLE int lineStart(int line) const;

Q_SIGNALS:
    void documentChanged();
    void homeStateChanged();
    void findChanged();
    // The shown text changed (rebuilt whole or edited at its ends).
    void rebuilt();
    // Lines arrived at the newest end (the bottom, or the top when newest first): how many were
    // added to the view, and how far the lines that stayed moved down (negative: up).
    void appended(int lines, qreal shift);

private:
    void update();
    bool appendFollowed(); // false when the change needs the whole rebuild

    QPointer<QQuickTextDocument> m_document;
    QPointer<HomeScreenState> m_state;
    QMetaObject::Connection m_stateConnection;
    QPointer<LogFind> m_find;
    QString m_shown;
    bool m_built = false;
    // What the document was built from: the logs revision, filter, order and whether it showed
    // the current logs; and how many lines it shows.
    quint64 m_builtRevision = 0;
    QStringList m_builtLevels;
    bool m_builtNewestFirst = false;
    bool m_builtCurrent = false;
    qsizetype m_shownLines = 0;
};
