#pragma once

#include "providers/app_provider.h" // the state's inline provider() needs the full type
#include "screens/home_screen_state.h"
#include "screens/log_filter.h"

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

} // namespace logview

// Keeps the log area's text document in step with the home screen state: on every state change
// it takes the shown text (source, filter, order) and rebuilds the document, but only when that
// text differs from what is shown. QML: LogDocument { document: edit.textDocument; homeState: … }
class LogDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(HomeScreenState *homeState READ homeState WRITE setHomeState NOTIFY homeStateChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY rebuilt)

public:
    using QObject::QObject;

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] HomeScreenState *homeState() const { return m_state; }
    void setHomeState(HomeScreenState *state);
    [[nodiscard]] QString shownText() const { return m_shown; }

Q_SIGNALS:
    void documentChanged();
    void homeStateChanged();
    void rebuilt();

private:
    void update();

    QPointer<QQuickTextDocument> m_document;
    QPointer<HomeScreenState> m_state;
    QMetaObject::Connection m_stateConnection;
    QString m_shown;
    bool m_built = false;
};
