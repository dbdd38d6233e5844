// HomeScreenState: following the log live, of the selected pod or of every merged pod of its
// workload. Each stream's output is cut into lines as it arrives and shown in batches (one
// state change each), appended to `logs` with the oldest lines dropped beyond the cap.
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"
#include "screens/log_rows.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

// A merged pod's stream, through the provider's kubectl in the pod's own namespace (as its
// fetch was), for as long as the provider lives.
QCoro::Task<CommandResult> followPodLog(QPointer<AppProvider> provider, Pod pod, LogOptions options,
                                        std::function<void(quint64)> started,
                                        std::function<void(QByteArray)> output) {
    if (!provider)
        co_return CommandResult::failure(QStringLiteral("No cluster selected"));
    KubectlService &service = provider->kubectlService();
    const QString name = pod.name;
    const std::optional<QString> ns = pod.namespaceName;
    CommandResult result = co_await service.followLogs(name, ns, std::move(options),
                                                       std::move(started), std::move(output));
    co_return result;
}

} // namespace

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
    if (m_selectedPod && m_provider)
        startFollowing();
}

QString HomeScreenState::clusterKey() const {
    if (!m_provider || !m_provider->currentConfig())
        return {};
    return m_provider->currentConfig()->name + u'\n' + m_provider->currentConfig()->path;
}

// Starts (or restarts) the stream of the selected pod: the logs shown so far stay until the
// stream's first batch replaces them. In the merged view, one stream per merged pod goes on
// from the fetched logs instead: each starts where its pod's fetched lines ended.
void HomeScreenState::startFollowing() {
    if (!m_providerConnection)
        m_providerConnection =
            connect(m_provider, &AppProvider::changed, this, &HomeScreenState::checkFollowSource);
    stopFollowing(false);
    if (m_showingWorkload && isFetchingWorkload())
        return; // the merged tail is not there yet to go on from
    m_following = true;
    m_previousLogs = false; // a crashed instance's log does not grow
    m_isLoadingLogs = false;
    m_checkpoints->select(-1);
    m_followCluster = clusterKey();
    m_followNamespace = m_provider->currentNamespace();
    const quint64 ticket = ++m_followTicket;
    if (m_showingWorkload) {
        // The merged text is ended by "\n" as the followed text is, so appends keep whole lines.
        if (m_logs && !m_logs->isEmpty() && !m_logs->endsWith(u'\n'))
            *m_logs += u'\n';
        m_logLineCount = m_logs ? m_logs->count(u'\n') : 0;
        ++m_logsRevision;
        Q_EMIT changed();
        startWorkloadStreams(ticket);
        return;
    }
    ++m_logRequest; // a plain fetch under way no longer applies
    m_followReplaces = true;
    m_streams.resize(1);
    m_streams.front().assembler = logview::LineAssembler(m_followLineBytes);
    Q_EMIT changed();
    followFlow(*m_selectedPod, logOptions(), ticket, 0);
}

void HomeScreenState::startWorkloadStreams(quint64 ticket) {
    const qsizetype followed = std::min(m_workloadPods.size(), m_followedPodLimit);
    if (followed < m_workloadPods.size())
        Q_EMIT snackBar(QStringLiteral("Following the first %1 of %2 pods; the others keep their "
                                       "fetched lines")
                            .arg(followed)
                            .arg(m_workloadPods.size()),
                        QStringLiteral("warning"));
    m_streams.resize(std::size_t(followed));
    for (qsizetype pod = 0; pod < followed; ++pod) {
        FollowStream &stream = m_streams[std::size_t(pod)];
        stream.pod = pod;
        stream.assembler = logview::LineAssembler(m_followLineBytes);
        stream.lastTimeNs = m_workloadLastTimes.value(pod);
        stream.skipThroughNs = stream.lastTimeNs;
        LogOptions options;
        options.timestamps = true;
        if (stream.lastTimeNs) {
            // From the second of the newest fetched line on: the lines of that second that were
            // shown already come again and are dropped by their time.
            options.sinceTime =
                QDateTime::fromMSecsSinceEpoch(*stream.lastTimeNs / 1'000'000, Qt::UTC)
                    .toString(Qt::ISODate);
            options.tailLines = -1;
        } else {
            options.tailLines = 0; // nothing fetched: only what comes from now on
        }
        followFlow(m_workloadPods[pod], std::move(options), ticket, std::size_t(pod));
    }
}

void HomeScreenState::stopFollowing(bool keepArrived) {
    ++m_followTicket; // whatever the ended streams still deliver is dropped
    for (FollowStream &stream : m_streams) {
        if (const std::optional<quint64> run = std::exchange(stream.runId, std::nullopt);
            run && m_provider)
            m_provider->stopCommand(*run);
    }
    m_followBatch.stop();
    if (keepArrived && (!m_pendingLines.isEmpty() || !m_pendingMerged.isEmpty()))
        applyArrivedLines();
    m_streams.clear();
    m_pendingLines.clear();
    m_pendingMerged.clear();
    m_followReplaces = false;
    m_following = false;
}

QCoro::Task<> HomeScreenState::followFlow(Pod pod, LogOptions options, quint64 ticket,
                                          std::size_t index) {
    const QPointer<HomeScreenState> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    const bool merged = m_showingWorkload;
    const auto current = [screen, ticket] { return screen && screen->m_followTicket == ticket; };
    // Named, not temporaries of the awaited call: GCC 12 mishandles temporaries that live
    // across a co_await. The provider's operations never throw.
    std::function<void(quint64)> started = [screen, current, index](quint64 runId) {
        if (current())
            screen->m_streams[index].runId = runId;
    };
    std::function<void(QByteArray)> output = [screen, current, index](const QByteArray &chunk) {
        if (current())
            screen->followOutput(index, chunk);
    };
    // Awaited in statements of their own: GCC 12 frees the result of a co_await inside a
    // conditional expression too early.
    CommandResult result;
    if (merged)
        result = co_await followPodLog(provider, std::move(pod), std::move(options),
                                       std::move(started), std::move(output));
    else
        result = co_await provider->followPodLogs(pod.name, std::move(options), std::move(started),
                                                  std::move(output));
    if (!current())
        co_return;
    // The stream ended by itself: the pod stopped, or kubectl failed (its error becomes the
    // stream's last line). Following is over when every stream is.
    FollowStream &stream = m_streams[index];
    stream.runId.reset();
    stream.ended = true;
    QStringList last = stream.assembler.finish();
    QStringList error;
    if (!result.success) {
        QString text = result.error;
        while (text.endsWith(u'\n'))
            text.chop(1);
        error = (QStringLiteral("Error: ") + text).split(u'\n');
    }
    if (merged) {
        takeMergedLines(stream, last);
        for (const QString &line : std::as_const(error))
            m_pendingMerged.append({std::numeric_limits<qint64>::max(),
                                    logview::MergedLogLine{stream.pod, line, std::nullopt, true}});
    } else {
        m_pendingLines += last;
        m_pendingLines += error;
    }
    if (std::any_of(m_streams.cbegin(), m_streams.cend(),
                    [](const FollowStream &s) { return !s.ended; })) {
        if (!m_followBatch.isActive())
            m_followBatch.start();
        co_return;
    }
    m_followBatch.stop();
    applyArrivedLines();
    m_streams.clear();
    m_following = false;
    ++m_followTicket;
    Q_EMIT changed();
}

void HomeScreenState::followOutput(std::size_t index, const QByteArray &chunk) {
    FollowStream &stream = m_streams[index];
    const QStringList lines = stream.assembler.feed(chunk);
    if (!lines.isEmpty()) {
        if (m_showingWorkload)
            takeMergedLines(stream, lines);
        else
            m_pendingLines += lines;
        if (!m_followBatch.isActive())
            m_followBatch.start();
    }
    if (!stream.assembler.overflowed())
        return;
    // A line past the bound (or a stream that never ends its line): the streams end. The lines
    // before it are shown, unless the stream has not replaced the fetched text yet: that stays.
    const qsizetype bound = stream.assembler.maxLineBytes();
    stopFollowing(!m_followReplaces);
    Q_EMIT changed();
    Q_EMIT snackBar(QStringLiteral("Following stopped: a line longer than %1 arrived")
                        .arg(logview::byteSizeText(bound)),
                    QStringLiteral("warning"));
}

// A merged pod's lines, each led by its kubelet time. The first ones, up to the time of the last
// fetched line, came again from the stream's start second and are dropped; a line without a
// time stays with the line before it.
void HomeScreenState::takeMergedLines(FollowStream &stream, const QStringList &lines) {
    for (const QString &line : lines) {
        const std::optional<logview::KubeletTime> time = logview::kubeletTimePrefix(line);
        if (stream.skipThroughNs) {
            if (!time || time->nanos <= *stream.skipThroughNs)
                continue;
            stream.skipThroughNs.reset();
        }
        if (!time) {
            m_pendingMerged.append({stream.lastTimeNs.value_or(0),
                                    logview::MergedLogLine{stream.pod, line, std::nullopt}});
            continue;
        }
        stream.lastTimeNs = time->nanos;
        m_pendingMerged.append(
            {time->nanos,
             logview::MergedLogLine{stream.pod, line.sliced(time->length), time->nanos}});
    }
}

bool HomeScreenState::applyArrivedLines() {
    if (!m_pendingMerged.isEmpty()) {
        // The batch's lines of all pods in time order (each pod's own order kept), then with
        // their tag and time fields as the fetched lines have them.
        std::stable_sort(m_pendingMerged.begin(), m_pendingMerged.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<logview::MergedLogLine> lines;
        lines.reserve(m_pendingMerged.size());
        for (auto &[order, line] : std::exchange(m_pendingMerged, {}))
            lines.append(std::move(line));
        m_pendingLines += logview::mergedLogText(lines, m_workloadTags).split(u'\n');
    }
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
