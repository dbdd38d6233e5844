#pragma once

#include "logs/log_find.h"
#include "logs/log_follow.h"

#include <QCoroTask>
#include <QQmlEngine>

#include <atomic>
#include <memory>
#include <optional>

// The find bar's state over the shown log text: the matches of the pattern, the current one,
// and each line's matches, which the log lines model lays over the highlighter's colours. A big
// text is searched on worker threads: the GUI thread never holds for a million lines, the matches
// shown (and the counter) stay until the new ones are in, and a newer keystroke cancels the pass
// under way. Lines that arrive meanwhile are searched as they come once the pass is in.
// QML: LogFind { text: lineModel.shownText; active: findBar.opened; … }
class LogFind : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Matches are searched (and shown) only while the bar is open.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY optionsChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY optionsChanged)
    Q_PROPERTY(bool regex READ regex WRITE setRegex NOTIFY optionsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(int current READ current NOTIFY resultsChanged) // 0-based; -1 without matches
    Q_PROPERTY(bool capped READ capped NOTIFY resultsChanged)
    Q_PROPERTY(QString error READ error NOTIFY resultsChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY resultsChanged) // "3 / 41", "No matches"
    // The current match's position in the text; -1 without matches.
    Q_PROPERTY(int currentStart READ currentStart NOTIFY resultsChanged)
    // The line (0-based, in the shown text) of the current match; -1 without matches.
    Q_PROPERTY(int currentLine READ currentLine NOTIFY resultsChanged)
    // Where the current match lies in its line and how long it is (an unwrapped view scrolls
    // sideways to it); -1 and 0 without matches.
    Q_PROPERTY(int currentColumn READ currentColumn NOTIFY resultsChanged)
    Q_PROPERTY(int currentLength READ currentLength NOTIFY resultsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged) // a worker is searching

public:
    explicit LogFind(QObject *parent = nullptr);
    ~LogFind() override;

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
    [[nodiscard]] QString error() const;
    [[nodiscard]] QString counterText() const;
    [[nodiscard]] int currentStart() const;
    [[nodiscard]] int currentLine() const;
    [[nodiscard]] int currentColumn() const;
    [[nodiscard]] int currentLength() const;
    [[nodiscard]] bool busy() const { return m_pass.has_value(); }
    [[nodiscard]] const QList<logview::TextRange> &ranges() const { return m_result.ranges; }
    // The matches of shown line `line`, relative to its start, and the current match's offset
    // in it (-1 when the current match is on another line).
    [[nodiscard]] QList<logview::TextRange> lineMatches(int line) const;
    [[nodiscard]] qsizetype currentOffsetInLine(int line) const;

    // The shown text was edited at its ends (lines arrived while following) and is now `text`.
    // Only the inserted lines are searched; the matches of the lines that stayed move with them.
    void applyEdit(const logview::ShownEdit &edit, const QString &text);

    // Seam for tests and the benchmark: texts up to this many characters are searched on the
    // GUI thread (the result at once); bigger ones on workers.
    void setInlineLimit(qsizetype characters) { m_inlineLimit = characters; }
    static constexpr qsizetype kInlineLimit = 256 * 1024;

    // Move to the next / previous match, wrapping at either end.
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

Q_SIGNALS:
    void textChanged();
    void activeChanged();
    void optionsChanged();
    void resultsChanged();
    // The current match changed (a new pattern, next, previous): the view scrolls to it.
    void currentMoved();
    void busyChanged();

private:
    // What a result was searched with.
    struct Options {
        QString pattern;
        bool caseSensitive = false;
        bool regex = false;
        friend bool operator==(const Options &, const Options &) = default;
    };
    [[nodiscard]] Options options() const { return {m_pattern, m_caseSensitive, m_regex}; }
    // Searches again; true when the result is in already (else a worker has the pass).
    bool search(bool keepPlace, bool reveal);
    void install(logview::FindResult result, qsizetype anchor);
    void moveWithEdit(const logview::ShownEdit &edit, const QString &text);
    QCoro::Task<> runInBackground(QString text, Options options, quint64 ticket);
    void setCurrent(int index);
    void buildLineStarts();
    [[nodiscard]] int lineOf(qsizetype position) const;
    // The result is of the text shown (not of one that a pass under way replaces).
    [[nodiscard]] bool inSync() const { return !m_resultStale; }

    QString m_text;
    bool m_active = false;
    QString m_pattern;
    bool m_caseSensitive = false;
    bool m_regex = false;
    logview::FindResult m_result; // of m_text under m_resultOptions, unless m_resultStale
    Options m_resultOptions;
    bool m_resultStale = false; // the text was replaced while a pass runs: nothing to draw
    int m_current = -1;
    QList<qsizetype> m_lineStarts{0}; // start of every line of m_text
    bool m_linesStale = false;        // m_text changed since m_lineStarts was built
    // The pass under way: its text and options, where the current match should land, whether
    // the view scrolls to it, the edits the shown text had since, and its cancel flag; the
    // ticket tells a stale one.
    struct Pass {
        QString text;
        Options options;
        qsizetype anchor = 0;
        bool reveal = false;
        QList<std::pair<logview::ShownEdit, QString>> edits;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    std::optional<Pass> m_pass;
    quint64 m_ticket = 0;
    qsizetype m_inlineLimit = kInlineLimit;
};
