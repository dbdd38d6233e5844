/*
 * Keeps the latest grep result together with the text and options it was made from, and answers a
 * request from it while both still match. The option setters build a changed copy and pass it to
 * changeOptions, which leaves the stored result alone: it goes stale by comparison. resultFor then
 * reuses that result, matches on the spot, or starts a worker pass whose outcome runInBackground
 * stores before it signals.
 */
#include "logs/log_grep_state.h"

#include "logs/log_filter.h"

#include <QCoroFuture>
#include <QLocale>
#include <QPointer>

#include <algorithm>

LogGrep::LogGrep(QObject *parent) : QObject(parent) {}

LogGrep::~LogGrep() {
    // The coroutine can outlive this object, so the flag it shares with the worker is what ends
    // the matching early.
    if (m_running)
        m_running->cancel->store(true);
}

void LogGrep::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT optionsChanged();
    Q_EMIT resultsChanged();
}

void LogGrep::setPattern(const QString &pattern) {
    logview::GrepOptions options = m_options;
    options.pattern = pattern;
    changeOptions(options);
}

void LogGrep::setRegex(bool on) {
    logview::GrepOptions options = m_options;
    options.regex = on;
    changeOptions(options);
}

void LogGrep::setCaseSensitive(bool on) {
    logview::GrepOptions options = m_options;
    options.caseSensitive = on;
    changeOptions(options);
}

void LogGrep::setDrop(bool on) {
    logview::GrepOptions options = m_options;
    options.drop = on;
    changeOptions(options);
}

void LogGrep::setContext(int lines) {
    logview::GrepOptions options = m_options;
    // Clamped before the comparison, so 25 becomes 10 and signals nothing when 10 is already set.
    options.context = std::clamp(lines, 0, logview::kMaxGrepContext);
    changeOptions(options);
}

void LogGrep::changeOptions(const logview::GrepOptions &options) {
    if (m_options == options)
        return;
    m_options = options;
    // Compiling is cheap next to matching: the error shows at once, whatever the text.
    m_error = logview::LineMatcher(m_options).error();
    Q_EMIT optionsChanged();
    Q_EMIT resultsChanged();
}

QString LogGrep::error() const {
    return m_active ? m_error : QString();
}

bool LogGrep::isOn() const {
    return m_active && !m_options.pattern.isEmpty() && m_error.isEmpty();
}

int LogGrep::matchCount() const {
    // Only the options are compared, not the text: 0 while a new pattern's pass runs, but the
    // earlier count while the same pattern runs over new text.
    return isOn() && m_result && m_resultOptions == m_options ? int(m_result->matchCount) : 0;
}

QString LogGrep::countText() const {
    if (!isOn() || !m_result || !(m_resultOptions == m_options))
        return {};
    const int count = matchCount();
    return QStringLiteral("%1 matching %2")
        .arg(QLocale(QLocale::English).toString(count),
             count == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

const logview::GrepResult *LogGrep::knownResult(const QString &text) const {
    if (m_result && m_resultOptions == m_options && logview::sameText(m_resultText, text))
        return &*m_result;
    return nullptr;
}

const logview::GrepResult *LogGrep::resultFor(const QString &text) {
    if (const logview::GrepResult *known = knownResult(text))
        return known;
    // Asking again for the pass under way must not restart it, or repeated requests would keep it
    // from finishing.
    if (m_running && m_running->options == m_options && logview::sameText(m_running->text, text))
        return nullptr; // under way
    if (m_running)
        m_running->cancel->store(true);
    m_running.reset();
    // Raised for an inline answer too, so that a cancelled pass coming in late cannot replace it.
    const quint64 ticket = ++m_ticket;
    if (!m_options.regex && text.size() <= m_inlineLimit) {
        m_result = logview::grepShown(text, m_options);
        m_resultText = text;
        m_resultOptions = m_options;
        Q_EMIT resultsChanged();
        return &*m_result;
    }
    // Set before the call below, which reads the cancel flag from it.
    m_running = Running{text, m_options, std::make_shared<std::atomic<bool>>(false)};
    runInBackground(text, m_options, ticket);
    Q_EMIT resultsChanged(); // busy
    return nullptr;
}

// The text and options are taken by value because they must last across the co_await, after the
// caller has returned.
QCoro::Task<> LogGrep::runInBackground(QString text, logview::GrepOptions options, quint64 ticket) {
    const QPointer<LogGrep> self(this);
    const std::shared_ptr<std::atomic<bool>> cancel = m_running->cancel;
    logview::GrepResult result = co_await logview::grepInBackground(text, options, cancel);
    // `self` is tested first: m_ticket is gone with the object.
    if (!self || ticket != m_ticket || cancel->load())
        co_return; // a newer pass, or the row, took over
    m_running.reset();
    m_result = std::move(result);
    m_resultText = std::move(text);
    // The options the pass ran with, as m_options may have changed meanwhile; the result then
    // counts as unknown.
    m_resultOptions = std::move(options);
    Q_EMIT resultsChanged();
    Q_EMIT resultReady();
}
