// LogSession: its source (the pod, container, instance), the fetch, copy, save and checkpoints,
// and what it tells its readers. Following is in log_session_follow.cpp, the merged view of a
// workload in log_session_workload.cpp.
#include "logs/log_session.h"

#include "logs/log_ansi.h"
#include "logs/log_controls.h"
#include "logs/log_filter.h"
#include "platform/clipboard.h"
#include "providers/app_provider.h"
#include "utils/exception.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

LogSession::LogSession(QObject *parent) : QObject(parent) {
    setUpFollowBatch();
    setUpCheckpoints();
}

// The stream's and the merged view's kubectl runs are ended with the session.
LogSession::~LogSession() {
    stopFollowing(false);
    leaveWorkload();
    m_workloadFetcher.reset();
}

void LogSession::setProvider(AppProvider *provider) {
    if (m_provider == provider)
        return;
    stopFollowing(false);
    leaveWorkload();
    m_workloadFetcher.reset(); // it reads through the old provider
    disconnect(m_providerConnection);
    m_provider = provider;
    updateWorkloadPodCount();
}

void LogSession::setPod(const std::optional<Pod> &pod) {
    stopFollowing(false);
    leaveWorkload();
    m_pod = pod;
    ++m_podRevision;
    m_logs.reset();
    ++m_logsRevision;
    m_mayHaveOlder = false;
    if (!pod) {
        m_range = LogRange();
        m_isLoadingLogs = false;
        ++m_logRequest; // a fetch still under way for the old pod no longer applies
        endFetch();
        updateWorkloadPodCount();
        notify();
        return;
    }
    // A pod with several containers starts on the one kubectl would pick by itself.
    m_selectedContainer.clear();
    if (pod->containers.size() > 1)
        m_selectedContainer =
            pod->defaultContainer.isEmpty() ? pod->containers.first().name : pod->defaultContainer;
    m_previousLogs = false;
    m_range = LogRange();
    m_checkpoints->clear();
    updateWorkloadPodCount();
    notify();
    loadPodLogs(*pod); // not awaited: the fetch reports through the signals
}

bool LogSession::updatePodRecord(const std::optional<Pod> &record) {
    bool changed = false;
    if (record && m_pod && !(*record == *m_pod)) {
        m_pod = record;
        ++m_podRevision;
        changed = true;
    }
    if (updateWorkloadPodCount())
        changed = true;
    if (changed)
        notify();
    return changed;
}

QVariant LogSession::podVariant() const {
    return m_pod ? QVariant::fromValue(*m_pod) : QVariant();
}

QVariant LogSession::podNameVariant() const {
    return m_pod ? QVariant(m_pod->name) : QVariant();
}

QVariant LogSession::logsVariant() const {
    return m_logs ? QVariant(*m_logs) : QVariant();
}

// One changed() per state update, as the home screen's state has it; before it, the signals of
// the properties whose value differs from the last notification.
void LogSession::notify() {
    Notified now{m_logsRevision,
                 m_isLoadingLogs,
                 m_selectedContainer,
                 m_previousLogs,
                 canShowPreviousLogs(),
                 m_following,
                 m_workloadPodCount,
                 m_showingWorkload,
                 m_workloadName,
                 m_podRevision,
                 m_range,
                 canLoadOlder()};
    Notified before = std::exchange(m_notified, now);
    if (now.podRevision != before.podRevision)
        Q_EMIT podChanged();
    if (now.logsRevision != before.logsRevision)
        Q_EMIT logsChanged();
    if (now.isLoadingLogs != before.isLoadingLogs)
        Q_EMIT isLoadingLogsChanged();
    if (now.selectedContainer != before.selectedContainer)
        Q_EMIT selectedContainerChanged();
    if (now.previousLogs != before.previousLogs)
        Q_EMIT previousLogsChanged();
    if (now.canShowPreviousLogs != before.canShowPreviousLogs)
        Q_EMIT canShowPreviousLogsChanged();
    if (now.following != before.following)
        Q_EMIT isFollowingChanged();
    if (now.workloadPodCount != before.workloadPodCount)
        Q_EMIT workloadPodCountChanged();
    if (now.showingWorkload != before.showingWorkload)
        Q_EMIT showingWorkloadChanged();
    if (now.workloadName != before.workloadName)
        Q_EMIT workloadNameChanged();
    if (!(now.range == before.range))
        Q_EMIT rangeChanged();
    if (now.canLoadOlder != before.canLoadOlder)
        Q_EMIT canLoadOlderChanged();
    Q_EMIT changed();
}

// --- fetching ---

// While following, a refresh restarts the stream (its tail replaces the text).
void LogSession::refreshLogs() {
    if (m_showingWorkload)
        loadWorkloadLogs();
    else if (m_following)
        startFollowing();
    else if (m_pod)
        loadPodLogs(*m_pod);
}

void LogSession::chooseContainer(const QString &name) {
    if (!m_pod || m_pod->containers.size() < 2 || name == m_selectedContainer)
        return;
    const auto &containers = m_pod->containers;
    if (std::none_of(containers.cbegin(), containers.cend(),
                     [&](const ContainerInfo &c) { return c.name == name; }))
        return;
    stopFollowing(false);
    m_selectedContainer = name;
    if (!canShowPreviousLogs())
        m_previousLogs = false;
    notify();
    loadPodLogs(*m_pod);
}

void LogSession::togglePreviousLogs() {
    if (!m_pod || (!m_previousLogs && !canShowPreviousLogs()))
        return;
    stopFollowing(false);
    m_previousLogs = !m_previousLogs;
    notify();
    loadPodLogs(*m_pod);
}

bool LogSession::canShowPreviousLogs() const {
    if (!m_pod)
        return false;
    if (m_selectedContainer.isEmpty()) // one container (or none listed): the pod's figure
        return m_pod->restarts > 0;
    const auto &containers = m_pod->containers;
    const auto it =
        std::find_if(containers.cbegin(), containers.cend(),
                     [&](const ContainerInfo &c) { return c.name == m_selectedContainer; });
    return it != containers.cend() && it->restarts > 0;
}

LogOptions LogSession::logOptions() const {
    LogOptions options;
    if (!m_selectedContainer.isEmpty())
        options.container = m_selectedContainer;
    options.previous = m_previousLogs;
    options.limitBytes = m_logFetchBytes;
    return options;
}

// Every fetch takes a ticket; only the reply of the latest one is stored, so a slow reply for
// an earlier pod (or an earlier refresh) never overwrites what a later fetch brings.
QCoro::Task<> LogSession::loadPodLogs(Pod pod) {
    const QPointer<LogSession> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    leaveWorkload(); // the one pod's log replaces the merged view
    const quint64 ticket = ++m_logRequest;
    m_isLoadingLogs = true;
    m_mayHaveOlder = false;
    endFetch();
    setFetchProgress(0, 0, true);
    m_checkpoints->select(-1);
    notify();

    LogOptions options = logOptions();
    const LogRange range = m_range;
    range.applyTo(options);
    const auto current = [screen, ticket] { return screen && ticket == screen->m_logRequest; };
    QString text;
    bool truncated = false;
    bool stopped = false;
    // Named, not temporaries of the co_await's expression: GCC 12 destroys those twice.
    std::function<void(quint64)> started = [screen, current](quint64 runId) {
        if (current()) {
            screen->m_fetchRun = runId;
            Q_EMIT screen->fetchProgressChanged();
        }
    };
    KubectlService::LogProgress progress = [screen, current](qint64 bytes, qint64 lines) {
        if (current())
            screen->setFetchProgress(bytes, lines, false);
    };
    try {
        const CommandResult result = co_await provider->getPodLogs(
            pod.name, options, std::move(started), std::move(progress));
        text = result.success ? result.output : QStringLiteral("Error: ") + result.error;
        truncated = result.success && result.truncated;
        stopped = result.success && result.stopped;
    } catch (...) {
        text = QStringLiteral("Error loading logs: ") + currentExceptionText();
    }
    if (!current())
        co_return;
    const qsizetype lines = text.count(u'\n');
    m_logs = std::move(text);
    ++m_logsRevision;
    m_isLoadingLogs = false;
    m_fetchRun.reset();
    setFetchProgress(0, 0, true);
    // A count that filled the tail may have older lines before it; a cut or stopped one has
    // not even its newest lines.
    m_mayHaveOlder = !truncated && !stopped && range.older() &&
                     range.kind == LogRange::Kind::Tail && lines >= range.tailLines &&
                     !m_logs->startsWith(QStringLiteral("Error"));
    notify();
    if (truncated)
        Q_EMIT snackBar(QStringLiteral("Log cut at %1: its newer lines were not fetched")
                            .arg(logview::byteSizeText(m_logFetchBytes)),
                        QStringLiteral("warning"));
    else if (stopped)
        Q_EMIT snackBar(QStringLiteral("Loading stopped: %1 lines kept")
                            .arg(QLocale(QLocale::English).toString(lines)),
                        QStringLiteral("warning"));
}

// --- the range ---

void LogSession::chooseRange(const QString &key) {
    const std::optional<LogRange> range = LogRange::ofKey(key);
    if (!range || !m_pod)
        return;
    m_range = *range;
    notify();
    refreshLogs();
}

QString LogSession::startTimeProblem(const QString &text) const {
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    return LogRange::startProblem(text, now.toUTC()).value_or(QString());
}

QString LogSession::chooseStartTime(const QString &text) {
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    QDateTime start;
    if (const std::optional<QString> problem = LogRange::startProblem(text, now.toUTC(), &start))
        return *problem;
    if (m_pod) {
        m_range = LogRange::from(start);
        notify();
        refreshLogs();
    }
    return {};
}

QString LogSession::suggestedStartTime() const {
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    return now.toLocalTime().addSecs(-3600).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void LogSession::loadOlderLines() {
    const std::optional<LogRange> older = m_range.older();
    if (!canLoadOlder() || !older || !m_pod)
        return;
    m_range = *older;
    notify();
    if (m_showingWorkload)
        loadWorkloadLogs();
    else
        loadPodLogs(*m_pod);
}

void LogSession::stopFetch() {
    if (m_showingWorkload && isFetchingWorkload())
        m_workloadFetcher->stop(); // every merged pod's run
    else if (m_fetchRun && m_provider)
        m_provider->stopCommand(*m_fetchRun);
}

bool LogSession::canStopFetch() const {
    return m_isLoadingLogs && (m_fetchRun || (m_showingWorkload && isFetchingWorkload()));
}

void LogSession::endFetch() {
    if (const std::optional<quint64> run = std::exchange(m_fetchRun, std::nullopt);
        run && m_provider)
        m_provider->stopCommand(*run);
}

void LogSession::setFetchProgress(qint64 bytes, qint64 lines, bool force) {
    m_fetchedBytes = bytes;
    m_fetchedLines = lines;
    if (!force && m_progressClock.isValid() &&
        m_progressClock.elapsed() < m_progressInterval.count())
        return;
    m_progressClock.start();
    Q_EMIT fetchProgressChanged();
}

QString LogSession::fetchProgress() const {
    if (!m_isLoadingLogs || m_fetchedBytes == 0)
        return {};
    return QStringLiteral("Loading… %1, %2 lines")
        .arg(readSizeText(m_fetchedBytes), QLocale(QLocale::English).toString(m_fetchedLines));
}

// The unfiltered text of the tab on view: the chosen checkpoint's, else the current logs.
QString LogSession::shownSource() const {
    if (const QString *checkpoint = m_checkpoints->selectedLogs())
        return *checkpoint;
    return m_logs.value_or(QString());
}

QString LogSession::filteredLogs() const {
    return logview::filteredLogs(logview::withoutEscapes(shownSource()),
                                 m_logView->selectedLogLevels(), m_logView->newestFirst(),
                                 m_prefixWidth);
}

void LogSession::showLogs(const QString &text) {
    m_logs = text;
    ++m_logsRevision;
    m_isLoadingLogs = false;
    notify();
}

// The current logs, whole and in fetch order, whichever tab is shown; without the control
// sequences that a terminal they are pasted into would act on.
bool LogSession::copyLogs() {
    if (m_grep->isOn()) {
        const QString shown = logsToSave(LogSaver::Form::Shown);
        if (shown.isEmpty())
            return false;
        Clipboard::setText(shown);
        return true;
    }
    if (!m_logs || m_logs->isEmpty())
        return false;
    Clipboard::setText(logview::withoutControls(*m_logs));
    return true;
}

// --- saving ---

void LogSession::saveLogs() {
    saveLogsFlow();
}

QString LogSession::logsToSave(LogSaver::Form form) const {
    const QString source = shownSource();
    if (source.isEmpty())
        return source;
    switch (form) {
    case LogSaver::Form::Raw:
        return source;
    case LogSaver::Form::Whole:
        return logview::withoutControls(source);
    case LogSaver::Form::Shown:
        break;
    }
    return logview::withoutControls(grepShown());
}

// The filtered text through the pattern row; its lines only, never the filter's messages.
QString LogSession::grepShown() const {
    QString filtered = filteredLogs();
    if (!m_grep->isOn() || filtered == logview::noLogsAvailableText() ||
        filtered == logview::noLogLevelsSelectedText() ||
        filtered == logview::noMatchingLogEntriesText())
        return filtered;
    // The result the lines model asked for (a worker may have made it) when it is of this text.
    const QList<QStringView> lines = QStringView(filtered).split(u'\n');
    if (const logview::GrepResult *known = m_grep->knownResult(filtered))
        return logview::grepRowsText(lines, known->rows, false);
    return logview::grepRowsText(lines, logview::grepLines(lines, m_grep->options()).rows, false);
}

// The pod's (or workload's) name may be anything a listing held: only a safe part of it is used.
QString LogSession::defaultLogFileName() const {
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    QString pod = m_pod ? m_pod->name : QStringLiteral("logs");
    if (m_showingWorkload)
        pod = m_workloadName.section(u' ', -1); // the workload's name, without its kind
    return LogSaver::safeFileNamePart(pod) + u'-' +
           now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".log");
}

// The text is taken when the dialog has been answered: what the screen shows at that moment.
QCoro::Task<> LogSession::saveLogsFlow() {
    const QPointer<LogSession> screen(this);
    if (logsToSave(LogSaver::Form::Raw).isEmpty()) {
        Q_EMIT snackBar(QStringLiteral("No logs to save"), QStringLiteral("warning"));
        co_return;
    }
    const QString suggested = QDir(LogSaver::defaultFolder()).filePath(defaultLogFileName());
    const std::optional<LogSaver::Choice> choice = co_await m_logSaver->ask(suggested);
    if (!screen || !choice)
        co_return;
    // The dialog asks before it answers with an existing file; an answer that was not asked
    // leaves the file alone.
    if (!choice->replace && LogSaver::fileExists(choice->path)) {
        Q_EMIT snackBar(QStringLiteral("Not saved: %1 exists already").arg(choice->path),
                        QStringLiteral("warning"));
        co_return;
    }
    const QString text = logsToSave(choice->form);
    if (text.isEmpty()) {
        Q_EMIT snackBar(QStringLiteral("No logs to save"), QStringLiteral("warning"));
        co_return;
    }
    if (const std::optional<QString> why = LogSaver::writeAtomically(choice->path, text))
        Q_EMIT snackBar(QStringLiteral("Failed to save logs: ") + *why, QStringLiteral("error"));
    else
        Q_EMIT snackBar(QStringLiteral("Logs saved to ") + choice->path, QStringLiteral("success"));
}

// --- checkpoints ---

// Taking a checkpoint empties "Current"; with the last checkpoint gone, an empty "Current"
// would be all there is, so the logs are fetched (or the stream restarted) again.
void LogSession::setUpCheckpoints() {
    connect(m_checkpoints, &CheckpointList::lastRemoved, this, [this] {
        if (m_pod && (!m_logs || m_logs->isEmpty()))
            refreshLogs();
    });
}

void LogSession::createCheckpoint() {
    if (!m_logs || m_logs->isEmpty())
        return;
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    m_checkpoints->append(CheckpointList::Checkpoint{
        QStringLiteral("CP %1 (%2)")
            .arg(m_checkpoints->count() + 1)
            .arg(now.toString(QStringLiteral("HH:mm:ss"))),
        *m_logs,
        now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")),
    });
    // While following, the stream goes on into the emptied current logs.
    m_logs = QString();
    m_logLineCount = 0;
    ++m_logsRevision;
    m_checkpoints->select(-1);
    notify();
}
