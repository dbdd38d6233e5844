/*
 * Serves one pod's YAML or describe text as a list model with foldable blocks. A fetch delivers
 * the text, setLines derives its spans and folds, rebuildRows maps the visible rows to lines, and
 * fillRow paints one row into a text document. Changing the pod or the mode empties the model and
 * raises the ticket, which makes a fetch still under way drop its result. Folding hides rows but
 * leaves the stored lines whole, so searching and counting also reach folded text.
 */
#include "manifest/pod_manifest.h"

#include "logs/log_controls.h"
#include "platform/clipboard.h"
#include "providers/app_provider.h"
#include "utils/theme.h"

#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The same pod in the same state: a live list moves every pod's age on, which is no change of
// the pod itself.
bool sameBesidesAge(const Pod &a, const Pod &b) {
    Pod aged = a;
    aged.age = b.age;
    return aged == b;
}

QColor spanColour(manifest::SpanKind kind) {
    using manifest::SpanKind;
    switch (kind) {
    case SpanKind::Key:
        return QColor(QLatin1String(AppTheme::accent));
    case SpanKind::String:
        return QColor(QLatin1String(AppTheme::green));
    case SpanKind::Number:
        return QColor(QLatin1String(AppTheme::amber));
    case SpanKind::Keyword:
        return QColor(QLatin1String(AppTheme::violet));
    case SpanKind::Comment:
    case SpanKind::Punctuation:
        return QColor(QLatin1String(AppTheme::mutedText));
    }
    return {};
}

// A line as drawn: acting characters as their symbols, cut at the display bound.
QString drawnLine(const QString &line) {
    QString drawn = line.left(manifest::kMaxLineChars);
    // Each character is replaced by exactly one other, so span positions computed on the raw line
    // still fit the drawn one.
    for (QChar &c : drawn)
        if (logview::isActingCharacter(c.unicode()))
            c = QChar(logview::visibleSymbol(c.unicode()));
    return drawn;
}

} // namespace

PodManifest::PodManifest(QObject *parent) : QAbstractListModel(parent) {}

// Only stores the pointer and starts nothing; fetch returns at once while the provider or the pod
// is unset.
void PodManifest::setProvider(AppProvider *provider) {
    m_provider = provider;
}

// The same name and namespace keep the text on view: a change besides the age marks a loaded text
// stale, without fetching again. Another pod, or none, clears everything, and the new pod's text
// is fetched now only if the view is active.
void PodManifest::setPod(const std::optional<Pod> &pod) {
    const bool samePod =
        pod && m_pod && pod->name == m_pod->name && pod->namespaceName == m_pod->namespaceName;
    if (samePod) {
        if (!sameBesidesAge(*pod, *m_pod)) {
            m_pod = pod;
            if (m_loaded && !m_stale) {
                m_stale = true;
                Q_EMIT changed();
            }
        }
        return;
    }
    m_pod = pod;
    ++m_ticket; // a fetch under way for the other pod is dropped
    m_loaded = false;
    m_loading = false;
    m_stale = false;
    m_truncated = false;
    m_error.reset();
    setLines({});
    Q_EMIT changed();
    if (m_active && m_pod)
        fetch();
}

void PodManifest::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT changed();
    // Text is loaded on first need. A stale text or a failed fetch also counts as loaded, so
    // activating again does not repeat it; reload does.
    if (m_active && !m_loaded && !m_loading)
        fetch();
}

int PodManifest::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rowLines.size());
}

QVariant PodManifest::data(const QModelIndex &index, int role) const {
    // A valid index lies below rowCount, so the lookups by row need no bounds check of their own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const int fold = m_foldOfRow[row];
    switch (role) {
    case TextRole:
        return drawnLine(m_lines[m_rowLines[row]]);
    case FoldableRole:
        return fold >= 0;
    case FoldedRole:
        return fold >= 0 && m_folded[fold];
    case LookRole:
        return QStringLiteral("%1:%2:%3")
            .arg(m_revision)
            .arg(m_rowLines[row])
            .arg(fold >= 0 && m_folded[fold] ? 1 : 0);
    default:
        return {};
    }
}

QHash<int, QByteArray> PodManifest::roleNames() const {
    return {
        {TextRole, "text"}, {FoldableRole, "foldable"}, {FoldedRole, "folded"}, {LookRole, "look"}};
}

QVariant PodManifest::errorVariant() const {
    return m_error ? QVariant(*m_error) : QVariant();
}

void PodManifest::show(int mode) {
    if (mode != Yaml && mode != Describe)
        return;
    if (mode != m_mode) {
        m_mode = mode;
        ++m_ticket;
        m_loaded = false;
        m_loading = false;
        m_stale = false;
        m_truncated = false;
        m_error.reset();
        setLines({});
        Q_EMIT changed();
    }
    if (m_active && !m_loaded && !m_loading)
        fetch();
}

void PodManifest::reload() {
    fetch();
}

// Every call takes a new ticket, so with overlapping fetches only the latest one may store its
// result.
QCoro::Task<> PodManifest::fetch() {
    if (!m_provider || !m_pod)
        co_return;
    const quint64 ticket = ++m_ticket;
    m_loading = true;
    Q_EMIT changed();
    // The object can be destroyed while the coroutine waits, so self has to be tested before any
    // member is read, m_ticket included.
    QPointer<PodManifest> self(this);
    const auto kind =
        m_mode == Yaml ? KubectlService::PodTextKind::Yaml : KubectlService::PodTextKind::Describe;
    std::optional<QString> ns;
    if (!m_pod->namespaceName.isEmpty())
        ns = m_pod->namespaceName;
    const CommandResult result = co_await m_provider->getPodText(m_pod->name, ns, kind);
    // Passing this check also means the mode is still the one requested, which setLines relies on
    // when it picks the highlighter.
    if (!self || ticket != m_ticket)
        co_return;
    m_loading = false;
    // Set on failure too, which keeps setActive and show from retrying by themselves.
    m_loaded = true;
    m_stale = false;
    if (result.success) {
        m_error.reset();
        m_truncated = result.truncated;
        setLines(manifest::splitLines(result.output));
    } else {
        // What was shown stays beside the failure.
        m_error = result.error.trimmed().isEmpty() ? QStringLiteral("kubectl failed")
                                                   : result.error.trimmed();
    }
    Q_EMIT changed();
}

// Rebuilds all that derives from the lines inside one model reset. m_spans runs parallel to
// m_lines, and m_folded parallel to m_folds.
void PodManifest::setLines(QStringList lines) {
    beginResetModel();
    m_lines = std::move(lines);
    m_spans.clear();
    m_spans.reserve(m_lines.size());
    if (m_mode == Yaml) {
        // One highlighter takes the lines in order, since it carries an open block scalar from one
        // line to the next.
        manifest::YamlHighlighter highlighter;
        for (const QString &line : std::as_const(m_lines))
            m_spans.append(highlighter.line(line));
        m_folds = manifest::managedFieldsFolds(m_lines);
    } else {
        for (const QString &line : std::as_const(m_lines))
            m_spans.append(manifest::describeSpans(line));
        m_folds.clear();
    }
    m_folded = QList<bool>(m_folds.size(), true); // managedFields starts folded
    ++m_revision;
    rebuildRows();
    endResetModel();
}

void PodManifest::rebuildRows() {
    m_rowLines.clear();
    m_foldOfRow.clear();
    m_rowLines.reserve(m_lines.size());
    qsizetype nextFold = 0;
    for (int line = 0; line < m_lines.size(); ++line) {
        int fold = -1;
        if (nextFold < m_folds.size() && m_folds[nextFold].first == line)
            fold = int(nextFold++);
        m_rowLines.append(line);
        m_foldOfRow.append(fold);
        // The loop's own increment then moves on to the first line after the block.
        if (fold >= 0 && m_folded[fold])
            line = m_folds[fold].last;
    }
}

// Binary search works because rebuildRows appends lines in ascending order; a line hidden in a
// fold gives -1.
int PodManifest::rowOfLine(int line) const {
    const auto it = std::lower_bound(m_rowLines.begin(), m_rowLines.end(), line);
    return it != m_rowLines.end() && *it == line ? int(it - m_rowLines.begin()) : -1;
}

void PodManifest::toggleFold(int row) {
    if (row < 0 || row >= rowCount() || m_foldOfRow[row] < 0)
        return;
    const int fold = m_foldOfRow[row];
    // The head line stays visible, so block {3, 6} hides 3 lines; with its head at row 3, rows 4
    // to 6 come or go.
    const int hidden = m_folds[fold].last - m_folds[fold].first;
    if (m_folded[fold]) {
        beginInsertRows({}, row + 1, row + hidden);
        m_folded[fold] = false;
        rebuildRows();
        endInsertRows();
    } else {
        beginRemoveRows({}, row + 1, row + hidden);
        m_folded[fold] = true;
        rebuildRows();
        endRemoveRows();
    }
    // The head keeps its row number, as only rows below it were inserted or removed.
    const QModelIndex head = index(row);
    Q_EMIT dataChanged(head, head, {FoldedRole, LookRole});
    Q_EMIT changed();
}

void PodManifest::fillRow(QQuickTextDocument *document, int row, const QString &find) const {
    if (!document || row < 0 || row >= rowCount())
        return;
    QTextDocument *doc = document->textDocument();
    const int line = m_rowLines[row];
    QString text = drawnLine(m_lines[line]);
    const int fold = m_foldOfRow[row];
    const bool folded = fold >= 0 && m_folded[fold];
    const QString marker =
        folded ? tr("  … %n lines folded", nullptr, m_folds[fold].last - m_folds[fold].first)
               : QString();
    doc->setPlainText(text + marker);
    QTextCursor cursor(doc);
    const auto paint = [&cursor](int start, int length, const QTextCharFormat &format) {
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    };
    // Spans index the line without the marker, which is appended behind the text and gets its own
    // format below.
    for (const manifest::Span &span : m_spans[line]) {
        if (span.start >= text.size())
            continue;
        QTextCharFormat format;
        format.setForeground(spanColour(span.kind));
        if (span.kind == manifest::SpanKind::Comment)
            format.setFontItalic(true);
        paint(span.start, std::min<int>(span.length, int(text.size()) - span.start), format);
    }
    if (!marker.isEmpty()) {
        QTextCharFormat format;
        format.setForeground(QColor(QLatin1String(AppTheme::mutedText)));
        format.setFontItalic(true);
        paint(int(text.size()), int(marker.size()), format);
    }
    // Matches are painted last so their colours replace those of the spans; merging keeps a
    // comment's italics.
    if (!find.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(QColor(QLatin1String(AppTheme::amber)));
        format.setForeground(QColor(QLatin1String(AppTheme::background)));
        for (qsizetype at = text.indexOf(find, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(find, at + find.size(), Qt::CaseInsensitive))
            paint(int(at), int(find.size()), format);
    }
}

// Searches from the line next to fromRow, wraps around and tries the starting line last. Without a
// valid row it begins at the first line, or at the last when going backward. It may open a fold,
// which changes the row numbers.
int PodManifest::findRow(const QString &find, int fromRow, bool forward) {
    if (find.isEmpty() || m_lines.isEmpty())
        return -1;
    const int lines = int(m_lines.size());
    const int fromLine = fromRow >= 0 && fromRow < rowCount() ? m_rowLines[fromRow]
                         : forward                            ? -1
                                                              : lines;
    for (int step = 1; step <= lines; ++step) {
        const int line = ((forward ? fromLine + step : fromLine - step) % lines + lines) % lines;
        if (!m_lines[line].left(manifest::kMaxLineChars).contains(find, Qt::CaseInsensitive))
            continue;
        if (rowOfLine(line) < 0) {
            // Inside a folded block: it opens.
            for (qsizetype fold = 0; fold < m_folds.size(); ++fold)
                if (m_folded[fold] && line > m_folds[fold].first && line <= m_folds[fold].last)
                    toggleFold(rowOfLine(m_folds[fold].first));
        }
        // Looked up again, because opening the fold has given the line a row.
        return rowOfLine(line);
    }
    return -1;
}

// Counts in folded lines too, but not beyond the display bound of a line.
int PodManifest::matchCount(const QString &find) const {
    if (find.isEmpty())
        return 0;
    int count = 0;
    for (const QString &line : m_lines)
        count += int(line.left(manifest::kMaxLineChars).count(find, Qt::CaseInsensitive));
    return count;
}

// Returns false and leaves the clipboard untouched when there are no lines.
bool PodManifest::copyText() const {
    if (m_lines.isEmpty())
        return false;
    Clipboard::setText(logview::withoutControls(text()));
    return true;
}
