#include "services/workload_logs.h"

#include "utils/exception.h"

#include <QSet>

#include <utility>
#include <vector>

// One fetch: its pods, what has come back, and the runs under way (to end them when the fetch
// is no longer wanted, or stopped). Shared by the fetcher and the coroutines, so either may go
// first.
struct WorkloadLogFetcher::Request {
    Source source;
    QList<Pod> pods;
    QList<PodLogFetch> results;
    qsizetype next = 0; // the next pod to start
    QSet<quint64> running;
    bool cancelled = false; // nothing is given
    bool stopping = false;  // what came is given; no more pods start
    LogRange range;
    // What each pod's run has read so far, and the sum over the pods, told to `progress`.
    struct Read {
        qint64 bytes = 0;
        qint64 lines = 0;
    };
    std::vector<Read> read;
    Read total;
    KubectlService::LogProgress progress;

    void endRuns() {
        // stop() may resume nothing synchronously, but copy anyway: a run that ends removes
        // itself from the set.
        const QSet<quint64> runs = running;
        for (const quint64 id : runs)
            source.stop(id);
    }
    void cancel() {
        if (cancelled)
            return;
        cancelled = true;
        endRuns();
    }
    void stop() {
        if (cancelled || stopping)
            return;
        stopping = true;
        endRuns();
    }
    // A pod's run has read `bytes` and `lines` so far.
    void tell(qsizetype pod, qint64 bytes, qint64 lines) {
        if (cancelled || !progress || pod < 0 || pod >= qsizetype(read.size()))
            return;
        Read &before = read[std::size_t(pod)];
        total.bytes += bytes - before.bytes;
        total.lines += lines - before.lines;
        before = Read{bytes, lines};
        progress(total.bytes, total.lines);
    }
};

QStringList splitLogLines(const QString &output) {
    QStringList lines = output.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

WorkloadLogFetcher::WorkloadLogFetcher(KubectlService &service)
    : WorkloadLogFetcher(
          Source{[&service](Pod pod, LogOptions options, std::function<void(quint64)> started,
                            KubectlService::LogProgress progress) {
                     return service.getLogs(pod.name, pod.namespaceName, std::move(options),
                                            std::move(started), std::move(progress));
                 },
                 [&service](quint64 runId) { service.stop(runId); }}) {}

WorkloadLogFetcher::WorkloadLogFetcher(Source source) : m_source(std::move(source)) {}

WorkloadLogFetcher::~WorkloadLogFetcher() {
    cancel();
}

void WorkloadLogFetcher::cancel() {
    if (const auto request = std::exchange(m_current, nullptr))
        request->cancel();
}

void WorkloadLogFetcher::stop() {
    if (m_current)
        m_current->stop();
}

bool WorkloadLogFetcher::isFetching() const {
    return m_current != nullptr;
}

LogOptions WorkloadLogFetcher::optionsFor(const Pod &pod, qsizetype podCount,
                                          const LogRange &range) {
    LogOptions options;
    if (pod.appContainerCount() > 1 && !pod.defaultContainer.isEmpty())
        options.container = pod.defaultContainer;
    options.timestamps = true;
    options.tailLines = kTailLines;
    range.applyTo(options);
    // Whole megabytes: the share is said to the user when a log is cut there.
    constexpr qint64 megabyte = 1024 * 1024;
    const qint64 share = kLogFetchBytes / std::max<qsizetype>(podCount, 1) / megabyte * megabyte;
    options.limitBytes = std::max(kMinPodFetchBytes, share);
    return options;
}

// One of the kMaxRunning lanes: takes the next pod not started yet until none is left.
QCoro::Task<> WorkloadLogFetcher::runPods(std::shared_ptr<Request> request) {
    while (!request->cancelled && !request->stopping && request->next < request->pods.size()) {
        const qsizetype index = request->next++;
        const Pod pod = request->pods.at(index);
        std::optional<quint64> runId;
        CommandResult result;
        try {
            const LogOptions options = optionsFor(pod, request->pods.size(), request->range);
            // Named, not temporaries of the co_await's expression: GCC 12 destroys those twice.
            std::function<void(quint64)> started = [&runId, &request](quint64 id) {
                runId = id;
                request->running.insert(id);
            };
            // The run may tell after the fetch has gone: it holds the request weakly.
            KubectlService::LogProgress progress = [weak = std::weak_ptr<Request>(request),
                                                    index](qint64 bytes, qint64 lines) {
                if (const std::shared_ptr<Request> alive = weak.lock())
                    alive->tell(index, bytes, lines);
            };
            result = co_await request->source.fetch(pod, options, std::move(started),
                                                    std::move(progress));
        } catch (...) {
            result = CommandResult::failure(currentExceptionText());
        }
        if (runId)
            request->running.remove(*runId);
        if (request->cancelled)
            co_return;
        PodLogFetch &filled = request->results[index];
        if (result.success) {
            filled.lines = splitLogLines(result.output);
            filled.truncated = result.truncated;
            filled.stopped = result.stopped;
        } else {
            const QString error = result.error.trimmed();
            filled.error =
                error.isEmpty()
                    ? QStringLiteral("kubectl logs ended with exit code %1").arg(result.exitCode)
                    : error;
        }
    }
}

QCoro::Task<std::optional<QList<PodLogFetch>>>
WorkloadLogFetcher::fetch(QList<Pod> pods, LogRange range, KubectlService::LogProgress progress) {
    cancel();
    auto request = std::make_shared<Request>();
    request->source = m_source;
    request->range = std::move(range);
    request->progress = std::move(progress);
    request->pods = pods.mid(0, kMaxPods);
    for (const Pod &pod : std::as_const(request->pods))
        request->results.append(PodLogFetch{pod.name, {}, std::nullopt});
    request->read.resize(std::size_t(request->pods.size()));
    m_current = request;

    // The lanes start at once and run side by side; awaiting them in turn waits for all.
    std::vector<QCoro::Task<>> lanes;
    const qsizetype laneCount = std::min(kMaxRunning, request->pods.size());
    for (qsizetype i = 0; i < laneCount; ++i)
        lanes.push_back(runPods(request));
    for (QCoro::Task<> &lane : lanes)
        co_await std::move(lane);

    // `this` may be gone by now; only a fetch that is still the current one touches it.
    if (request->cancelled)
        co_return std::nullopt;
    // Stopped: the pods not started yet were not read either.
    for (qsizetype i = request->next; i < request->results.size(); ++i)
        request->results[i].stopped = true;
    m_current.reset();
    co_return std::move(request->results);
}
