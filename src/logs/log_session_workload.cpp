// LogSession: the merged logs of the pod's workload.
#include "logs/log_session.h"

#include "logs/log_merge.h"
#include "logs/log_rows.h"
#include "providers/app_provider.h"
#include "services/workload.h"

#include <QLocale>

namespace {

// One pod's log through the provider's kubectl, for as long as the provider lives.
QCoro::Task<CommandResult> fetchPodLog(QPointer<AppProvider> provider, Pod pod, LogOptions options,
                                       std::function<void(quint64)> started,
                                       KubectlService::LogProgress progress) {
    if (!provider)
        co_return CommandResult::failure(QStringLiteral("No cluster selected"));
    KubectlService &service = provider->kubectlService();
    const QString name = pod.name;
    const std::optional<QString> ns = pod.namespaceName;
    CommandResult result = co_await service.getLogs(name, ns, std::move(options),
                                                    std::move(started), std::move(progress));
    co_return result;
}

} // namespace

bool LogSession::updateWorkloadPodCount() {
    int count = 0;
    if (m_pod && m_provider && workloadOf(*m_pod))
        count = int(m_provider->workloadPodsOf(*m_pod).size());
    // A workload's only pod has nothing to be merged with: its own logs are the view.
    if (count < 2)
        count = 0;
    return std::exchange(m_workloadPodCount, count) != count;
}

QString LogSession::selectedWorkloadName() const {
    const std::optional<Workload> workload = m_pod ? workloadOf(*m_pod) : std::nullopt;
    return workload ? workload->kind + u' ' + workload->name : QString();
}

QStringList LogSession::workloadPodNames() const {
    QStringList names;
    if (!m_pod || !m_provider)
        return names;
    for (const Pod &pod : m_provider->workloadPodsOf(*m_pod))
        names.append(pod.name);
    return names;
}

// The fetcher is created by the first merged load, so a null one means nothing is being fetched.
bool LogSession::isFetchingWorkload() const {
    return m_workloadFetcher && m_workloadFetcher->isFetching();
}

void LogSession::showWorkloadLogs() {
    // A load without names keeps the last choice, so it has to be dropped here to get all the pods
    // back.
    m_workloadChoice.reset();
    loadWorkloadLogs(); // not awaited: the fetch reports through `changed`
}

void LogSession::showWorkloadLogsOf(const QStringList &podNames) {
    loadWorkloadLogs(podNames);
}

void LogSession::showPodLogs() {
    if (!m_showingWorkload || !m_pod)
        return;
    // Comes before loadPodLogs, so the merged streams and tags are gone when the single pod's
    // fetch starts.
    leaveWorkload();
    m_logs.reset();
    ++m_logsRevision;
    notify();
    loadPodLogs(*m_pod);
}

// Ends the merged view's state but leaves m_logs, m_isLoadingLogs and the notification to the
// caller. The fetch is cancelled even if the merged view is not showing.
void LogSession::leaveWorkload() {
    if (m_workloadFetcher)
        m_workloadFetcher->cancel();
    disconnect(m_workloadConnection);
    m_workloadChoice.reset();
    if (!m_showingWorkload)
        return;
    // Runs while the tags and pods are still there; false drops the lines still held instead of
    // placing them.
    stopFollowing(false); // the merged pods' streams
    m_showingWorkload = false;
    m_workloadName.clear();
    m_workloadTags.clear();
    m_workloadPods.clear();
    m_workloadLastTimes.clear();
    m_prefixWidth = 0;
    // The checkpoints hold tagged text, which belongs to the merged view alone.
    m_checkpoints->clear();
}

void LogSession::checkWorkloadSource() {
    if (!m_showingWorkload || !m_provider)
        return;
    if (clusterKey() == m_workloadCluster && m_provider->currentNamespace() == m_workloadNamespace)
        return;
    leaveWorkload();
    ++m_logRequest;
    endFetch();
    m_isLoadingLogs = false;
    notify();
}

QCoro::Task<> LogSession::loadWorkloadLogs(std::optional<QStringList> podNames) {
    const QPointer<LogSession> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider || !provider->currentConfig() || !m_pod)
        co_return;
    const std::optional<Workload> workload = workloadOf(*m_pod);
    QList<Pod> pods = provider->workloadPodsOf(*m_pod);
    if (podNames)
        m_workloadChoice = std::move(podNames);
    if (m_workloadChoice) {
        const QStringList &chosen = *m_workloadChoice;
        pods.removeIf([&](const Pod &pod) { return !chosen.contains(pod.name); });
    }
    if (!workload || pods.isEmpty())
        co_return;
    const bool follow = m_following; // a refresh while following goes on following
    stopFollowing(false);
    if (!m_showingWorkload) {
        m_checkpoints->clear(); // they hold the one pod's text
        m_workloadConnection =
            connect(provider, &AppProvider::changed, this, &LogSession::checkWorkloadSource);
    }
    if (pods.size() > WorkloadLogFetcher::kMaxPods) {
        Q_EMIT snackBar(QStringLiteral("Showing the logs of the first %1 of %2 pods")
                            .arg(WorkloadLogFetcher::kMaxPods)
                            .arg(pods.size()),
                        QStringLiteral("warning"));
        pods.resize(WorkloadLogFetcher::kMaxPods);
    }
    m_showingWorkload = true;
    m_workloadName = workload->kind + u' ' + workload->name;
    m_workloadTags.clear();
    for (const Pod &pod : pods)
        m_workloadTags.append(logview::podTag(pod.name));
    m_prefixWidth = logview::mergedPrefixWidth(m_workloadTags);
    m_workloadCluster = clusterKey();
    m_workloadNamespace = provider->currentNamespace();
    m_workloadPods = pods;
    m_workloadLastTimes.clear();
    m_logs.reset();
    ++m_logsRevision;
    const quint64 ticket = ++m_logRequest;
    endFetch();
    m_isLoadingLogs = true;
    m_mayHaveOlder = false;
    setFetchProgress(0, 0, true);
    m_checkpoints->select(-1);
    notify();

    if (!m_workloadFetcher) {
        m_workloadFetcher = std::make_unique<WorkloadLogFetcher>(WorkloadLogFetcher::Source{
            [provider](Pod pod, LogOptions options, std::function<void(quint64)> started,
                       KubectlService::LogProgress progress) {
                return fetchPodLog(provider, std::move(pod), std::move(options), std::move(started),
                                   std::move(progress));
            },
            [provider](quint64 runId) {
                if (provider)
                    provider->stopCommand(runId);
            }});
    }
    const QStringList tags = m_workloadTags;
    const LogRange range = m_range;
    // The bytes and lines read over all the merged pods.
    KubectlService::LogProgress progress = [screen, ticket](qint64 bytes, qint64 lines) {
        if (screen && ticket == screen->m_logRequest)
            screen->setFetchProgress(bytes, lines, false);
    };
    // The fetch's runs start before it is first awaited: Stop can end them from here on.
    QCoro::Task<std::optional<QList<PodLogFetch>>> fetching =
        m_workloadFetcher->fetch(pods, range, std::move(progress));
    Q_EMIT fetchProgressChanged();
    const std::optional<QList<PodLogFetch>> fetched = co_await std::move(fetching);
    // Nothing: cancelled or superseded, and whoever did that set the state.
    if (!screen || !fetched || ticket != screen->m_logRequest)
        co_return;
    const QList<logview::MergedLogLine> merged = logview::mergeLogsByTime(*fetched);
    m_workloadLastTimes = QList<std::optional<qint64>>(fetched->size());
    for (const logview::MergedLogLine &line : merged) {
        if (line.timeNs && line.pod >= 0 && line.pod < m_workloadLastTimes.size())
            m_workloadLastTimes[line.pod] = line.timeNs; // merged in time order: the last wins
    }
    m_logs = logview::mergedLogText(merged, tags);
    setShownTimes(merged);
    ++m_logsRevision;
    m_isLoadingLogs = false;
    setFetchProgress(0, 0, true);
    const bool stopped = std::any_of(fetched->cbegin(), fetched->cend(),
                                     [](const PodLogFetch &pod) { return pod.stopped; });
    // A pod whose lines filled the tail may have older ones; a stopped fetch has not even all
    // of its newest lines.
    m_mayHaveOlder = !stopped && range.kind == LogRange::Kind::Tail && range.older() &&
                     std::any_of(fetched->cbegin(), fetched->cend(), [&](const PodLogFetch &pod) {
                         return !pod.truncated && pod.lines.size() >= range.tailLines;
                     });
    notify();
    const auto cut = std::count_if(fetched->cbegin(), fetched->cend(),
                                   [](const PodLogFetch &pod) { return pod.truncated; });
    // Stopped by the user, who is told so even when pods that ended before were cut (with a
    // long range, most are).
    if (stopped)
        Q_EMIT snackBar(QStringLiteral("Loading stopped: %1 lines kept")
                            .arg(QLocale(QLocale::English).toString(merged.size())),
                        QStringLiteral("warning"));
    else if (cut > 0)
        Q_EMIT snackBar(
            QStringLiteral("Logs of %1 of the pods cut at %2 each: their newer lines were not "
                           "fetched")
                .arg(cut)
                .arg(logview::byteSizeText(
                    WorkloadLogFetcher::optionsFor(Pod(), fetched->size()).limitBytes)),
            QStringLiteral("warning"));
    // After Stop the following is not taken up again: a stopped pod's stream would start from
    // its last fetched line, which may be far back in its log.
    if (follow && !stopped)
        startFollowing();
}
