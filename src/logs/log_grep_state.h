#pragma once

#include "logs/log_grep.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <atomic>
#include <memory>
#include <optional>

// The pattern row's state: its options, and the grep's result over the text the level filter
// leaves (the log lines model asks for it). An expression, or a big text, is matched on a worker
// thread: a pattern that backtracks badly, or a million lines, never holds the GUI thread, the
// rows shown stay until the result is in, and a newer keystroke cancels the pass under way.
// QML: session.grep { active: grepRow.opened; pattern: …; context: … }
class LogGrep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the log session")
    // The row is open: only then do its options act on the lines.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY optionsChanged)
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY optionsChanged)
    Q_PROPERTY(bool regex READ regex WRITE setRegex NOTIFY optionsChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY optionsChanged)
    Q_PROPERTY(bool drop READ drop WRITE setDrop NOTIFY optionsChanged)
    Q_PROPERTY(int context READ context WRITE setContext NOTIFY optionsChanged) // 0..10
    Q_PROPERTY(int maxContext READ maxContext CONSTANT)
    // Why the expression cannot be used ("" when it can).
    Q_PROPERTY(QString error READ error NOTIFY optionsChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY resultsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY resultsChanged) // "12 matching lines"
    Q_PROPERTY(bool busy READ busy NOTIFY resultsChanged)              // a worker is matching

public:
    explicit LogGrep(QObject *parent = nullptr);
    ~LogGrep() override;

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] const QString &pattern() const { return m_options.pattern; }
    void setPattern(const QString &pattern);
    [[nodiscard]] bool regex() const { return m_options.regex; }
    void setRegex(bool on);
    [[nodiscard]] bool caseSensitive() const { return m_options.caseSensitive; }
    void setCaseSensitive(bool on);
    [[nodiscard]] bool drop() const { return m_options.drop; }
    void setDrop(bool on);
    [[nodiscard]] int context() const { return m_options.context; }
    void setContext(int lines);
    [[nodiscard]] static int maxContext() { return logview::kMaxGrepContext; }
    [[nodiscard]] QString error() const;
    [[nodiscard]] int matchCount() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool busy() const { return m_running.has_value(); }

    // The row is open with a pattern that can be used: the lines go through the grep.
    [[nodiscard]] bool isOn() const;
    [[nodiscard]] const logview::GrepOptions &options() const { return m_options; }
    // The result over `text` (lines split at "\n") under the current options, when it is known;
    // else null, and it is worked out (resultReady when it is in). A plain pattern over a small
    // text is answered at once.
    [[nodiscard]] const logview::GrepResult *resultFor(const QString &text);
    // The same without starting anything: null unless it is known already.
    [[nodiscard]] const logview::GrepResult *knownResult(const QString &text) const;
    // Seam for tests and the benchmark: texts up to this many characters are matched on the
    // GUI thread for a plain pattern (linear and quick); anything else goes to a worker.
    void setInlineLimit(qsizetype characters) { m_inlineLimit = characters; }
    static constexpr qsizetype kInlineLimit = 256 * 1024;

Q_SIGNALS:
    void optionsChanged();
    void resultsChanged();
    // A result asked for with resultFor is now known.
    void resultReady();

private:
    void changeOptions(const logview::GrepOptions &options);
    QCoro::Task<> runInBackground(QString text, logview::GrepOptions options, quint64 ticket);

    bool m_active = false;
    logview::GrepOptions m_options;
    QString m_error; // of m_options' expression
    // The latest result, the text and options it is of.
    std::optional<logview::GrepResult> m_result;
    QString m_resultText;
    logview::GrepOptions m_resultOptions;
    // The pass under way: its text, options and cancel flag; the ticket tells a stale one.
    struct Running {
        QString text;
        logview::GrepOptions options;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    std::optional<Running> m_running;
    quint64 m_ticket = 0;
    qsizetype m_inlineLimit = kInlineLimit;
};
