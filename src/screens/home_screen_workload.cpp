// HomeScreenState: the merged logs of the selected pod's workload.
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"
#include "screens/log_merge.h"
#include "screens/log_rows.h"
#include "services/workload.h"

namespace {

// One pod's log through the provider's kubectl, for as long as the provider lives.
QCoro::Task<CommandResult> fetchPodLog(QPointer<AppProvider> provider, Pod pod, LogOptions options,
                                       std::function<void(quint64)> started) {
    // The provider can be destroyed before this runs, which nulls the QPointer; the caller then
    // gets an ordinary failed result. All parameters are taken by value, so the coroutine's own
    // copies last through the wait below.
    if (!provider)
        co_return CommandResult::failure(QStringLiteral("No cluster selected"));
    KubectlService &service = provider->kubectlService();
    const QString name = pod.name;
    const std::optional<QString> ns = pod.namespaceName;
    CommandResult result =
        co_await service.getLogs(name, ns, std::move(options), std::move(started));
    co_return result;
}

} // namespace

// Gives 0 both when there is no workload and when it has a single pod: 1 listed pod yields 0, 3
// yield 3.
int HomeScreenState::workloadPodCount() const {
    if (!m_selectedPod || !m_provider || !workloadOf(*m_selectedPod))
        return 0;
    // A workload's only pod has nothing to be merged with: its own logs are the view.
    const auto count = int(workloadPods(m_provider->pods(), *m_selectedPod).size());
    return count > 1 ? count : 0;
}

// The fetcher is made by the first merged load, so it is null until then.
bool HomeScreenState::isFetchingWorkload() const {
    return m_workloadFetcher && m_workloadFetcher->isFetching();
}

void HomeScreenState::showWorkloadLogs() {
    loadWorkloadLogs(); // not awaited: the fetch reports through `changed`
}

void HomeScreenState::showPodLogs() {
    if (!m_showingWorkload || !m_selectedPod)
        return;
    // loadPodLogs() leaves the workload too, but it keeps the old text until its reply arrives.
    // Leaving and resetting here first keeps merged text from standing under the single pod's view
    // during the fetch.
    leaveWorkload();
    m_logs.reset();
    ++m_logsRevision;
    Q_EMIT changed();
    loadPodLogs(*m_selectedPod);
}

void HomeScreenState::leaveWorkload() {
    if (m_workloadFetcher)
        m_workloadFetcher->cancel();
    disconnect(m_workloadConnection);
    // loadPodLogs() comes through here on every fetch, also when no merged view is shown. Without
    // this return, each refresh of a single pod's log would wipe that pod's checkpoints.
    if (!m_showingWorkload)
        return;
    m_showingWorkload = false;
    m_workloadName.clear();
    m_workloadTags.clear();
    m_tagWidth = 0;
    // The checkpoints hold tagged text, which belongs to the merged view alone.
    m_checkpoints->clear();
}

void HomeScreenState::checkWorkloadSource() {
    if (!m_showingWorkload || !m_provider)
        return;
    if (clusterKey() == m_workloadCluster && m_provider->currentNamespace() == m_workloadNamespace)
        return;
    leaveWorkload();
    // Makes the ticket of a running load stale. That load then returns before it resets the
    // loading flag, so the flag has to be cleared here.
    ++m_logRequest;
    m_isLoadingLogs = false;
    Q_EMIT changed();
}

QCoro::Task<> HomeScreenState::loadWorkloadLogs() {
    const QPointer<HomeScreenState> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider || !provider->currentConfig() || !m_selectedPod)
        co_return;
    const std::optional<Workload> workload = workloadOf(*m_selectedPod);
    QList<Pod> pods = workloadPods(provider->pods(), *m_selectedPod);
    if (!workload || pods.isEmpty())
        co_return;
    stopFollowing(false);
    // Only on entering the merged view. A refresh within it keeps its tagged checkpoints and the
    // existing connection; connecting again would run the slot twice per change.
    if (!m_showingWorkload) {
        m_checkpoints->clear(); // they hold the one pod's text
        m_workloadConnection =
            connect(provider, &AppProvider::changed, this, &HomeScreenState::checkWorkloadSource);
    }
    // The message needs the full count, so it goes out before the list is cut.
    if (pods.size() > WorkloadLogFetcher::kMaxPods) {
        Q_EMIT snackBar(QStringLiteral("Showing the logs of the first %1 of %2 pods")
                            .arg(WorkloadLogFetcher::kMaxPods)
                            .arg(pods.size()),
                        QStringLiteral("warning"));
        pods.resize(WorkloadLogFetcher::kMaxPods);
    }
    m_showingWorkload = true;
    m_workloadName = workload->kind + u' ' + workload->name;
    // Built after the cut, so there is one tag per fetched pod, in the same order.
    m_workloadTags.clear();
    for (const Pod &pod : pods)
        m_workloadTags.append(logview::podTag(pod.name));
    m_tagWidth = logview::mergedPrefixWidth(m_workloadTags);
    // What checkWorkloadSource() compares with on later provider changes.
    m_workloadCluster = clusterKey();
    m_workloadNamespace = provider->currentNamespace();
    m_logs.reset();
    ++m_logsRevision;
    // The counter is shared with loadPodLogs(), so a later fetch of either kind outdates this one.
    const quint64 ticket = ++m_logRequest;
    m_isLoadingLogs = true;
    m_checkpoints->select(-1);
    Q_EMIT changed();

    if (!m_workloadFetcher) {
        m_workloadFetcher = std::make_unique<WorkloadLogFetcher>(WorkloadLogFetcher::Source{
            [provider](Pod pod, LogOptions options, std::function<void(quint64)> started) {
                return fetchPodLog(provider, std::move(pod), std::move(options),
                                   std::move(started));
            },
            [provider](quint64 runId) {
                if (provider)
                    provider->stopCommand(runId);
            }});
    }
    // A copy, since leaveWorkload() or a newer load can change the member during the wait.
    const QStringList tags = m_workloadTags;
    const std::optional<QList<PodLogFetch>> fetched = co_await m_workloadFetcher->fetch(pods);
    // Nothing: cancelled or superseded, and whoever did that set the state.
    if (!screen || !fetched || ticket != screen->m_logRequest)
        co_return;
    m_logs = logview::mergedLogText(logview::mergeLogsByTime(*fetched), tags);
    ++m_logsRevision;
    m_isLoadingLogs = false;
    Q_EMIT changed();
}
