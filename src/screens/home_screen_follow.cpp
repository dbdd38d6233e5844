// HomeScreenState: following the selected pod's log live. The stream's output is cut into
// lines as it arrives and shown in batches (one state change each), appended to `logs` with the
// oldest lines dropped beyond the cap.
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"

void HomeScreenState::setUpFollowBatch() {
    // Arrivals are gathered for about a frame and a half, so a fast log costs one update per
    // batch rather than one per line.
    m_followBatch.setSingleShot(true);
    m_followBatch.setInterval(std::chrono::milliseconds(50));
    connect(&m_followBatch, &QTimer::timeout, this, [this] {
        if (applyArrivedLines())
            Q_EMIT changed();
    });
}

void HomeScreenState::setFollowBatchInterval(std::chrono::milliseconds interval) {
    m_followBatch.setInterval(interval);
}

void HomeScreenState::toggleFollow() {
    if (m_following) {
        stopFollowing(true);
        Q_EMIT changed();
        return;
    }
    if (m_selectedPod && m_provider && !m_showingWorkload) // the merged logs are not followed
        startFollowing();
}

QString HomeScreenState::clusterKey() const {
    if (!m_provider || !m_provider->currentConfig())
        return {};
    return m_provider->currentConfig()->name + u'\n' + m_provider->currentConfig()->path;
}

// Starts (or restarts) the stream of the selected pod. The logs shown so far stay until the
// stream's first batch replaces them.
void HomeScreenState::startFollowing() {
    if (!m_providerConnection)
        m_providerConnection =
            connect(m_provider, &AppProvider::changed, this, &HomeScreenState::checkFollowSource);
    stopFollowing(false);
    m_following = true;
    m_previousLogs = false; // a crashed instance's log does not grow
    ++m_logRequest;         // a plain fetch under way no longer applies
    m_isLoadingLogs = false;
    m_checkpoints->select(-1);
    m_followReplaces = true;
    m_followCluster = clusterKey();
    m_followNamespace = m_provider->currentNamespace();
    Q_EMIT changed();
    followFlow(*m_selectedPod, logOptions(), ++m_followTicket);
}

void HomeScreenState::stopFollowing(bool keepArrived) {
    ++m_followTicket; // whatever the ended stream still delivers is dropped
    if (const std::optional<quint64> run = std::exchange(m_followRunId, std::nullopt);
        run && m_provider)
        m_provider->stopCommand(*run);
    m_followBatch.stop();
    if (keepArrived && !m_pendingLines.isEmpty())
        applyArrivedLines();
    m_pendingLines.clear();
    m_assembler.clear();
    m_followReplaces = false;
    m_following = false;
}

QCoro::Task<> HomeScreenState::followFlow(Pod pod, LogOptions options, quint64 ticket) {
    const QPointer<HomeScreenState> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    const auto current = [screen, ticket] { return screen && screen->m_followTicket == ticket; };
    // Named, not temporaries of the awaited call: GCC 12 mishandles temporaries that live
    // across a co_await. The provider's operation never throws.
    std::function<void(quint64)> started = [screen, current](quint64 runId) {
        if (current())
            screen->m_followRunId = runId;
    };
    std::function<void(QByteArray)> output = [screen, current](const QByteArray &chunk) {
        if (current())
            screen->followOutput(chunk);
    };
    const CommandResult result = co_await provider->followPodLogs(
        pod.name, std::move(options), std::move(started), std::move(output));
    if (!current())
        co_return;
    // The stream ended by itself: the pod stopped, or kubectl failed (its error becomes the
    // last line). Following is over.
    m_followRunId.reset();
    m_followBatch.stop();
    m_pendingLines += m_assembler.finish();
    if (!result.success) {
        QString error = result.error;
        while (error.endsWith(u'\n'))
            error.chop(1);
        m_pendingLines += (QStringLiteral("Error: ") + error).split(u'\n');
    }
    applyArrivedLines();
    m_following = false;
    ++m_followTicket;
    Q_EMIT changed();
}

void HomeScreenState::followOutput(const QByteArray &chunk) {
    m_pendingLines += m_assembler.feed(chunk);
    if (!m_pendingLines.isEmpty() && !m_followBatch.isActive())
        m_followBatch.start();
}

bool HomeScreenState::applyArrivedLines() {
    if (m_followReplaces) {
        m_followReplaces = false;
        m_logs = QString();
        m_logLineCount = 0;
        logview::appendCapped(*m_logs, m_logLineCount, std::exchange(m_pendingLines, {}),
                              m_followCap);
        ++m_logsRevision; // a whole new text, not an append
        return true;
    }
    if (m_pendingLines.isEmpty())
        return false;
    if (!m_logs) {
        m_logs = QString();
        m_logLineCount = 0;
    }
    logview::FollowChange change = logview::appendCapped(
        *m_logs, m_logLineCount, std::exchange(m_pendingLines, {}), m_followCap);
    m_lastAppend = LogsAppend{++m_logsRevision, std::move(change)};
    return true;
}

void HomeScreenState::checkFollowSource() {
    if (!m_following || !m_provider)
        return;
    if (clusterKey() == m_followCluster && m_provider->currentNamespace() == m_followNamespace)
        return;
    stopFollowing(false);
    Q_EMIT changed();
}
