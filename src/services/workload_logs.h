#pragma once

#include "models/command_result.h"
#include "models/kubernetes_resource.h"
#include "services/kubectl_service.h"
#include "services/log_range.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The recent log of one pod of a workload: its lines, each still led by the kubelet's time
// ("2026-12-16T08:53:42.390608127Z <line>"), or why the fetch failed.
struct PodLogFetch {
    QString podName;
    QStringList lines;
    std::optional<QString> error;
    bool truncated = false; // the log was cut at its fetch's byte bound
    // The fetch was stopped before this pod's log was read to its end: its lines are the whole
    // ones that came before (none when its run had not started).
    bool stopped = false;

    friend bool operator==(const PodLogFetch &, const PodLogFetch &) = default;
};

// Splits kubectl's output into lines: the final line break ends the last line, a "\r" before a
// line break goes with it.
[[nodiscard]] QStringList splitLogLines(const QString &output);

// Fetches the recent logs of several pods at once: `kubectl logs --tail=1000 --timestamps POD`
// per pod, a few runs at a time. A newer fetch, cancel() or the fetcher's end stops the runs
// still under way and drops the older fetch's results; stop() ends them and keeps what came.
class WorkloadLogFetcher {
public:
    static constexpr qsizetype kMaxPods = 50;   // more than this and the caller picks which
    static constexpr qsizetype kMaxRunning = 4; // kubectl processes at once
    static constexpr int kTailLines = 1000;

    // How one pod's log is read, and how a run under way is ended. `started` gets the run's id
    // before kubectl starts; `progress` the bytes and lines the run has read so far, as they
    // arrive (KubectlService::getLogs). A stopped run comes back successful and `stopped`,
    // with the whole lines that came before.
    struct Source {
        std::function<QCoro::Task<CommandResult>(Pod pod, LogOptions options,
                                                 std::function<void(quint64 runId)> started,
                                                 KubectlService::LogProgress progress)>
            fetch;
        std::function<void(quint64 runId)> stop;
    };

    // Reads through the service, each pod in its own namespace, with its default container.
    explicit WorkloadLogFetcher(KubectlService &service);
    explicit WorkloadLogFetcher(Source source);
    ~WorkloadLogFetcher();
    WorkloadLogFetcher(const WorkloadLogFetcher &) = delete;
    WorkloadLogFetcher &operator=(const WorkloadLogFetcher &) = delete;

    // The logs of the first kMaxPods of `pods`, in the order of `pods`; nothing when the fetch
    // was cancelled or a newer one started before it ended. Never throws. The pods share one
    // fetch's byte bound (kLogFetchBytes), each keeping at least kMinPodFetchBytes. Each pod's
    // fetch reaches back as `range` says. `progress`, when given, gets the bytes and lines read
    // so far over all the pods, as output arrives (not after the fetch was cancelled).
    QCoro::Task<std::optional<QList<PodLogFetch>>> fetch(QList<Pod> pods, LogRange range = {},
                                                         KubectlService::LogProgress progress = {});
    // Ends the fetch under way, if any: its runs are stopped and it gives nothing.
    void cancel();
    // Ends the runs of the fetch under way, if any, and starts no more pods: the fetch gives
    // what came, each pod's whole lines so far, and the pods it did not read to their end (or
    // did not start) `stopped`.
    void stop();
    [[nodiscard]] bool isFetching() const;

    // The options of one pod's run: its default container (when it has several), timestamps,
    // the last kTailLines lines (or as far back as `range` says), and its share of the byte
    // bound among `podCount` pods.
    [[nodiscard]] static LogOptions optionsFor(const Pod &pod, qsizetype podCount = 1,
                                               const LogRange &range = {});
    static constexpr qint64 kMinPodFetchBytes = 1024 * 1024;

private:
    struct Request;
    static QCoro::Task<> runPods(std::shared_ptr<Request> request);

    Source m_source;
    std::shared_ptr<Request> m_current;
};
