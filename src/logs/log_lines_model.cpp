#include "logs/log_lines_model.h"

#include "logs/log_controls.h"
#include "logs/log_rows.h"
#include "utils/theme.h"

#include <QColor>
#include <QCoroFuture>
#include <QLocale>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

namespace logview {

QList<StyledRun> styledRuns(const QList<HighlightRun> &lineRuns, const QList<TextRange> &matches,
                            qsizetype current) {
    QList<StyledRun> out;
    out.reserve(lineRuns.size() + 2 * matches.size());
    qsizetype at = 0; // offset of the run in the line
    qsizetype m = 0;  // the first match that ends after `at`
    for (const HighlightRun &run : lineRuns) {
        if (run.text == u'\n')
            continue;
        const qsizetype end = at + run.text.size();
        qsizetype from = at;
        while (from < end) {
            while (m < matches.size() && matches[m].start + matches[m].length <= from)
                ++m;
            StyledRun piece{QString(), run.color, run.bold, QString()};
            qsizetype to = end;
            if (m < matches.size() && matches[m].start <= from) {
                // Inside a match: up to its end.
                to = std::min(end, matches[m].start + matches[m].length);
                const bool isCurrent = matches[m].start == current;
                piece.background =
                    QLatin1String(isCurrent ? AppTheme::findCurrent : AppTheme::findMatch);
                if (isCurrent)
                    piece.color = QLatin1String(AppTheme::background);
            } else if (m < matches.size()) {
                to = std::min(end, matches[m].start); // up to the next match
            }
            piece.text = run.text.mid(from - at, to - from);
            out.append(std::move(piece));
            from = to;
        }
        at = end;
    }
    return out;
}

QList<StyledRun> withAnsiStyles(const QList<StyledRun> &runs, const QList<AnsiRun> &ansi) {
    if (ansi.isEmpty())
        return runs;
    QList<AnsiLook> looks;
    looks.reserve(ansi.size());
    for (const AnsiRun &run : ansi)
        looks.append(ansiLook(run.style));
    const QLatin1String current(AppTheme::findCurrent);
    QList<StyledRun> out;
    out.reserve(runs.size() + 2 * ansi.size());
    qsizetype at = 0; // offset of the run in the line
    qsizetype a = 0;  // the first ANSI run that ends after `from`
    for (const StyledRun &run : runs) {
        const qsizetype end = at + run.text.size();
        qsizetype from = at;
        while (from < end) {
            while (a < ansi.size() && ansi[a].start + ansi[a].length <= from)
                ++a;
            StyledRun piece = run;
            qsizetype to = end;
            if (a < ansi.size() && ansi[a].start <= from) {
                to = std::min(end, ansi[a].start + ansi[a].length);
                const AnsiLook &look = looks[a];
                if (!look.color.isEmpty() && run.background != current)
                    piece.color = look.color;
                if (run.background.isEmpty())
                    piece.background = look.background;
                piece.bold = run.bold || look.bold;
                piece.italic = run.italic || look.italic;
                piece.underline = run.underline || look.underline;
            } else if (a < ansi.size()) {
                to = std::min(end, ansi[a].start); // up to the next styled stretch
            }
            piece.text = run.text.mid(from - at, to - from);
            out.append(std::move(piece));
            from = to;
        }
        at = end;
    }
    return out;
}

void fillLine(QTextDocument &document, const QList<StyledRun> &runs) {
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // Left to right whatever the line's first strong character: a log line does not get to
    // turn the row around.
    QTextBlockFormat block;
    block.setLayoutDirection(Qt::LeftToRight);
    cursor.setBlockFormat(block);
    const QTextCharFormat plain;
    cursor.setBlockCharFormat(plain);
    for (const StyledRun &run : runs) {
        if (run.color.isEmpty() && !run.bold && run.background.isEmpty() && !run.italic &&
            !run.underline) {
            cursor.insertText(run.text, plain);
            continue;
        }
        QTextCharFormat styled;
        if (!run.color.isEmpty())
            styled.setForeground(QColor(run.color));
        if (!run.background.isEmpty())
            styled.setBackground(QColor(run.background));
        styled.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        if (run.italic)
            styled.setFontItalic(true);
        if (run.underline)
            styled.setFontUnderline(true);
        cursor.insertText(run.text, styled);
    }
    cursor.endEditBlock();
}

QString moreCharactersText(qsizetype count) {
    return QStringLiteral(" \u2026 %1 more %2")
        .arg(QLocale(QLocale::English).toString(count),
             count == 1 ? QStringLiteral("character") : QStringLiteral("characters"));
}

QList<StyledRun> drawnRuns(const QList<StyledRun> &runs, QStringView line,
                           const QList<TextRange> &matches, qsizetype current) {
    const qsizetype cut = shownLength(line);
    // The CR of a CR LF line end is not drawn; any other CR is.
    const qsizetype drawn = cut == line.size() && line.endsWith(u'\r') ? cut - 1 : cut;
    const QString dim = QString::fromLatin1(AppTheme::mutedText);
    QList<StyledRun> out;
    out.reserve(runs.size() + 1);
    qsizetype at = 0;
    for (const StyledRun &run : runs) {
        if (at >= drawn)
            break;
        const QStringView text = QStringView(run.text).first(std::min(run.text.size(), drawn - at));
        at += text.size();
        // Acting characters become dimmed runs of their symbols, the text between stays.
        qsizetype from = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool acting = i < text.size() && isActingCharacter(text[i].unicode());
            if (!acting && i < text.size())
                continue;
            if (i > from) {
                StyledRun piece = run;
                if (i - from < run.text.size()) // else the run's own text, shared
                    piece.text = text.sliced(from, i - from).toString();
                out.append(std::move(piece));
            }
            if (!acting)
                break;
            qsizetype end = i;
            QString symbols;
            while (end < text.size() && isActingCharacter(text[end].unicode()))
                symbols += QChar(visibleSymbol(text[end++].unicode()));
            // On the current match the symbols take its text colour, which reads on it.
            const bool inCurrent = run.background == QLatin1String(AppTheme::findCurrent);
            out.append(StyledRun{symbols, inCurrent ? run.color : dim, false, run.background});
            from = end;
            i = end - 1;
        }
    }
    if (cut < line.size()) {
        // The marker takes the find's colours when a match lies beyond the cut.
        QString background;
        QString color = dim;
        for (const TextRange &m : matches) {
            if (m.start + m.length <= cut)
                continue;
            if (m.start == current) {
                background = QLatin1String(AppTheme::findCurrent);
                color = QLatin1String(AppTheme::background);
                break;
            }
            background = QLatin1String(AppTheme::findMatch);
        }
        out.append(StyledRun{moreCharactersText(line.size() - cut), color, false, background});
    }
    return out;
}

} // namespace logview

namespace {

bool showsCurrentLogs(const LogSession &state) {
    return state.checkpoints()->selectedLogs() == nullptr;
}

bool isMessage(const QString &shown) {
    return shown == logview::noLogsAvailableText() || shown == logview::noLogLevelsSelectedText() ||
           shown == logview::noMatchingLogEntriesText();
}

} // namespace

namespace logview {

bool RowsRequest::sameAs(const RowsRequest &other) const {
    return sameText(source, other.source) && filtered.has_value() == other.filtered.has_value() &&
           (!filtered || sameText(*filtered, *other.filtered)) && levels == other.levels &&
           newestFirst == other.newestFirst && prefixWidth == other.prefixWidth &&
           makeRows == other.makeRows && fields == other.fields && tags == other.tags;
}

MadeRows makeRows(const RowsRequest &request, const std::atomic<bool> *cancel) {
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    MadeRows made;
    if (request.filtered) {
        made.filtered = *request.filtered;
    } else {
        // The filter and the cut into rows in one pass, in pieces on the thread pool.
        FilteredLines filtered =
            filteredLines(withoutEscapes(request.source), request.levels, request.newestFirst,
                          request.prefixWidth, request.makeRows);
        made.filtered = std::move(filtered.text);
        made.lines = std::move(filtered.lines);
    }
    const bool message = isMessage(made.filtered);
    made.escapes = hasEscape(request.source);
    if ((!request.makeRows && !message) || cancelled())
        return made;
    made.rows = true;
    if (made.lines.isEmpty())
        made.lines = splitLines(made.filtered);
    // The lines as fetched behind the rows, for their SGR styles (the filter read them without
    // their escapes).
    if (!message && made.escapes && !cancelled())
        made.rawLines = escapedSourceLines(made.lines, QStringView(request.source).split(u'\n'),
                                           request.newestFirst, kMaxShownLineLength);
    made.runs = QList<QList<HighlightRun>>(made.lines.size());
    if (request.fields && !message && !cancelled()) {
        showFields(made.lines, made.runs, request.prefixWidth, request.tags);
        made.shown = made.lines.join(u'\n');
    } else {
        made.shown = made.filtered;
    }
    return made;
}

void showFields(QStringList &lines, QList<QList<HighlightRun>> &runs, qsizetype prefixWidth,
                const QStringList &tags) {
    StructuredLineParser parser;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        QString &line = lines[row];
        // A line longer than what is drawn is shown as it is, cut, as the filter reads it.
        if (shownLength(line) < line.size())
            continue;
        const qsizetype prefix = std::min(prefixWidth, line.size());
        std::optional<StructuredLine> record = parser.parse(QStringView(line).sliced(prefix));
        if (!record)
            continue;
        FieldsRow fields = prefixWidth > 0 ? mergedFieldsRow(line, prefix, std::move(*record), tags)
                                           : fieldsRow(*record);
        if (fields.runs.isEmpty()) // a record without any key shows as nothing
            fields.runs.append(HighlightRun{QString(), QString(), false});
        // A value's escaped line break stays inside its row, seen as its symbol.
        if (fields.text.contains(u'\n')) {
            const QChar symbol(visibleSymbol(u'\n'));
            fields.text.replace(u'\n', symbol);
            for (HighlightRun &run : fields.runs)
                run.text.replace(u'\n', symbol);
        }
        runs[row] = std::move(fields.runs);
        line = std::move(fields.text);
    }
}

} // namespace logview

LogLinesModel::~LogLinesModel() {
    if (m_running)
        m_running->cancel->store(true);
}

int LogLinesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

QHash<int, QByteArray> LogLinesModel::roleNames() const {
    return {{LineRole, "line"}, {LookRole, "look"}, {SeparatorRole, "separator"}};
}

bool LogLinesModel::isSeparator(int row) const {
    return std::binary_search(m_separatorRows.cbegin(), m_separatorRows.cend(), row);
}

QVariant LogLinesModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case LineRole:
    case Qt::DisplayRole:
        return m_lines[index.row()];
    case LookRole:
        return look(index.row());
    case SeparatorRole:
        return isSeparator(index.row());
    default:
        return {};
    }
}

// The find's matches and current match on the line, as a short key: equal keys draw the same.
// Past a long line's cut only whether there are matches counts (the marker shows that).
QString LogLinesModel::look(int row) const {
    if (!m_find || !m_find->active())
        return {};
    const QList<logview::TextRange> matches = m_find->lineMatches(row);
    if (matches.isEmpty())
        return {};
    const qsizetype cut = logview::shownLength(m_lines[row]);
    QString key;
    for (const logview::TextRange &r : matches) {
        if (r.start >= cut) {
            key += u'+';
            break;
        }
        key += QString::number(r.start) + u'+' + QString::number(r.length) + u' ';
    }
    return key + u'c' + QString::number(m_find->currentOffsetInLine(row));
}

// The runs of the row's drawn part (the fields view's rows come with theirs, whole).
const QList<logview::HighlightRun> &LogLinesModel::highlighted(int row) const {
    QList<logview::HighlightRun> &runs = m_runs[row];
    if (!runs.isEmpty())
        return runs;
    const QString &line = m_lines[row];
    const QString drawn = line.first(logview::shownLength(line));
    if (m_builtPrefixWidth > 0 && !isMessage(m_shown)) {
        runs.append(logview::tagRun(drawn, m_builtPrefixWidth,
                                    m_state ? m_state->workloadTags() : QStringList()));
        runs += logview::highlightedRuns(drawn.sliced(runs.first().text.size()));
    } else {
        runs = logview::highlightedRuns(drawn);
    }
    return runs;
}

QList<logview::StyledRun> LogLinesModel::rowRuns(int row) const {
    if (row < 0 || row >= m_lines.size())
        return {};
    const bool finding = m_find && m_find->active();
    const QList<logview::TextRange> matches =
        finding ? m_find->lineMatches(row) : QList<logview::TextRange>();
    const qsizetype current = finding ? m_find->currentOffsetInLine(row) : -1;
    QList<logview::StyledRun> runs = logview::styledRuns(highlighted(row), matches, current);
    if (!m_rawLines.isEmpty() && !m_rawLines[row].isEmpty()) {
        // The line's own styles, read from what is drawn of it; a row shown as its fields reads
        // otherwise and keeps the fields' styles.
        const QString &line = m_lines[row];
        const qsizetype drawn = logview::shownLength(line);
        const logview::AnsiLine ansi = logview::readAnsiLine(m_rawLines[row], drawn);
        if (ansi.text == QStringView(line).first(drawn))
            runs = logview::withAnsiStyles(runs, ansi.runs);
    }
    return logview::drawnRuns(runs, m_lines[row], matches, current);
}

void LogLinesModel::fillRow(QQuickTextDocument *document, int row) const {
    if (!document || !document->textDocument())
        return;
    QTextDocument &text = *document->textDocument();
    // Read-only text: an undo history would only keep every earlier text alive.
    text.setUndoRedoEnabled(false);
    logview::fillLine(text, rowRuns(row));
}

QString LogLinesModel::lineText(int row) const {
    return row >= 0 && row < m_lines.size() ? m_lines[row] : QString();
}

int LogLinesModel::lineLength(int row) const {
    return row >= 0 && row < m_lines.size() ? int(m_lines[row].size()) : 0;
}

int LogLinesModel::lineColumn(int row, int drawnColumn) const {
    if (row < 0 || row >= m_lines.size())
        return 0;
    const QString &line = m_lines[row];
    return drawnColumn >= logview::shownLength(line) ? int(line.size()) : std::max(0, drawnColumn);
}

int LogLinesModel::drawnColumn(int row, int column) const {
    if (row < 0 || row >= m_lines.size())
        return 0;
    const QString &line = m_lines[row];
    const qsizetype shown = logview::shownLength(line);
    if (column <= shown)
        return std::max(0, column);
    return int(shown + logview::moreCharactersText(line.size() - shown).size());
}

QString LogLinesModel::copyText(int firstRow, int firstColumn, int lastRow, int lastColumn) const {
    return logview::withoutControls(textRange(firstRow, firstColumn, lastRow, lastColumn));
}

QString LogLinesModel::textRange(int firstRow, int firstColumn, int lastRow, int lastColumn) const {
    if (m_lines.isEmpty())
        return {};
    if (firstRow > lastRow || (firstRow == lastRow && firstColumn > lastColumn)) {
        std::swap(firstRow, lastRow);
        std::swap(firstColumn, lastColumn);
    }
    const int last = int(m_lines.size()) - 1;
    firstRow = std::clamp(firstRow, 0, last);
    lastRow = std::clamp(lastRow, 0, last);
    if (firstRow == lastRow) {
        const QString &line = m_lines[firstRow];
        const qsizetype from = std::clamp<qsizetype>(firstColumn, 0, line.size());
        const qsizetype to = std::clamp<qsizetype>(lastColumn, from, line.size());
        return line.mid(from, to - from);
    }
    // The pattern row's separators are no log text: they are left out.
    QStringList parts;
    if (!isSeparator(firstRow))
        parts.append(
            m_lines[firstRow].mid(std::clamp<qsizetype>(firstColumn, 0, m_lines[firstRow].size())));
    for (int row = firstRow + 1; row < lastRow; ++row) {
        if (!isSeparator(row))
            parts.append(m_lines[row]);
    }
    if (!isSeparator(lastRow))
        parts.append(m_lines[lastRow].left(std::max(0, lastColumn)));
    return parts.join(u'\n');
}

void LogLinesModel::setSession(LogSession *state) {
    if (m_state == state)
        return;
    for (const QMetaObject::Connection &connection : std::exchange(m_stateConnections, {}))
        disconnect(connection);
    dropWorkerRows(); // made from the other session's text
    m_state = state;
    // What the lines show: the logs, the checkpoint on view, the levels, the order and raw or
    // fields view (not the font size: the delegates take that themselves).
    if (m_state) {
        const LogViewSettings *view = m_state->logView();
        m_stateConnections = {
            connect(m_state, &LogSession::changed, this, &LogLinesModel::update),
            connect(m_state->checkpoints(), &CheckpointList::selectedIndexChanged, this,
                    &LogLinesModel::update),
            connect(view, &LogViewSettings::levelsChanged, this, &LogLinesModel::update),
            connect(view, &LogViewSettings::orderChanged, this, &LogLinesModel::update),
            connect(view, &LogViewSettings::fieldsViewChanged, this, &LogLinesModel::update),
            // The pattern row's options, and a result a worker made.
            connect(m_state->grep(), &LogGrep::optionsChanged, this, &LogLinesModel::update),
            connect(m_state->grep(), &LogGrep::resultReady, this, &LogLinesModel::update),
        };
    }
    Q_EMIT sessionChanged();
    update();
}

void LogLinesModel::setFind(LogFind *find) {
    if (m_find == find)
        return;
    disconnect(m_findConnection);
    m_find = find;
    if (m_find)
        m_findConnection =
            connect(m_find, &LogFind::resultsChanged, this, &LogLinesModel::findResultsChanged);
    Q_EMIT findChanged();
    findResultsChanged();
}

// The views re-read the look of the rows they show (only those exist as delegates); a row
// whose look is the same is not redrawn.
void LogLinesModel::findResultsChanged() {
    if (!m_lines.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_lines.size()) - 1), {LookRole});
}

// Every structured line becomes its fields (after its tag field in the merged view, where the
// line's kubelet time stands in for a record without a time of its own), with its runs built
// now: one parser reads all the lines once. Other lines stay as they are.
void LogLinesModel::showFields(QStringList &lines,
                               QList<QList<logview::HighlightRun>> &runs) const {
    const QStringList noTags;
    logview::showFields(lines, runs, m_builtPrefixWidth,
                        m_state ? m_state->workloadTags() : noTags);
}

void LogLinesModel::update() {
    if (!m_state)
        return;
    LogGrep &grep = *m_state->grep();
    const bool grepOn = grep.isOn();
    // Followed lines are edited in at the ends only without the pattern row: with it, a kept
    // line's context (and so its group) may reach back into the rows before.
    if (!grepOn && !m_builtGrepOn && appendFollowed())
        return;
    const LogViewSettings &view = *m_state->logView();
    const bool fields = view.fieldsView();
    const qsizetype prefixWidth = m_state->prefixWidth();
    const int checkpoint = m_state->checkpoints()->selectedIndex();
    const bool sameSource =
        m_built && m_builtRevision == m_state->logsRevision() && m_builtCheckpoint == checkpoint &&
        m_builtLevels == view.selectedLogLevels() && m_builtNewestFirst == view.newestFirst() &&
        m_builtFields == fields && m_builtPrefixWidth == prefixWidth;
    // Nothing the lines show has changed (a spinner, a pod count, a chip pressed twice): the
    // filter need not run, and what a worker was making for a change since is of no use.
    if (sameSource && grepOn == m_builtGrepOn &&
        (!grepOn || grep.options() == m_builtGrepOptions)) {
        dropWorkerRows();
        return;
    }
    // A keystroke in the pattern row: the level filter's text is the one the rows came from.
    logview::RowsRequest request{m_state->shownSource(),
                                 sameSource ? std::optional<QString>(m_builtSource) : std::nullopt,
                                 view.selectedLogLevels(),
                                 view.newestFirst(),
                                 prefixWidth,
                                 !grepOn,
                                 fields,
                                 m_state->workloadTags()};
    // The pattern row alone changed: its own worker (when it needs one) takes the known text.
    const bool known = request.filtered && !request.makeRows;
    std::optional<logview::MadeRows> madeHere;
    logview::MadeRows *made = nullptr;
    if (known || request.source.size() <= m_inlineLimit) {
        dropWorkerRows(); // what a worker was making no longer applies
        madeHere = logview::makeRows(request);
        made = &*madeHere;
    } else if (!(made = madeRowsFor(request))) {
        return; // the rows on view stay until the worker's are in
    }
    QString source = made->filtered;
    // The pattern row takes the lines the level filter keeps; until a worker's result is in,
    // the rows stay as they are (resultReady comes back here).
    const logview::GrepResult *grepped =
        grepOn && !isMessage(source) ? grep.resultFor(source) : nullptr;
    if (grepOn && !isMessage(source) && !grepped)
        return;
    QString filtered = source;
    QList<int> separators;
    QStringList lines;
    QStringList rawLines;
    QList<QList<logview::HighlightRun>> runs;
    QString shown;
    if (grepped) {
        for (qsizetype row = 0; row < grepped->rows.size(); ++row) {
            if (grepped->rows[row] == logview::kGrepSeparator)
                separators.append(int(row));
        }
        source = grepped->rows.isEmpty() ? logview::noMatchingLogEntriesText() : grepped->shown;
        lines = grepped->rows.isEmpty() ? QStringList{source} : grepped->shownLines;
        // The lines as fetched behind the rows, for their SGR styles.
        if (!isMessage(source) && made->escapes) {
            QStringList logLines = lines; // the separators are no lines of the source
            for (auto at = separators.crbegin(); at != separators.crend(); ++at)
                logLines.remove(*at);
            rawLines =
                logview::escapedSourceLines(logLines, QStringView(request.source).split(u'\n'),
                                            request.newestFirst, logview::kMaxShownLineLength);
            for (const int at : separators) {
                if (!rawLines.isEmpty())
                    rawLines.insert(at, QString());
            }
        }
    } else {
        // Made whole above (a message always is).
        lines = std::move(made->lines);
        rawLines = std::move(made->rawLines);
        runs = std::move(made->runs);
        shown = std::move(made->shown);
    }
    m_made.reset(); // taken
    const bool wasGrepOn = std::exchange(m_builtGrepOn, grepOn);
    m_builtGrepOptions = grep.options();
    m_builtRevision = m_state->logsRevision();
    m_builtLevels = request.levels;
    m_builtNewestFirst = request.newestFirst;
    m_builtCurrent = showsCurrentLogs(*m_state);
    m_builtCheckpoint = checkpoint;
    if (m_built && !grepOn && !wasGrepOn && source == m_builtSource && fields == m_builtFields &&
        prefixWidth == m_builtPrefixWidth && rawLines == m_rawLines)
        return; // spinner or tab changes that leave the text as it is
    beginResetModel();
    m_separatorRows = std::move(separators);
    // A million rows and the texts they were cut from take a while to free: not here.
    releaseInBackground();
    m_builtFields = fields;
    m_builtPrefixWidth = prefixWidth;
    m_lines = std::move(lines);
    m_rawLines = std::move(rawLines);
    if (grepped) {
        m_runs = QList<QList<logview::HighlightRun>>(m_lines.size());
        if (fields && !isMessage(source)) {
            showFields(m_lines, m_runs);
            m_shown = m_lines.join(u'\n');
        } else {
            m_shown = source;
        }
    } else {
        m_runs = std::move(runs);
        m_shown = std::move(shown);
    }
    m_builtSource = std::move(filtered);
    m_built = true;
    endResetModel();
    Q_EMIT rebuilt();
}

void LogLinesModel::releaseInBackground() {
    struct Rows {
        QStringList lines;
        QStringList rawLines;
        QList<QList<logview::HighlightRun>> runs;
        QString shown;
        QString source;
    };
    auto rows = std::make_shared<Rows>(
        Rows{std::exchange(m_lines, {}), std::exchange(m_rawLines, {}), std::exchange(m_runs, {}),
             std::exchange(m_shown, {}), std::exchange(m_builtSource, {})});
    if (rows->lines.size() < kInlineLimit / 16)
        return; // freed here, at once
    // Nothing waits for it: the future is dropped.
    static_cast<void>(QtConcurrent::run([rows = std::move(rows)]() mutable { rows.reset(); }));
}

void LogLinesModel::dropWorkerRows() {
    if (m_running)
        m_running->cancel->store(true);
    m_running.reset();
    m_made.reset();
}

logview::MadeRows *LogLinesModel::madeRowsFor(const logview::RowsRequest &request) {
    if (m_made && m_made->request.sameAs(request))
        return &m_made->rows;
    if (m_running && m_running->request.sameAs(request))
        return nullptr; // under way
    dropWorkerRows();
    m_running = Running{request, std::make_shared<std::atomic<bool>>(false)};
    makeRowsInBackground(request, ++m_ticket);
    return nullptr;
}

QCoro::Task<> LogLinesModel::makeRowsInBackground(logview::RowsRequest request, quint64 ticket) {
    const QPointer<LogLinesModel> self(this);
    const std::shared_ptr<std::atomic<bool>> cancel = m_running->cancel;
    QFuture<logview::MadeRows> future =
        QtConcurrent::run([request, cancel] { return logview::makeRows(request, cancel.get()); });
    logview::MadeRows rows = co_await future;
    if (!self || ticket != m_ticket || cancel->load())
        co_return; // a newer change took over
    m_running.reset();
    m_made = Made{std::move(request), std::move(rows)};
    update();
}

// The change appended lines to the followed text that these rows show, with nothing else
// changed since they were built: rows go and come at the two ends.
bool LogLinesModel::appendFollowed() {
    const LogSession::LogsAppend &append = m_state->lastAppend();
    if (!m_built || append.revision != m_state->logsRevision() ||
        append.revision != m_builtRevision + 1 || !m_builtCurrent || !showsCurrentLogs(*m_state) ||
        m_builtFields != m_state->logView()->fieldsView() ||
        m_builtPrefixWidth != m_state->prefixWidth() ||
        m_state->logView()->selectedLogLevels() != m_builtLevels ||
        m_state->logView()->newestFirst() != m_builtNewestFirst || isMessage(m_shown))
        return false;
    // The filter reads the arriving lines without their escapes, as the rows show them.
    const logview::FollowChange clean{logview::withoutEscapes(append.change.dropped),
                                      logview::withoutEscapes(append.change.added)};
    std::optional<logview::ShownEdit> edit = logview::followEdit(
        clean, m_builtLevels, m_builtNewestFirst, m_lines.size(), m_builtPrefixWidth);
    if (!edit)
        return false;
    m_builtRevision = append.revision;
    if (edit->isEmpty())
        return true;
    // The inserted rows' lines as fetched, when any held escapes (in step with the rows, once
    // any row has them).
    const QList<QStringView> added(append.change.added.cbegin(), append.change.added.cend());
    // Only their drawn part is kept: a followed line may have megabytes.
    QStringList frontRaw =
        logview::escapedSourceLines(edit->insertFront, added, true, logview::kMaxShownLineLength);
    QStringList backRaw =
        logview::escapedSourceLines(edit->insertBack, added, false, logview::kMaxShownLineLength);
    if (m_rawLines.isEmpty() && (!frontRaw.isEmpty() || !backRaw.isEmpty()))
        m_rawLines = QStringList(m_lines.size());
    if (!m_rawLines.isEmpty()) {
        frontRaw.resize(edit->insertFront.size());
        backRaw.resize(edit->insertBack.size());
    }
    m_builtSource = logview::applyEdit(m_builtSource, *edit);
    // In the fields view the arriving records become their fields before they are shown; the
    // rows' runs come with them.
    QList<QList<logview::HighlightRun>> frontRuns(edit->insertFront.size());
    QList<QList<logview::HighlightRun>> backRuns(edit->insertBack.size());
    if (m_builtFields) {
        showFields(edit->insertFront, frontRuns);
        showFields(edit->insertBack, backRuns);
        m_shown = logview::applyEdit(m_shown, *edit);
    } else {
        m_shown = m_builtSource;
    }
    const int count = int(m_lines.size());
    const int removeFront = int(std::min<qsizetype>(edit->removeFront, count));
    const int removeBack = int(std::min<qsizetype>(edit->removeBack, count - removeFront));
    if (removeBack > 0) {
        beginRemoveRows({}, count - removeBack, count - 1);
        m_lines.remove(count - removeBack, removeBack);
        m_runs.remove(count - removeBack, removeBack);
        if (!m_rawLines.isEmpty())
            m_rawLines.remove(count - removeBack, removeBack);
        endRemoveRows();
    }
    if (!edit->insertBack.isEmpty()) {
        const int at = int(m_lines.size());
        beginInsertRows({}, at, at + int(edit->insertBack.size()) - 1);
        m_lines += edit->insertBack;
        m_runs += std::move(backRuns);
        if (!m_rawLines.isEmpty())
            m_rawLines += std::move(backRaw);
        endInsertRows();
    }
    if (removeFront > 0) {
        beginRemoveRows({}, 0, removeFront - 1);
        m_lines.remove(0, removeFront);
        m_runs.remove(0, removeFront);
        if (!m_rawLines.isEmpty())
            m_rawLines.remove(0, removeFront);
        endRemoveRows();
    }
    if (!edit->insertFront.isEmpty()) {
        beginInsertRows({}, 0, int(edit->insertFront.size()) - 1);
        m_lines = edit->insertFront + m_lines;
        m_runs = std::move(frontRuns) + m_runs;
        if (!m_rawLines.isEmpty())
            m_rawLines = std::move(frontRaw) + m_rawLines;
        endInsertRows();
    }
    // The find moves its matches with the lines; the rows in view then re-read their looks.
    if (m_find)
        m_find->applyEdit(*edit, m_shown);
    Q_EMIT rebuilt();
    // The newest end gains the lines that arrived (with all levels shown, one of the inserted
    // lines is the empty last line that moved).
    const qsizetype inserted =
        m_builtNewestFirst ? edit->insertFront.size() : edit->insertBack.size();
    const qsizetype moved = logview::LineFilter(m_builtLevels).showsAll() ? 1 : 0;
    Q_EMIT appended(int(inserted - moved));
    return true;
}
