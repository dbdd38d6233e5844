// HomeScreenState: the selected pod's logs (container, instance, fetch, copy, save) and
// checkpoints.
#include "screens/home_screen_state.h"

#include "logs/log_controls.h"
#include "logs/log_filter.h"
#include "platform/clipboard.h"
#include "providers/app_provider.h"
#include "utils/exception.h"

#include <QDir>
#include <QFileInfo>

// --- log viewer ---

// While following, a refresh restarts the stream (its tail replaces the text).
void HomeScreenState::refreshLogs() {
    if (m_showingWorkload)
        loadWorkloadLogs();
    else if (m_following)
        startFollowing();
    else if (m_selectedPod)
        loadPodLogs(*m_selectedPod);
}

void HomeScreenState::chooseContainer(const QString &name) {
    if (!m_selectedPod || m_selectedPod->containers.size() < 2 || name == m_selectedContainer)
        return;
    const auto &containers = m_selectedPod->containers;
    if (std::none_of(containers.cbegin(), containers.cend(),
                     [&](const ContainerInfo &c) { return c.name == name; }))
        return;
    stopFollowing(false);
    m_selectedContainer = name;
    if (!canShowPreviousLogs())
        m_previousLogs = false;
    Q_EMIT changed();
    loadPodLogs(*m_selectedPod);
}

void HomeScreenState::togglePreviousLogs() {
    if (!m_selectedPod || (!m_previousLogs && !canShowPreviousLogs()))
        return;
    stopFollowing(false);
    m_previousLogs = !m_previousLogs;
    Q_EMIT changed();
    loadPodLogs(*m_selectedPod);
}

bool HomeScreenState::canShowPreviousLogs() const {
    if (!m_selectedPod)
        return false;
    if (m_selectedContainer.isEmpty()) // one container (or none listed): the pod's figure
        return m_selectedPod->restarts > 0;
    const auto &containers = m_selectedPod->containers;
    const auto it =
        std::find_if(containers.cbegin(), containers.cend(),
                     [&](const ContainerInfo &c) { return c.name == m_selectedContainer; });
    return it != containers.cend() && it->restarts > 0;
}

LogOptions HomeScreenState::logOptions() const {
    LogOptions options;
    if (!m_selectedContainer.isEmpty())
        options.container = m_selectedContainer;
    options.previous = m_previousLogs;
    options.limitBytes = m_logFetchBytes;
    return options;
}

// Every fetch takes a ticket; only the reply of the latest one is stored, so a slow reply for
// an earlier pod (or an earlier refresh) never overwrites what a later fetch brings.
QCoro::Task<> HomeScreenState::loadPodLogs(Pod pod) {
    const QPointer<HomeScreenState> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    leaveWorkload(); // the one pod's log replaces the merged view
    const quint64 ticket = ++m_logRequest;
    m_isLoadingLogs = true;
    m_checkpoints->select(-1);
    Q_EMIT changed();

    QString text;
    bool truncated = false;
    try {
        const CommandResult result = co_await provider->getPodLogs(pod.name, logOptions());
        text = result.success ? result.output : QStringLiteral("Error: ") + result.error;
        truncated = result.success && result.truncated;
    } catch (...) {
        text = QStringLiteral("Error loading logs: ") + currentExceptionText();
    }
    if (!screen || ticket != screen->m_logRequest)
        co_return;
    m_logs = text;
    ++m_logsRevision;
    m_isLoadingLogs = false;
    Q_EMIT changed();
    if (truncated)
        Q_EMIT snackBar(QStringLiteral("Log cut at %1: its newer lines were not fetched")
                            .arg(logview::byteSizeText(m_logFetchBytes)),
                        QStringLiteral("warning"));
}

// The unfiltered text of the tab on view: the chosen checkpoint's, else the current logs.
QString HomeScreenState::shownSource() const {
    if (const QString *checkpoint = m_checkpoints->selectedLogs())
        return *checkpoint;
    return m_logs.value_or(QString());
}

QString HomeScreenState::filteredLogs() const {
    return logview::filteredLogs(shownSource(), m_logView->selectedLogLevels(),
                                 m_logView->newestFirst(), m_prefixWidth);
}

void HomeScreenState::showLogs(const QString &text) {
    m_logs = text;
    ++m_logsRevision;
    m_isLoadingLogs = false;
    Q_EMIT changed();
}

// The current logs, whole and in fetch order, whichever tab is shown; without the control
// sequences that a terminal they are pasted into would act on.
bool HomeScreenState::copyLogs() {
    if (!m_logs || m_logs->isEmpty())
        return false;
    Clipboard::setText(logview::withoutControls(*m_logs));
    return true;
}

// --- saving ---

void HomeScreenState::saveLogs() {
    saveLogsFlow();
}

QString HomeScreenState::logsToSave(LogSaver::Form form) const {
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
    return logview::withoutControls(logview::filteredLogs(source, m_logView->selectedLogLevels(),
                                                          m_logView->newestFirst(), m_prefixWidth));
}

// The pod's (or workload's) name may be anything a listing held: only a safe part of it is used.
QString HomeScreenState::defaultLogFileName() const {
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    QString pod = m_selectedPod ? m_selectedPod->name : QStringLiteral("logs");
    if (m_showingWorkload)
        pod = m_workloadName.section(u' ', -1); // the workload's name, without its kind
    return LogSaver::safeFileNamePart(pod) + u'-' +
           now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".log");
}

// The text is taken when the dialog has been answered: what the screen shows at that moment.
QCoro::Task<> HomeScreenState::saveLogsFlow() {
    const QPointer<HomeScreenState> screen(this);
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
void HomeScreenState::setUpCheckpoints() {
    connect(m_checkpoints, &CheckpointList::lastRemoved, this, [this] {
        if (m_selectedPod && (!m_logs || m_logs->isEmpty()))
            refreshLogs();
    });
}

void HomeScreenState::createCheckpoint() {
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
    Q_EMIT changed();
}
