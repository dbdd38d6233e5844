// LogSession: following the log live, of the pod or of every merged pod of its
// workload. Each stream's output is cut into lines as it arrives and shown in batches (one
// state change each), appended to `logs` with the oldest lines dropped beyond the cap. The
// merged pods' lines are held a moment first and placed in time order (placeHeldLines).
#include "logs/log_session.h"

#include "logs/log_rows.h"
#include "providers/app_provider.h"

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

void LogSession::setUpFollowBatch() {
    // Arrivals are gathered for about a frame and a half, so a fast log costs one update per
    // batch rather than one per line.
    m_followBatch.setSingleShot(true);
    m_followBatch.setInterval(m_followBatchInterval);
    m_followClock.start();
    connect(&m_followBatch, &QTimer::timeout, this, [this] {
        if (applyArrivedLines(false))
            notify();
    });
}

void LogSession::setFollowBatchInterval(std::chrono::milliseconds interval) {
    m_followBatchInterval = interval;
    m_followBatch.setInterval(interval);
}

void LogSession::toggleFollow() {
    if (m_following) {
        stopFollowing(true);
        notify();
        return;
    }
    if (m_pod && m_provider)
        startFollowing();
}

QString LogSession::clusterKey() const {
    if (!m_provider || !m_provider->currentConfig())
        return {};
    return m_provider->currentConfig()->name + u'\n' + m_provider->currentConfig()->path;
}

// Starts (or restarts) the stream of the selected pod: the logs shown so far stay until the
// stream's first batch replaces them. In the merged view, one stream per merged pod goes on
// from the fetched logs instead: each starts where its pod's fetched lines ended.
void LogSession::startFollowing() {
    if (!m_providerConnection)
        m_providerConnection =
            connect(m_provider, &AppProvider::changed, this, &LogSession::checkFollowSource);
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
        notify();
        startWorkloadStreams(ticket);
        return;
    }
    ++m_logRequest; // a plain fetch under way no longer applies
    endFetch();
    m_followReplaces = true;
    m_streams.resize(1);
    m_streams.front().assembler = logview::LineAssembler(m_followLineBytes);
    notify();
    LogOptions options = logOptions();
    m_range.applyToFollow(options,
                          int(std::min<qsizetype>(m_followCap, std::numeric_limits<int>::max())));
    followFlow(*m_pod, std::move(options), ticket, 0);
}

void LogSession::startWorkloadStreams(quint64 ticket) {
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

void LogSession::stopFollowing(bool keepArrived) {
    ++m_followTicket; // whatever the ended streams still deliver is dropped
    for (FollowStream &stream : m_streams) {
        if (const std::optional<quint64> run = std::exchange(stream.runId, std::nullopt);
            run && m_provider)
            m_provider->stopCommand(*run);
    }
    m_followBatch.stop();
    if (keepArrived &&
        (!m_pendingLines.isEmpty() || !m_pendingMerged.isEmpty() || !m_pendingErrors.isEmpty()))
        applyArrivedLines();
    m_streams.clear();
    m_pendingLines.clear();
    m_pendingMerged.clear();
    m_pendingErrors.clear();
    m_followReplaces = false;
    m_following = false;
}

QCoro::Task<> LogSession::followFlow(Pod pod, LogOptions options, quint64 ticket,
                                     std::size_t index) {
    const QPointer<LogSession> screen(this);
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
        const qint64 now = m_followClock.elapsed();
        for (const QString &line : std::as_const(error))
            m_pendingErrors.append(
                {0, 0, now, logview::MergedLogLine{stream.pod, line, std::nullopt, true}});
    } else {
        m_pendingLines += last;
        m_pendingLines += error;
    }
    if (std::any_of(m_streams.cbegin(), m_streams.cend(),
                    [](const FollowStream &s) { return !s.ended; })) {
        if (!m_followBatch.isActive())
            m_followBatch.start(m_followBatchInterval);
        co_return;
    }
    m_followBatch.stop();
    applyArrivedLines();
    m_streams.clear();
    m_following = false;
    ++m_followTicket;
    notify();
}

void LogSession::followOutput(std::size_t index, const QByteArray &chunk) {
    FollowStream &stream = m_streams[index];
    const QStringList lines = stream.assembler.feed(chunk);
    if (!lines.isEmpty()) {
        if (m_showingWorkload)
            takeMergedLines(stream, lines);
        else
            m_pendingLines += lines;
        if (!m_followBatch.isActive())
            m_followBatch.start(m_followBatchInterval);
    }
    if (!stream.assembler.overflowed())
        return;
    // A line past the bound (or a stream that never ends its line): the streams end. The lines
    // before it are shown, unless the stream has not replaced the fetched text yet: that stays.
    const qsizetype bound = stream.assembler.maxLineBytes();
    stopFollowing(!m_followReplaces);
    notify();
    Q_EMIT snackBar(QStringLiteral("Following stopped: a line longer than %1 arrived")
                        .arg(logview::byteSizeText(bound)),
                    QStringLiteral("warning"));
}

// A merged pod's lines, each led by its kubelet time, held until placeHeldLines places them.
// The first ones, up to the time of the last fetched line, came again from the stream's start
// second and are dropped; a line without a time stays with the line before it (it takes that
// line's time and arrival number; before any, the newest shown time).
void LogSession::takeMergedLines(FollowStream &stream, const QStringList &lines) {
    const qint64 now = m_followClock.elapsed();
    for (const QString &line : lines) {
        const std::optional<logview::KubeletTime> time = logview::kubeletTimePrefix(line);
        if (stream.skipThroughNs) {
            if (!time || time->nanos <= *stream.skipThroughNs)
                continue;
            stream.skipThroughNs.reset();
        }
        if (!time) {
            const qint64 sortNs = stream.lastTimeNs.value_or(
                m_shownTimes.isEmpty() ? std::numeric_limits<qint64>::min() : m_shownTimes.last());
            m_pendingMerged.append({sortNs, stream.lastArrival, now,
                                    logview::MergedLogLine{stream.pod, line, std::nullopt}});
            continue;
        }
        stream.lastTimeNs = time->nanos;
        stream.lastArrival = ++m_arrivals;
        m_pendingMerged.append(
            {time->nanos, stream.lastArrival, now,
             logview::MergedLogLine{stream.pod, line.sliced(time->length), time->nanos}});
    }
}

void LogSession::setShownTimes(const QList<logview::MergedLogLine> &lines) {
    m_shownTimes.clear();
    m_shownTimes.reserve(lines.size());
    qint64 previous = std::numeric_limits<qint64>::min();
    for (const logview::MergedLogLine &line : lines) {
        previous = line.timeNs.value_or(previous);
        m_shownTimes.append(previous);
    }
}

// The merged view's order of followed lines. A line is held for m_mergedHold (1 s) after it
// arrived; the held lines of all pods are placed in time order, each pod's own order kept
// (lines of equal time in arrival order; a line without a time stays right after the line
// before it in its pod), and a stream's error lines after them. So streams that lag behind one
// another by up to the hold still show in order, through the usual append. A line that comes
// later still (its time before the newest line shown) is put in place: after the last shown
// line whose time is <= its own (m_shownTimes); that rebuilds the text once for its batch.
// A batch places every held line up to the last one that is due, in that order.
bool LogSession::placeHeldLines(bool all) {
    const qint64 now = m_followClock.elapsed();
    const qint64 hold = m_mergedHold.count();
    const auto due = [&](const HeldLine &line) { return all || now - line.arrivedMs >= hold; };

    // Each pod's held lines in its own order; then merged by (time, arrival). The pods are few
    // (the followed ones): each next line is picked among their heads.
    qsizetype pods = 0;
    for (const HeldLine &line : std::as_const(m_pendingMerged))
        pods = std::max(pods, line.line.pod + 1);
    QList<QList<qsizetype>> queues(pods);
    for (qsizetype i = 0; i < m_pendingMerged.size(); ++i)
        queues[m_pendingMerged[i].line.pod].append(i);
    QList<qsizetype> heads(pods, 0);
    QList<qsizetype> order;
    order.reserve(m_pendingMerged.size());
    for (qsizetype k = 0; k < m_pendingMerged.size(); ++k) {
        qsizetype best = -1;
        for (qsizetype p = 0; p < pods; ++p) {
            if (heads[p] >= queues[p].size())
                continue;
            const HeldLine &head = m_pendingMerged[queues[p][heads[p]]];
            if (best < 0)
                best = p;
            const HeldLine &top = m_pendingMerged[queues[best][heads[best]]];
            if (std::pair(head.sortNs, head.arrival) < std::pair(top.sortNs, top.arrival))
                best = p;
        }
        order.append(queues[best][heads[best]++]);
    }
    qsizetype take = 0;
    for (qsizetype k = 0; k < order.size(); ++k) {
        if (due(m_pendingMerged[order[k]]))
            take = k + 1;
    }

    QList<logview::MergedLogLine> placed;
    QList<qint64> sortTimes;
    QList<bool> released(m_pendingMerged.size(), false);
    for (qsizetype k = 0; k < take; ++k) {
        const HeldLine &line = m_pendingMerged[order[k]];
        released[order[k]] = true;
        placed.append(line.line);
        sortTimes.append(line.sortNs);
    }
    QList<HeldLine> heldErrors;
    for (HeldLine &line : m_pendingErrors) {
        if (due(line)) {
            placed.append(std::move(line.line));
            sortTimes.append(0);
        } else {
            heldErrors.append(std::move(line));
        }
    }
    m_pendingErrors = std::move(heldErrors);
    QList<HeldLine> held;
    for (qsizetype i = 0; i < m_pendingMerged.size(); ++i) {
        if (!released[i])
            held.append(std::move(m_pendingMerged[i]));
    }
    m_pendingMerged = std::move(held);

    // The rest waits for the first of it to be due, a batch interval at the least.
    if (!all && (!m_pendingMerged.isEmpty() || !m_pendingErrors.isEmpty())) {
        qint64 first = std::numeric_limits<qint64>::max();
        for (const QList<HeldLine> *list : {&m_pendingMerged, &m_pendingErrors}) {
            for (const HeldLine &line : *list)
                first = std::min(first, line.arrivedMs);
        }
        m_followBatch.start(
            std::max(m_followBatchInterval, std::chrono::milliseconds(first + hold - now)));
    }
    if (placed.isEmpty())
        return false;

    const QStringList texts = logview::mergedLogText(placed, m_workloadTags).split(u'\n');
    QList<logview::TimedLine> lines;
    lines.reserve(placed.size());
    for (qsizetype i = 0; i < placed.size(); ++i)
        lines.append({texts.value(i), sortTimes[i], placed[i].timeNs.has_value(), placed[i].error});
    if (!m_logs) {
        m_logs = QString();
        m_logLineCount = 0;
        m_shownTimes.clear();
    }
    std::optional<logview::FollowChange> change =
        logview::placeByTime(*m_logs, m_logLineCount, m_shownTimes, lines, m_followCap);
    if (change)
        m_lastAppend = LogsAppend{++m_logsRevision, std::move(*change)};
    else
        ++m_logsRevision; // a whole new text, not an append
    return true;
}

bool LogSession::applyArrivedLines(bool all) {
    if (!m_pendingMerged.isEmpty() || !m_pendingErrors.isEmpty())
        return placeHeldLines(all);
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

void LogSession::checkFollowSource() {
    if (!m_following || !m_provider)
        return;
    if (clusterKey() == m_followCluster && m_provider->currentNamespace() == m_followNamespace)
        return;
    stopFollowing(false);
    notify();
}
