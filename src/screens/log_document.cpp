#include "screens/log_document.h"

#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "screens/log_find.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace logview {

namespace {

// Inserts the runs at the cursor: a "\n" run starts a new block.
void insertRuns(QTextCursor &cursor, const QList<HighlightRun> &runs) {
    const QTextCharFormat plain;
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
}

qreal blockTop(QTextDocument &document, int number) {
    const QTextBlock block = document.findBlockByNumber(number);
    return block.isValid() ? document.documentLayout()->blockBoundingRect(block).top() : 0.0;
}

} // namespace

void fillDocument(QTextDocument &document, const QList<HighlightRun> &runs) {
    // Emptied as a whole first: an item showing the document then drops all its text nodes
    // at once instead of updating them block by block (measured: about a fifth faster).
    document.setPlainText(QString());
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const QTextCharFormat plain;
    cursor.setBlockCharFormat(plain);
    cursor.setCharFormat(plain);
    insertRuns(cursor, runs);
    cursor.endEditBlock();
}

qreal editDocument(QTextDocument &document, const ShownEdit &edit, bool endsEmptyBefore,
                   bool endsEmptyAfter) {
    const bool frontMoves = edit.removeFront > 0 || !edit.insertFront.isEmpty();
    const qreal topBefore = frontMoves ? blockTop(document, int(edit.removeFront)) : 0.0;
    const QTextCharFormat plain;
    QTextCursor cursor(&document);
    // The highlighter gives an empty last line a block of its own after the line's own empty
    // block: that extra block goes and comes with the end.
    const int removeBack = int(edit.removeBack) + (endsEmptyBefore ? 1 : 0);
    if (removeBack > 0 || !edit.insertBack.isEmpty() || endsEmptyAfter) {
        cursor.beginEditBlock();
        if (removeBack > 0) {
            // From the end of the last block that stays, its line break included, to the end.
            const QTextBlock last =
                document.findBlockByNumber(document.blockCount() - 1 - removeBack);
            cursor.setPosition(last.position() + last.length() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.movePosition(QTextCursor::End);
        if (!edit.insertBack.isEmpty()) {
            cursor.insertBlock(QTextBlockFormat(), plain);
            insertRuns(cursor, highlightedRuns(edit.insertBack.join(u'\n')));
        } else if (endsEmptyAfter) {
            cursor.insertBlock(QTextBlockFormat(), plain);
        }
        cursor.endEditBlock();
    }
    if (!frontMoves)
        return 0.0;
    cursor.beginEditBlock();
    if (edit.removeFront > 0) {
        cursor.setPosition(0);
        cursor.setPosition(document.findBlockByNumber(int(edit.removeFront)).position(),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (!edit.insertFront.isEmpty()) {
        cursor.setPosition(0);
        insertRuns(cursor, highlightedRuns(edit.insertFront.join(u'\n')));
        // An empty last line already ended with its own line break.
        if (!edit.insertFront.last().isEmpty())
            cursor.insertBlock(QTextBlockFormat(), plain);
    }
    cursor.endEditBlock();
    return blockTop(document, int(edit.insertFront.size())) - topBefore;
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

void LogDocument::setFind(LogFind *find) {
    if (m_find == find)
        return;
    m_find = find;
    Q_EMIT findChanged();
}

int LogDocument::lineStart(int line) const {
    if (!m_document || line < 0)
        return -1;
    const QTextBlock block = m_document->textDocument()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

namespace {

bool showsCurrentLogs(const HomeScreenState &state) {
    const int index = state.selectedCheckpointIndex();
    return index < 0 || index >= state.checkpoints().size();
}

bool isMessage(const QString &shown) {
    return shown == logview::noLogsAvailableText() || shown == logview::noLogLevelsSelectedText() ||
           shown == logview::noMatchingLogEntriesText();
}

} // namespace

void LogDocument::update() {
    if (!m_document || !m_state)
        return;
    if (appendFollowed())
        return;
    QString shown = m_state->filteredLogs();
    m_builtRevision = m_state->logsRevision();
    m_builtLevels = m_state->selectedLogLevels();
    m_builtNewestFirst = m_state->newestFirst();
    m_builtCurrent = showsCurrentLogs(*m_state);
    if (m_built && shown == m_shown)
        return; // font, spinner or tab changes that leave the text as it is
    logview::fillDocument(*m_document->textDocument(), logview::highlightedRuns(shown));
    m_shown = std::move(shown);
    m_shownLines = m_shown.count(u'\n') + 1;
    m_built = true;
    Q_EMIT rebuilt();
}

// The change appended lines to the followed text that this document shows, with nothing else
// changed since it was built: edit the two ends.
bool LogDocument::appendFollowed() {
    const HomeScreenState::LogsAppend &append = m_state->lastAppend();
    if (!m_built || append.revision != m_state->logsRevision() ||
        append.revision != m_builtRevision + 1 || !m_builtCurrent || !showsCurrentLogs(*m_state) ||
        m_state->selectedLogLevels() != m_builtLevels ||
        m_state->newestFirst() != m_builtNewestFirst || isMessage(m_shown))
        return false;
    const std::optional<logview::ShownEdit> edit =
        logview::followEdit(append.change, m_builtLevels, m_builtNewestFirst, m_shownLines);
    if (!edit)
        return false;
    m_builtRevision = append.revision;
    if (edit->isEmpty())
        return true;
    QString shown = logview::applyEdit(m_shown, *edit);
    const qreal shift = logview::editDocument(*m_document->textDocument(), *edit,
                                              m_shown.endsWith(u'\n'), shown.endsWith(u'\n'));
    m_shown = std::move(shown);
    m_shownLines +=
        edit->insertFront.size() + edit->insertBack.size() - edit->removeFront - edit->removeBack;
    if (m_find)
        m_find->applyEdit(*edit, m_shown);
    Q_EMIT rebuilt();
    // The newest end gains the lines that arrived (with all levels shown, one of the inserted
    // lines is the empty last line that moved).
    const qsizetype inserted =
        m_builtNewestFirst ? edit->insertFront.size() : edit->insertBack.size();
    const qsizetype moved = logview::LineFilter(m_builtLevels).showsAll() ? 1 : 0;
    Q_EMIT appended(int(inserted - moved), shift);
    return true;
}
