#pragma once

#include "logs/log_ansi.h"
#include "logs/log_filter.h"
#include "logs/log_find_state.h"
#include "logs/log_follow.h"
#include "logs/log_session.h"
#include "providers/app_provider.h" // the session's inline provider() needs the full type

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextDocument>

#include <atomic>
#include <memory>
#include <optional>

class QTextDocument;

namespace logview {

// One piece of a shown line as drawn: the highlighter's colour and weight, the line's own SGR
// styles, and the find's background where a match covers it (the current match also takes the
// page colour as its text colour, so that it reads on the brighter background).
struct StyledRun {
    QString text;
    QString color; // "#RRGGBB", or empty for the base style
    bool bold = false;
    QString background; // "#RRGGBB", or empty: none
    bool italic = false;
    bool underline = false;

    friend bool operator==(const StyledRun &, const StyledRun &) = default;
};

// The runs of one line (the highlighter's runs of that line, no "\n" runs) cut at the edges of
// `matches` (offsets in the line), each match with the find's background.
[[nodiscard]] QList<StyledRun> styledRuns(const QList<HighlightRun> &lineRuns,
                                          const QList<TextRange> &matches, qsizetype current);

// `runs` (a line's, from styledRuns) with the line's SGR styles laid under them (`ansi`: runs over
// the same text): a colour the line chose wins over the highlighter's, a find match keeps its
// background (and the current one its text colour); weights add up.
[[nodiscard]] QList<StyledRun> withAnsiStyles(const QList<StyledRun> &runs,
                                              const QList<AnsiRun> &ansi);

// Replaces the content of `document` with the runs as one left-to-right paragraph; runs without
// a colour and weight take the document's default format (the item's base style).
void fillLine(QTextDocument &document, const QList<StyledRun> &runs);

// The marker drawn after a cut line: " … 15,000 more characters".
[[nodiscard]] QString moreCharactersText(qsizetype count);

// The runs of `line` (runs that spell it, or its drawn part) as drawn: its first shownLength
// characters, acting characters as dimmed runs of their visible symbols (one for one, so columns
// stay), the CR of a CR LF end left out, and after a cut line the marker, which takes the find's
// colours when one of `matches` (the current one at `current`) lies beyond the cut.
[[nodiscard]] QList<StyledRun> drawnRuns(const QList<StyledRun> &runs, QStringView line,
                                         const QList<TextRange> &matches, qsizetype current);

// What the rows of a shown text are made from: the text as fetched, the level filter and order,
// and whether they are cut into rows here (not when the pattern row takes the filtered text).
struct RowsRequest {
    QString source; // with its escape sequences
    // The level filter's text over `source` when it is known already: it is not made again.
    std::optional<QString> filtered;
    QStringList levels;
    bool newestFirst = false;
    qsizetype prefixWidth = 0;
    bool makeRows = true;
    bool fields = false; // the fields view
    QStringList tags;    // the merged view's pod tags, for its fields rows

    // The same text by a pointer test first: the session hands out the same shared string.
    [[nodiscard]] bool sameAs(const RowsRequest &other) const;
};

// The rows made from a RowsRequest.
struct MadeRows {
    QString filtered;     // the level filter's text, or its message
    bool escapes = false; // the source holds escape sequences
    bool rows = false;    // lines, rawLines, runs and shown are made (always for a message)
    QStringList lines;    // the rows' text (a structured line's fields in the fields view)
    // Per row, the line as fetched when it held escapes (see LogLinesModel::m_rawLines).
    QStringList rawLines;
    QList<QList<HighlightRun>> runs; // the fields rows' runs, else empty lists
    QString shown;                   // the rows joined
};

// Makes them: pure, so that it runs on a worker for a big text. A set `cancel` ends it early
// (the result is then of no use).
[[nodiscard]] MadeRows makeRows(const RowsRequest &request,
                                const std::atomic<bool> *cancel = nullptr);

// Each structured line of `lines` (whose first `prefixWidth` characters are the merged view's
// tag field) becomes its fields; its runs go to the same row of `runs`.
void showFields(QStringList &lines, QList<QList<HighlightRun>> &runs, qsizetype prefixWidth,
                const QStringList &tags);

} // namespace logview

// The log area's lines: one row per shown line (the log session's text after the filter
// and the order, current logs or checkpoint). A row's styled runs are built when a view asks
// for them, so the cost of a change follows the rows in view, not the whole text. When a change
// only appended lines to the followed current logs (and dropped the oldest), rows are inserted
// and removed at the two ends, and the find (when set) gets the same edit; every other change
// of the shown text resets the model.
// In the merged logs of a workload each row starts with its pod's coloured tag field; in the
// fields view a JSON or logfmt line is shown (and found, and selected) as its fields.
// QML: LogLinesModel { session: …; find: logFind } as a ListView's model; a delegate fills
// its text document with fillRow(edit.textDocument, index) whenever its `look` changes.
class LogLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LogSession *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(LogFind *find READ find WRITE setFind NOTIFY findChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY rebuilt)
    Q_PROPERTY(int count READ rowCount NOTIFY rebuilt)

public:
    enum Roles {
        LineRole = Qt::UserRole + 1, // the line, plain
        LookRole,      // what the find lays on the line ("" without matches); a change means refill
        SeparatorRole, // the row is the pattern row's break between two groups, no line
    };

    using QAbstractListModel::QAbstractListModel;
    ~LogLinesModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] LogSession *session() const { return m_state; }
    void setSession(LogSession *session);
    [[nodiscard]] LogFind *find() const { return m_find; }
    void setFind(LogFind *find);
    [[nodiscard]] QString shownText() const { return m_shown; }

    // The runs row `row` is drawn with: the highlighter's, with the find's backgrounds.
    [[nodiscard]] QList<logview::StyledRun> rowRuns(int row) const;
    // Fills a delegate's text document with row `row`.
    Q_INVOKABLE void fillRow(QQuickTextDocument *document, int row) const;
    [[nodiscard]] Q_INVOKABLE QString lineText(int row) const;
    [[nodiscard]] Q_INVOKABLE int lineLength(int row) const;
    // The line's column at a column of its drawn text: past the cut (the marker), its end.
    [[nodiscard]] Q_INVOKABLE int lineColumn(int row, int drawnColumn) const;
    // The other way: where a column of the line is drawn; past the cut, at the marker's end.
    [[nodiscard]] Q_INVOKABLE int drawnColumn(int row, int column) const;
    // The text from (firstRow, firstColumn) to (lastRow, lastColumn), lines joined by "\n";
    // the two ends may come in either order.
    [[nodiscard]] Q_INVOKABLE QString textRange(int firstRow, int firstColumn, int lastRow,
                                                int lastColumn) const;
    // The same range as it goes to the clipboard: without control sequences (withoutControls).
    [[nodiscard]] Q_INVOKABLE QString copyText(int firstRow, int firstColumn, int lastRow,
                                               int lastColumn) const;

    // Seam for tests and the benchmark: shown texts up to this many characters are made into
    // rows on the GUI thread; bigger ones on a worker.
    void setInlineLimit(qsizetype characters) { m_inlineLimit = characters; }
    static constexpr qsizetype kInlineLimit = 256 * 1024;
    // A worker is making rows that are not on view yet.
    [[nodiscard]] bool busy() const { return m_running.has_value(); }

Q_SIGNALS:
    void sessionChanged();
    void findChanged();
    // The shown text changed (reset or edited at its ends).
    void rebuilt();
    // Lines arrived at the newest end (the bottom, or the top when newest first).
    void appended(int lines);

private:
    void update();
    // Each structured line of `lines` becomes its fields; its runs go to the same row of `runs`.
    void showFields(QStringList &lines, QList<QList<logview::HighlightRun>> &runs) const;
    // The rows for `request` when a worker has made them; else null, and a worker makes them
    // (update runs again when they are in).
    [[nodiscard]] logview::MadeRows *madeRowsFor(const logview::RowsRequest &request);
    void dropWorkerRows();      // a worker's rows, made or under way, are of no use
    void releaseInBackground(); // the rows on view and their texts go (freed on a worker)
    QCoro::Task<> makeRowsInBackground(logview::RowsRequest request, quint64 ticket);
    bool appendFollowed(); // false when the change needs a reset
    void findResultsChanged();
    [[nodiscard]] const QList<logview::HighlightRun> &highlighted(int row) const;
    [[nodiscard]] QString look(int row) const;

    QPointer<LogSession> m_state;
    QList<QMetaObject::Connection> m_stateConnections;
    QPointer<LogFind> m_find;
    QMetaObject::Connection m_findConnection;
    QString m_shown;
    QStringList m_lines; // m_shown cut at its line breaks
    // The highlighter's runs per row, built when first asked for (empty: not yet built; a
    // built row has at least one run, an empty line's "\n").
    mutable QList<QList<logview::HighlightRun>> m_runs;
    // Per row, the line as fetched when it held escape sequences (m_lines holds it without
    // them), up to the end of its drawn part; else empty; no list at all while no row held any.
    // Rows shown as fields keep it, unused.
    QStringList m_rawLines;
    bool m_built = false;
    // What the rows were built from: the logs revision, filter, order and whether they show
    // the current logs.
    quint64 m_builtRevision = 0;
    QStringList m_builtLevels;
    bool m_builtNewestFirst = false;
    bool m_builtCurrent = false;
    int m_builtCheckpoint = -1; // the checkpoint on view when built (-1: the current logs)
    bool m_builtFields = false;
    qsizetype m_builtPrefixWidth = 0;
    QString m_builtSource; // the state's shown text these rows were made from

    // The pattern row: whether and with what options the rows went through it, and the rows
    // that are breaks between its groups (ascending; an empty line each in m_lines).
    bool m_builtGrepOn = false;
    logview::GrepOptions m_builtGrepOptions;
    QList<int> m_separatorRows;
    [[nodiscard]] bool isSeparator(int row) const;

    // The rows a worker made, not yet on view, and what they were made for.
    struct Made {
        logview::RowsRequest request;
        logview::MadeRows rows;
    };
    std::optional<Made> m_made;
    // The worker under way: what for, and its cancel flag; the ticket tells a stale one.
    struct Running {
        logview::RowsRequest request;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    std::optional<Running> m_running;
    quint64 m_ticket = 0;
    qsizetype m_inlineLimit = kInlineLimit;
};
