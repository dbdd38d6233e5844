#pragma once

#include "models/command_result.h"
#include "models/kubernetes_resource.h"
#include "models/pod_event.h"
#include "models/pod_metrics.h"
#include "services/kubectl_listing.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

// The bytes a log fetch keeps at most: a log of megabyte lines (the kubelet rotates at 10 MB)
// stays whole; a longer one would cost the GUI thread more than it shows.
inline constexpr qint64 kLogFetchBytes = 16 * 1024 * 1024;

// Which log stream of a pod to read. A pod with one container needs no name; with several,
// the container is named (older kubectl refuses to pick one itself).
struct LogOptions {
    std::optional<QString> container; // adds "-c NAME"
    bool previous = false;            // adds "--previous": the crashed instance's log
    bool timestamps = false;          // adds "--timestamps": each line led by the kubelet's time
    // adds "--tail=N" in place of the usual last 1000 lines (-1: the whole log)
    std::optional<int> tailLines;
    // adds "--since=D" (a kubectl duration: "5m", "1h"): only lines of that last stretch of time
    std::optional<QString> since;
    // adds "--since-time=T" (RFC 3339, whole seconds): only lines written from then on
    std::optional<QString> sinceTime;
    // A fetch (not a follow) keeps at most this many bytes of the log ("--limit-bytes"); the
    // result says when it was cut there.
    qint64 limitBytes = kLogFetchBytes;

    friend bool operator==(const LogOptions &, const LogOptions &) = default;
};

// The only place that starts kubectl. Every operation builds its argument list and hands it to
// run() (or executeCommand, its form that gives a CommandResult), whose commandLine() puts the
// common options (--kubeconfig, and -n unless the call names a namespace) in front. Names that came
// from the cluster are checked against Kubernetes' name rules first (a run with a bad one fails
// with "Not run: …" and starts nothing), and stand after the options, behind "--" where kubectl
// reads what follows as names.
class KubectlService {
public:
    using Clock = std::function<QDateTime()>;

    // A run that the loading view offers to stop: a listing, a custom command or a create that
    // has run longer than the threshold.
    struct SlowRun {
        quint64 id = 0;
        QString commandLine; // for display: the words joined, empty or spaced ones quoted

        friend bool operator==(const SlowRun &, const SlowRun &) = default;
    };

    static constexpr std::chrono::milliseconds kDefaultSlowRunThreshold{2000};
    // The events of a pod that are kept: a listing of more gives its newest ones.
    static constexpr qsizetype kMaxEvents = 1000;
    // How long a child may take to end after SIGTERM before it is killed.
    static constexpr std::chrono::milliseconds kStopGrace{1000};
    static inline const QString kStoppedByUser = QStringLiteral("Stopped by the user");

    KubectlService();
    // Ends every child still running (see shutdown()).
    ~KubectlService();
    KubectlService(const KubectlService &) = delete;
    KubectlService &operator=(const KubectlService &) = delete;

    // Every kubectl child is registered here until it has ended. Stopping a run ends its
    // child (terminate, then kill after kStopGrace); the run then comes back as the failure form.
    [[nodiscard]] QList<SlowRun> slowRuns() const; // oldest first
    void setSlowRunThreshold(std::chrono::milliseconds threshold) { m_slowThreshold = threshold; }
    // Called whenever slowRuns() changed: a run became slow, or a slow run ended.
    void setSlowRunsChanged(std::function<void()> callback) {
        m_slowRunsChanged = std::move(callback);
    }
    // The run ends as the failure form with kStoppedByUser.
    void stop(quint64 runId);
    // Ends the listings, watches and port forwards under way: they belong to a cluster that is
    // no longer selected.
    void stopListings();
    // Ends every run and waits for the children; runs asked for afterwards fail at once.
    // Waiting coroutines are resumed before this returns.
    void shutdown();
    [[nodiscard]] bool isShutDown() const { return m_shutDown; }
    // The time records are aged against.
    [[nodiscard]] QDateTime now() const { return m_now(); }

    // Where there is no /dev/stdin, the registry secret reaches kubectl through a private
    // temporary file instead. Tests force that form.
    void setSecretThroughFile(bool throughFile) { m_secretThroughFile = throughFile; }
    // The ".dockerconfigjson" content, byte for byte as kubectl's docker-registry form builds it.
    [[nodiscard]] static QByteArray dockerConfigJson(const QString &server, const QString &username,
                                                     const QString &password, const QString &email);

    // The common options. Only the application state writes them; empty text is a namespace
    // value of its own (it reaches kubectl as "-n" followed by an empty argument).
    [[nodiscard]] const std::optional<QString> &kubeconfigPath() const { return m_kubeconfigPath; }
    void setKubeconfigPath(std::optional<QString> path) {
        m_kubeconfigPath = std::move(path);
        m_contextNamespace.reset();
    }
    [[nodiscard]] const std::optional<QString> &namespaceName() const { return m_namespace; }
    void setNamespaceName(std::optional<QString> ns) { m_namespace = std::move(ns); }

    // The clock that pod ages are measured against (tests fix it).
    void setClock(Clock clock) { m_now = std::move(clock); }

    // Listings, read straight from the API server a page at a time
    // (`get --raw /api/v1/namespaces/NS/pods?limit=500`, then `?limit=5000&continue=TOKEN` until
    // the list says it is complete), each page parsed on a worker. Every page is a kubectl run of
    // its own (about 0.15 s however small), so the pages after the first are larger. A namespace
    // that is not given (or empty) is the one kubectl would pick, contextNamespace(). A continue
    // token that has expired (410) starts the listing again from the first page, once. `wanted`,
    // when given, is asked before each further page: false ends the listing early (its result is
    // then not meant to be used). Throw Exception("Failed to get …: {error}" / "Failed to parse …:
    // {cause}").
    using StillWanted = std::function<bool()>;
    QCoro::Task<QList<Pod>> getPodsList(std::optional<QString> ns, StillWanted wanted = {});
    QCoro::Task<QList<Namespace>> getNamespacesList(StillWanted wanted = {});
    // A listing with what a watch needs to go on from it: the collection it read and the list's
    // version. With a `sink`, every page goes to it as it arrives (in order; `restart` says the
    // listing began again from the first page, so what came before is void) and `items` stays
    // empty; without one, `items` holds the whole list.
    template <typename T> struct Listing {
        QList<T> items;
        QString collection;
        QString resourceVersion;
    };
    template <typename T>
    using PageSink = std::function<void(QList<T> items, const ListMeta &meta, bool restart)>;
    QCoro::Task<Listing<Pod>> listPods(std::optional<QString> ns, StillWanted wanted = {},
                                       PageSink<Pod> sink = {});
    QCoro::Task<Listing<Namespace>> listNamespaces(StillWanted wanted = {},
                                                   PageSink<Namespace> sink = {});
    static constexpr int kFirstPageSize = 500;
    static constexpr int kListPageSize = 5000;
    static constexpr int kMaxListPages = 2000; // ten million items
    // The namespace kubectl itself lists where a command names none: the current context's
    // (`config view --minify`), else "default", also when kubectl fails. Read once per
    // kubeconfig. Never throws.
    QCoro::Task<QString> contextNamespace();
    // The path of one page of a listing at `collection` ("/api/v1/namespaces/dev/pods"): the
    // page size and, after the first page, the server's token, percent-encoded.
    [[nodiscard]] static QString pagePath(const QString &collection, const QString &token);

    // Watches a collection from `resourceVersion` (`get --raw
    // COLLECTION?watch=1&resourceVersion=RV&allowWatchBookmarks=true&timeoutSeconds=N`): `output`
    // gets the stream (one JSON event a line) as it arrives. `started` gets the run's id. Ends
    // when the server ends the watch (after about kWatchSeconds), when kubectl fails, or when the
    // run is ended (stop(), a cluster change: stopListings(), quit). Never throws.
    QCoro::Task<CommandResult> watch(QString collection, QString resourceVersion,
                                     std::function<void(quint64 runId)> started,
                                     std::function<void(QByteArray chunk)> output);
    static constexpr int kWatchSeconds = 300;
    [[nodiscard]] static QString watchPath(const QString &collection,
                                           const QString &resourceVersion, int timeoutSeconds);
    // kubectl's failure says the list or watch version is too old (410 Expired or Gone).
    [[nodiscard]] static bool isExpired(const QString &error);
    // kubectl's failure says the user may not do it (403 Forbidden).
    [[nodiscard]] static bool isForbidden(const QString &error);

    // Cluster operations: never throw; a failure comes back inside the CommandResult.
    QCoro::Task<CommandResult> deletePod(QString podName, QString ns);
    // `started`, when given, gets the run's id (for stop()) before kubectl starts. At most
    // options.limitBytes bytes of the log are kept (`truncated` when there were more).
    // `progress`, when given, gets the bytes and lines read so far as output arrives. A run
    // stopped by the user (stop()) comes back successful and `stopped`, with the whole lines
    // that arrived before it.
    using LogProgress = std::function<void(qint64 bytes, qint64 lines)>;
    QCoro::Task<CommandResult> getLogs(QString podName, std::optional<QString> ns,
                                       LogOptions options = {},
                                       std::function<void(quint64 runId)> started = {},
                                       LogProgress progress = {});
    // A pod's newest kMaxEvents events, newest first, and how many there are:
    // `get events --field-selector involvedObject.name=POD`, read on a worker.
    // Throws Exception("Failed to get events: {error}" / "Failed to parse events: {cause}").
    QCoro::Task<PodEvents> getPodEvents(QString podName, std::optional<QString> ns);
    // The usage of the pods of one namespace (given, or contextNamespace()) from the metrics API:
    // `get --raw /apis/metrics.k8s.io/v1beta1/namespaces/NS/pods`, read on a worker. The run ends
    // with a cluster change (stopListings()) and at quit; `started` gets its id, for stop().
    // Never throws: how it ended is in the result.
    QCoro::Task<PodMetricsResult> getPodMetrics(std::optional<QString> ns,
                                                std::function<void(quint64 runId)> started = {});
    [[nodiscard]] static QString metricsPath(const QString &ns);
    static constexpr qsizetype kMaxMetricsPods = 1'000'000;
    static constexpr qsizetype kMaxMetricsContainers = 100; // of one pod
    static constexpr qint64 kMaxMetricsBytes = 512 * 1024 * 1024;
    // kubectl's failure says the cluster serves no such API (404 NotFound).
    [[nodiscard]] static bool isAbsentApi(const QString &error);
    // A pod's manifest as YAML (`get pod -n NS -o yaml -- POD`) or its description (`describe
    // pod -n NS -- POD`), read-only; at most kMaxManifestBytes are kept (`truncated` past them).
    enum class PodTextKind { Yaml, Describe };
    static constexpr qint64 kMaxManifestBytes = 8 * 1024 * 1024;
    QCoro::Task<CommandResult> getPodText(QString podName, std::optional<QString> ns,
                                          PodTextKind kind);
    [[nodiscard]] static QStringList
    podTextArguments(const QString &podName, const std::optional<QString> &ns, PodTextKind kind);
    // A pod's workload (workload_ops/kubectl_workload_ops.cpp): kind "Deployment", "StatefulSet"
    // or "DaemonSet" (a DaemonSet has no scale). The options first, then "--" and KIND/NAME; a
    // kind or name that may not be used comes back as the "Not run: …" text instead.
    enum class WorkloadOp { Restart, Scale, RolloutStatus };
    [[nodiscard]] static std::variant<QStringList, QString>
    workloadArguments(WorkloadOp op, const QString &kind, const QString &name, const QString &ns,
                      int replicas = 0);
    QCoro::Task<CommandResult> restartWorkload(QString kind, QString name, QString ns);
    QCoro::Task<CommandResult> scaleWorkload(QString kind, QString name, QString ns, int replicas);
    // `rollout status -w` streamed like a followed log (`output` gets kubectl's text as it
    // comes); a watch, so it also ends on a change of cluster. Never throws.
    QCoro::Task<CommandResult> followRolloutStatus(QString kind, QString name, QString ns,
                                                   std::function<void(quint64 runId)> started,
                                                   std::function<void(QByteArray chunk)> output);
    QCoro::Task<CommandResult> executeCustomCommand(QString command);
    QCoro::Task<CommandResult> createDockerRegistrySecret(QString name, QString server,
                                                          QString username, QString password,
                                                          QString email, std::optional<QString> ns);
    QCoro::Task<CommandResult> createNamespace(QString name);

    // Follows a pod's log (`logs POD -f --tail=1000`, with the container, tail, timestamps and
    // start time of `options`; never the previous instance). `started` gets the run's id, for
    // stop(), before any output; `output` gets standard output as it arrives. Ends when kubectl
    // ends or is ended: the result carries no output, and an ended run comes back as the failure
    // form. The run sits in the registry like any other, so shutdown() ends it at quit. Never
    // throws.
    QCoro::Task<CommandResult> followLogs(QString podName, std::optional<QString> ns,
                                          LogOptions options,
                                          std::function<void(quint64 runId)> started,
                                          std::function<void(QByteArray chunk)> output);

    // Forwards a local port to a pod's port until it is ended:
    // `port-forward pod/POD -n NS LOCAL:REMOTE --address 127.0.0.1` (without a local port
    // ":REMOTE", any free one, which kubectl then reports). `started` gets the run's id, for
    // stop(), before kubectl starts; `output` and `errorOutput` get standard output and standard
    // error as they arrive (kubectl's "Forwarding from 127.0.0.1:PORT -> REMOTE" and its
    // failures), until the run is ended. Ends when kubectl ends (a failure to listen, a pod that
    // is gone, a lost connection), or when the run is ended (stop(), a cluster change:
    // stopListings(), quit). The result carries neither output. Names and ports are checked
    // first ("Not run: …"). Never throws.
    QCoro::Task<CommandResult> portForward(QString podName, std::optional<QString> ns,
                                           std::optional<int> localPort, int remotePort,
                                           std::function<void(quint64 runId)> started,
                                           std::function<void(QByteArray chunk)> output,
                                           std::function<void(QByteArray chunk)> errorOutput);
    // Its arguments (before the common options); the names and ports are not checked here.
    [[nodiscard]] static QStringList portForwardArguments(const QString &podName,
                                                          const std::optional<QString> &ns,
                                                          std::optional<int> localPort,
                                                          int remotePort);
    // Why a number is not a TCP port ("the local port 0 is not a port from 1 to 65535"), or
    // nothing. `what` names it: "local", "remote".
    [[nodiscard]] static std::optional<QString> portProblem(const QString &what, int port);

    // The one builder of `logs` arguments, for a fetch and for a follow: namespace, container,
    // the tail (the fetch's usual one as "--tail 1000"; none for a fetch that reaches back by
    // time), the byte bound and previous instance (fetch only), timestamps and start time,
    // then "--" and the pod.
    enum class LogsMode { Fetch, Follow };
    [[nodiscard]] static QStringList logsArguments(const QString &podName,
                                                   const std::optional<QString> &ns,
                                                   const LogOptions &options, LogsMode mode);

    // The words a custom command is split into ("kubectl " stripped, split at spaces only).
    [[nodiscard]] static QStringList customCommandArguments(const QString &command);

    // Turning kubectl's JSON into records, on the raw bytes. Throw Exception with the cause
    // (the caller wraps it). Public so the benchmark measures exactly what the listing runs.
    // A QByteArray with spare capacity (SIMDJSON_PADDING bytes) is parsed in place, others copied.
    [[nodiscard]] static QList<Pod> parsePods(QByteArrayView json, const QDateTime &now);
    [[nodiscard]] static QList<Pod> parsePods(const QByteArray &json, const QDateTime &now);
    [[nodiscard]] static QList<Namespace> parseNamespaces(QByteArrayView json);
    [[nodiscard]] static QList<Namespace> parseNamespaces(const QByteArray &json);
    // The newest `limit` events, newest first, and the count of all. Lenient: entries or fields
    // of an unexpected type are skipped; only a document that is not a JSON object (or whose
    // "items" is not a list) fails. Texts are cut at a few thousand characters.
    // A PodMetricsList: pods by namespace and name. Lenient inside an item (a pod or container
    // with a bad name is left out, a figure that is not a quantity is absent); only a document
    // that is not a JSON object with a list "items" fails.
    [[nodiscard]] static PodUsageMap parsePodMetrics(const QByteArray &json);
    [[nodiscard]] static PodEvents parsePodEvents(const QByteArray &json, const QDateTime &now,
                                                  qsizetype limit = kMaxEvents);

    // Age text of a creation time relative to `now`: "{n}d", "{n}h", "{n}m" or "{n}s"
    // (truncating, negative seconds for times in the future), "Unknown" when absent/unparsable.
    [[nodiscard]] static QString ageAt(const std::optional<QString> &creationTimestamp,
                                       const QDateTime &now);
    // The same of a creation time already read (milliseconds since the epoch).
    [[nodiscard]] static QString ageOf(std::optional<qint64> createdMSecs, const QDateTime &now);

private:
    struct RawRun;
    struct Run;
    class RunEnd;
    // Listings, watches, polls (metrics) and forwards are stopped on a cluster change; listings
    // and commands are offered in the loading view; others (logs, pod deletion) only end with
    // the service.
    enum class RunKind { Listing, Watch, Poll, Forward, Command, Background };

    // Runs kubectl with the common options and the given arguments; never throws. `input`, when
    // not null, is written to the child's standard input (otherwise it is closed at once).
    // `started`, when given, gets the run's id before the child starts.
    QCoro::Task<CommandResult> executeCommand(QStringList arguments, RunKind kind,
                                              QByteArray input = {},
                                              std::function<void(quint64)> started = {});
    // `sink`, when given, takes standard output as it arrives (while the run has not been
    // ended) instead of the run collecting it; `errorSink` the same for standard error. Collected
    // output past `outputLimit` bytes (when not negative) ends the child; the run keeps the first
    // `outputLimit` bytes and says so. `collected`, when given, sees each piece of collected
    // output as it is kept. A collecting run that the service ended still hands back what it
    // had collected (`out`, beside the failure).
    QCoro::Task<RawRun> run(QStringList arguments, RunKind kind, QByteArray input = {},
                            std::function<void(quint64)> started = {},
                            std::function<void(QByteArray)> sink = {}, qint64 outputLimit = -1,
                            std::function<void(QByteArray)> errorSink = {},
                            std::function<void(QByteArrayView)> collected = {});
    void endRun(Run &run, const QString &message);
    // Every page of the listing of Ts (pods or namespaces) at `collection`, pods aged at `now`;
    // `what` names the records in the failure texts ("pods"). Pages go to `sink` when given.
    template <typename T>
    QCoro::Task<Listing<T>> listPages(QString collection, QString what, StillWanted wanted,
                                      QDateTime now, PageSink<T> sink);
    void finishParses();
    void runBecameSlow(quint64 runId);
    [[nodiscard]] QStringList commandLine(const QStringList &arguments) const;

    std::optional<QString> m_kubeconfigPath;
    std::optional<QString> m_namespace;
    std::optional<QString> m_contextNamespace; // of m_kubeconfigPath, once read
    Clock m_now;
    std::map<quint64, std::shared_ptr<Run>> m_runs; // by id, in start order
    quint64 m_nextRunId = 1;
    std::chrono::milliseconds m_slowThreshold = kDefaultSlowRunThreshold;
    std::function<void()> m_slowRunsChanged;
    bool m_shutDown = false;
    // Listing parses under way on a worker. Their coroutines resume through the event loop, so
    // shutdown() waits for them and delivers their results while the owner is still alive.
    QList<QFuture<void>> m_parses;
    template <typename T> QFuture<T> tracked(QFuture<T> parse) {
        m_parses.removeIf([](const QFuture<void> &f) { return f.isFinished(); });
        m_parses.append(QFuture<void>(parse));
        return parse;
    }
    bool m_secretThroughFile = false;
};
