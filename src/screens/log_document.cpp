#include "screens/log_document.h"

#include "providers/app_provider.h"
#include "screens/home_screen_state.h"

#include <QColor>
#include <QTextCursor>
#include <QTextDocument>

namespace logview {

void fillDocument(QTextDocument &document, const QList<HighlightRun> &runs) {
    // Emptied as a whole first: an item showing the document then drops all its text nodes
    // at once instead of updating them block by block (measured: about a fifth faster).
    document.setPlainText(QString());
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const QTextCharFormat plain;
    cursor.setBlockCharFormat(plain);
    cursor.setCharFormat(plain);
    QString lastColor;
    QTextCharFormat styled;
    for (const HighlightRun &run : runs) {
        if (run.text == u'\n') {
            cursor.insertBlock(QTextBlockFormat(), plain);
            continue;
        }
        if (run.color.isEmpty() && !run.bold) {
            cursor.insertText(run.text, plain);
            continue;
        }
        if (run.color != lastColor) {
            styled = QTextCharFormat();
            if (!run.color.isEmpty())
                styled.setForeground(QColor(run.color));
            lastColor = run.color;
        }
        styled.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        cursor.insertText(run.text, styled);
    }
    cursor.endEditBlock();
}

} // namespace logview

void LogDocument::setDocument(QQuickTextDocument *document) {
    if (m_document == document)
        return;
    m_document = document;
    m_built = false;
    // Read-only text: an undo history would only keep every earlier text alive.
    if (m_document)
        m_document->textDocument()->setUndoRedoEnabled(false);
    Q_EMIT documentChanged();
    update();
}

void LogDocument::setHomeState(HomeScreenState *state) {
    if (m_state == state)
        return;
    disconnect(m_stateConnection);
    m_state = state;
    if (m_state)
        m_stateConnection = connect(m_state, &HomeScreenState::changed, this, &LogDocument::update);
    Q_EMIT homeStateChanged();
    update();
}

void LogDocument::update() {
    if (!m_document || !m_state)
        return;
    QString shown = m_state->filteredLogs();
    if (m_built && shown == m_shown)
        return; // font, spinner or tab changes that leave the text as it is
    logview::fillDocument(*m_document->textDocument(), logview::highlightedRuns(shown));
    m_shown = std::move(shown);
    m_built = true;
    Q_EMIT rebuilt();
}
