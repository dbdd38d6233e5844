#pragma once

#include "logs/checkpoint_list.h"
#include "logs/log_follow.h"
#include "logs/log_grep_state.h"
#include "logs/log_merge.h"
#include "logs/log_saver.h"
#include "logs/log_view_settings.h"
#include "models/kubernetes_resource.h"
#include "services/kubectl_service.h"
#include "services/log_range.h"
#include "services/workload_logs.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppProvider;

// One pod's logs as the details panel shows them: their source (the pod, its container, the
// previous instance, or the merged pods of its workload), the fetch, the follow streams and the
// text they bring, with how it is shown (`logView`), the checkpoints and saving. The home screen
// hands it the selected pod; the log area, the timeline and the find bar read it.
// Each property has its own signal; `changed()` comes once after every state change besides,
// for the home screen, whose state includes the logs.
class LogSession : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("providers/app_provider.h")
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home screen state")
    Q_PROPERTY(QVariant pod READ podVariant NOTIFY podChanged)         // Pod or null
    Q_PROPERTY(QVariant podName READ podNameVariant NOTIFY podChanged) // text or null
    Q_PROPERTY(QVariant logs READ logsVariant NOTIFY logsChanged)      // text or null
    Q_PROPERTY(bool isLoadingLogs READ isLoadingLogs NOTIFY isLoadingLogsChanged)
    Q_PROPERTY(LogViewSettings *logView READ logView CONSTANT)
    Q_PROPERTY(CheckpointList *checkpoints READ checkpoints CONSTANT)
    // The container whose logs show: "" for a pod with one container (kubectl needs no name).
    Q_PROPERTY(QString selectedContainer READ selectedContainer NOTIFY selectedContainerChanged)
    // Logs of the previous (crashed) instance instead of the current one.
    Q_PROPERTY(bool previousLogs READ previousLogs NOTIFY previousLogsChanged)
    // The chosen container has restarted, so a previous instance may have logs.
    Q_PROPERTY(bool canShowPreviousLogs READ canShowPreviousLogs NOTIFY canShowPreviousLogsChanged)
    // The pod's log is streamed live (kubectl logs -f) into `logs`.
    Q_PROPERTY(bool isFollowing READ isFollowing NOTIFY isFollowingChanged)
    // The pods of the pod's workload (0: it belongs to none, or is its only pod), for "Logs of
    // all N pods"; while the merged logs of those pods show, the workload's kind and name.
    Q_PROPERTY(int workloadPodCount READ workloadPodCount NOTIFY workloadPodCountChanged)
    Q_PROPERTY(bool showingWorkload READ showingWorkload NOTIFY showingWorkloadChanged)
    Q_PROPERTY(QString workloadName READ workloadName NOTIFY workloadNameChanged)
    // At most this many pods are merged; a bigger workload's pods are picked first.
    Q_PROPERTY(int workloadPodLimit READ workloadPodLimit CONSTANT)
    // The save-logs dialog seam (LogSaveDialog answers it; tests script it).
    Q_PROPERTY(LogSaver *logSaver READ logSaver CONSTANT)
    // The pattern row over the lines the level filter keeps.
    Q_PROPERTY(LogGrep *grep READ grep CONSTANT)
    // How far back the fetch reaches (LogRange): the menu's key of it and the header's label.
    Q_PROPERTY(QString rangeKey READ rangeKey NOTIFY rangeChanged)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY rangeChanged)
    // The fetched lines filled the range's count: the log may hold older ones.
    Q_PROPERTY(bool canLoadOlder READ canLoadOlder NOTIFY canLoadOlderChanged)
    // While a fetch runs (the pod's, or the merged pods' together): "Loading… 3.2 MB, 41,200
    // lines" (empty before anything came), and whether Stop can end it. Told by
    // fetchProgressChanged alone (not by changed()): it moves many times a second on a long
    // fetch.
    Q_PROPERTY(QString fetchProgress READ fetchProgress NOTIFY fetchProgressChanged)
    Q_PROPERTY(bool canStopFetch READ canStopFetch NOTIFY fetchProgressChanged)

public:
    explicit LogSession(QObject *parent = nullptr);
    ~LogSession() override;

    [[nodiscard]] AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);
    // Seam for tests: the local clock (checkpoint names, saved files' names).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    [[nodiscard]] LogViewSettings *logView() const { return m_logView; }
    [[nodiscard]] CheckpointList *checkpoints() const { return m_checkpoints; }
    [[nodiscard]] LogSaver *logSaver() const { return m_logSaver; }
    [[nodiscard]] LogGrep *grep() const { return m_grep; }

    // --- the source ---
    // A pod chosen: its logs go, its checkpoints too; its default container and current
    // instance are chosen and its logs fetched. None: nothing shows and nothing is under way.
    void setPod(const std::optional<Pod> &pod);
    // The pod's newer record from a listing (phase, restarts, containers; none: it is no longer
    // listed and keeps its last record), its workload counted again; its logs stay. True (and
    // notified) when anything changed.
    bool updatePodRecord(const std::optional<Pod> &record);
    [[nodiscard]] const std::optional<Pod> &pod() const { return m_pod; }
    [[nodiscard]] QVariant podVariant() const;
    [[nodiscard]] QVariant podNameVariant() const;
    Q_INVOKABLE void chooseContainer(const QString &name); // then fetches its logs
    Q_INVOKABLE void togglePreviousLogs();                 // then fetches again
    [[nodiscard]] const QString &selectedContainer() const { return m_selectedContainer; }
    [[nodiscard]] bool previousLogs() const { return m_previousLogs; }
    [[nodiscard]] bool canShowPreviousLogs() const;

    // --- fetching ---
    Q_INVOKABLE void refreshLogs(); // the source again (a follow restarts)
    QCoro::Task<> loadPodLogs(Pod pod);
    // Seam for tests: the bytes a log fetch keeps (kLogFetchBytes; a cut log is said).
    void setLogFetchBytes(qint64 bytes) { m_logFetchBytes = bytes; }
    [[nodiscard]] const std::optional<QString> &logs() const { return m_logs; }
    [[nodiscard]] bool isLoadingLogs() const { return m_isLoadingLogs; }
    [[nodiscard]] QVariant logsVariant() const;
    // Seam for benchmarks: shows `text` as the current logs, as if a fetch had brought it.
    void showLogs(const QString &text);

    // --- the range ---
    // A menu choice by key (LogRange::ofKey); the logs are fetched again (a follow restarts
    // from the range). A new pod starts at the default range.
    Q_INVOKABLE void chooseRange(const QString &key);
    // "Since…": why the text is no start time (LogRange::startProblem), or "" once it is
    // chosen and the logs are fetched from it.
    Q_INVOKABLE QString chooseStartTime(const QString &text);
    [[nodiscard]] Q_INVOKABLE QString startTimeProblem(const QString &text) const;
    // The start the dialog proposes: an hour ago, local time, "yyyy-MM-dd HH:mm".
    [[nodiscard]] Q_INVOKABLE QString suggestedStartTime() const;
    // Fetches further back (LogRange::older) when canLoadOlder.
    Q_INVOKABLE void loadOlderLines();
    // Ends the fetch under way (in the merged view, every merged pod's run, and the pods not
    // started yet are not read); the whole lines that came are shown (merged).
    Q_INVOKABLE void stopFetch();
    [[nodiscard]] const LogRange &range() const { return m_range; }
    [[nodiscard]] QString rangeKey() const { return m_range.key(); }
    [[nodiscard]] QString rangeLabel() const { return m_range.label(); }
    [[nodiscard]] bool canLoadOlder() const { return m_mayHaveOlder && !m_following; }
    [[nodiscard]] QString fetchProgress() const;
    [[nodiscard]] bool canStopFetch() const;
    [[nodiscard]] qint64 fetchedBytes() const { return m_fetchedBytes; }
    [[nodiscard]] qint64 fetchedLines() const { return m_fetchedLines; }
    // Seam for tests: how often the progress is told at most.
    void setFetchProgressInterval(std::chrono::milliseconds interval) {
        m_progressInterval = interval;
    }

    // --- following the log live ---
    // On: streams the pod's log (the tail replaces `logs`, then lines are appended, the newest
    // kFollowLineCap kept); in the merged view, every merged pod's log, each from its last
    // fetched line, the lines of all pods in time order (held a moment, so streams that lag fit
    // in; a line later still is put in place). Off, or another pod, container, instance,
    // namespace or cluster: the streams' kubectl runs are ended. Refresh while following
    // restarts the streams (in the merged view, after fetching again).
    Q_INVOKABLE void toggleFollow();
    [[nodiscard]] bool isFollowing() const { return m_following; }
    // Seams for tests and the benchmark: the line cap, the longest line a stream may bring (in
    // bytes; a longer one ends the following with a notice) and how long arrivals are gathered
    // before they are shown (one state change per batch).
    void setFollowLineCap(qsizetype cap) { m_followCap = cap; }
    void setFollowLineBytes(qsizetype bytes) { m_followLineBytes = bytes; }
    // Each followed pod of the merged view is a kubectl process of its own (some 50 MB each),
    // so at most this many are followed at once: the first ones, and a snack bar says so.
    static constexpr qsizetype kMaxFollowedPods = 10;
    void setFollowedPodLimit(qsizetype limit) { m_followedPodLimit = limit; } // seam for tests
    void setFollowBatchInterval(std::chrono::milliseconds interval);
    // Seam for tests: how long the merged view holds a followed line after it arrived before
    // it is placed (kMergedHoldWindow), so that streams that lag behind one another still show
    // in time order.
    void setMergedHoldWindow(std::chrono::milliseconds window) { m_mergedHold = window; }
    static constexpr std::chrono::milliseconds kMergedHoldWindow{1000};
    // Every change of `logs` gets a new revision. When the latest one only appended lines to
    // the followed text (and dropped the oldest), lastAppend() tells which, so the log area
    // can edit its ends instead of rebuilding the whole text.
    struct LogsAppend {
        quint64 revision = 0; // the revision it produced
        logview::FollowChange change;
    };
    [[nodiscard]] quint64 logsRevision() const { return m_logsRevision; }
    [[nodiscard]] const LogsAppend &lastAppend() const { return m_lastAppend; }
    // The tab on view (checkpoint or current logs) without its escape sequences, filtered and
    // ordered as the view says.
    [[nodiscard]] QString filteredLogs() const;
    // The unfiltered text of the tab on view, as fetched (escape sequences and all).
    [[nodiscard]] QString shownSource() const;

    // --- the logs of the pod's workload, merged by time ---
    // Fetches the recent logs of the workload's pods (the first WorkloadLogFetcher::kMaxPods;
    // a snack bar says when there are more) and shows them merged, each line led by its pod's
    // tag field. Another pod, namespace or cluster, a container or instance choice, or
    // showPodLogs() goes back to the one pod and ends the fetch's kubectl runs. Followed, each
    // merged pod gets a stream of its own that goes on from its last fetched line.
    Q_INVOKABLE void showWorkloadLogs();
    // The same for the chosen pods of the workload only (names; the first workloadPodLimit
    // of those still in the workload, in the workload's order).
    Q_INVOKABLE void showWorkloadLogsOf(const QStringList &podNames);
    // The names of the pod's workload's pods, in the list's order.
    [[nodiscard]] Q_INVOKABLE QStringList workloadPodNames() const;
    // The pod's workload as "Kind name" ("Deployment web"); empty when it has none.
    [[nodiscard]] Q_INVOKABLE QString selectedWorkloadName() const;
    [[nodiscard]] static int workloadPodLimit() { return WorkloadLogFetcher::kMaxPods; }
    Q_INVOKABLE void showPodLogs(); // back to the pod's own log
    // `podNames`: the chosen pods; none: the whole workload (the choice made before, when the
    // merged view shows already).
    QCoro::Task<> loadWorkloadLogs(std::optional<QStringList> podNames = std::nullopt);
    [[nodiscard]] int workloadPodCount() const { return m_workloadPodCount; }
    [[nodiscard]] bool showingWorkload() const { return m_showingWorkload; }
    [[nodiscard]] QString workloadName() const { return m_workloadName; }
    // The tags of the merged pods in pod order, and the width of the tag and time fields that
    // lead each merged line (0 outside the merged view).
    [[nodiscard]] const QStringList &workloadTags() const { return m_workloadTags; }
    [[nodiscard]] qsizetype prefixWidth() const { return m_prefixWidth; }
    [[nodiscard]] bool isFetchingWorkload() const;

    // --- copy, save, checkpoints ---
    // True when something was copied (show the label). While the pattern row acts, what it shows
    // (as logsToSave(Shown)); else the current logs, whole.
    Q_INVOKABLE bool copyLogs();
    // Asks where (and as shown, whole or raw), then writes; snack bars say where or why not.
    Q_INVOKABLE void saveLogs();
    QCoro::Task<> saveLogsFlow();
    // The shown source (checkpoint or current logs): as shown (filtered, ordered, and the
    // pattern row's lines without its separators when it acts) or whole and
    // in fetch order, both without control sequences; or raw, as fetched. Empty when that
    // source is absent or empty.
    [[nodiscard]] QString logsToSave(LogSaver::Form form) const;
    [[nodiscard]] QString grepShown() const; // filteredLogs() through the pattern row
    // "<pod>-<yyyyMMdd-HHmmss>.log" at the injected clock's time, of a safe part of the name.
    [[nodiscard]] Q_INVOKABLE QString defaultLogFileName() const;
    // Freezes the current logs as a new checkpoint (selection and removal: `checkpoints`).
    Q_INVOKABLE void createCheckpoint();

Q_SIGNALS:
    void podChanged();
    void logsChanged();
    void isLoadingLogsChanged();
    void selectedContainerChanged();
    void previousLogsChanged();
    void canShowPreviousLogsChanged();
    void isFollowingChanged();
    void workloadPodCountChanged();
    void showingWorkloadChanged();
    void workloadNameChanged();
    void rangeChanged();
    void canLoadOlderChanged();
    void fetchProgressChanged();
    // Once after every state change, after the signals of the properties it changed.
    void changed();
    // kind: "success" (green), "warning" (amber) or "error" (red); shown for 4 seconds.
    void snackBar(const QString &text, const QString &kind);

private:
    // Emits the signals of the properties that changed since the last call, then changed().
    void notify();
    struct Notified {
        quint64 logsRevision = 0;
        bool isLoadingLogs = false;
        QString selectedContainer;
        bool previousLogs = false;
        bool canShowPreviousLogs = false;
        bool following = false;
        int workloadPodCount = 0;
        bool showingWorkload = false;
        QString workloadName;
        quint64 podRevision = 0;
        LogRange range;
        bool canLoadOlder = false;
    } m_notified;

    QPointer<AppProvider> m_provider;
    std::optional<Pod> m_pod;
    quint64 m_podRevision = 0;     // every change of m_pod bumps it: notify() needs no copy of it
    std::optional<QString> m_logs; // every change bumps m_logsRevision
    quint64 m_logsRevision = 0;
    bool m_isLoadingLogs = false;
    LogViewSettings *m_logView = new LogViewSettings(this);
    CheckpointList *m_checkpoints = new CheckpointList(this);
    LogSaver *m_logSaver = new LogSaver(this);
    LogGrep *m_grep = new LogGrep(this);
    quint64 m_logRequest = 0; // the latest log fetch wins
    QString m_selectedContainer;
    bool m_previousLogs = false;
    qint64 m_logFetchBytes = kLogFetchBytes;
    LogRange m_range;
    bool m_mayHaveOlder = false;
    // The pod's fetch under way: its run (for Stop); and what the fetch (the pod's, or the merged
    // pods' together) has read so far.
    std::optional<quint64> m_fetchRun;
    qint64 m_fetchedBytes = 0;
    qint64 m_fetchedLines = 0;
    QElapsedTimer m_progressClock;
    std::chrono::milliseconds m_progressInterval{100};
    void setFetchProgress(qint64 bytes, qint64 lines, bool force);
    void endFetch(); // a fetch that no longer applies ends its kubectl

    // Following: the streams' ticket (a stream whose ticket is no longer the latest is
    // ignored), one stream per followed pod (one for the pod; one per merged pod of a
    // workload), the cluster and namespace they read, and the lines waiting for the batch.
    struct FollowStream {
        qsizetype pod = 0; // index into the merged pods (0 for the one pod)
        std::optional<quint64> runId;
        logview::LineAssembler assembler;
        std::optional<qint64> lastTimeNs; // merged: the newest kubelet time shown of this pod
        quint64 lastArrival = 0;          // merged: the arrival number of its latest timed line
        // Merged: the stream starts at the second of the last fetched line, so its lines up to
        // that line's time were shown already and are skipped.
        std::optional<qint64> skipThroughNs;
        bool ended = false;
    };
    bool m_following = false;
    quint64 m_followTicket = 0;
    std::vector<FollowStream> m_streams;
    QString m_followCluster;
    std::optional<QString> m_followNamespace;
    QStringList m_pendingLines;
    // Merged view: the lines held before they are placed (in arrival order), each with the
    // time it sorts by and its arrival number (a line without a time of its own takes both of
    // the line before it in its pod), and when it arrived (m_followClock); a stream's error
    // lines apart, they go after the others.
    struct HeldLine {
        qint64 sortNs = 0;
        quint64 arrival = 0;
        qint64 arrivedMs = 0;
        logview::MergedLogLine line;
    };
    QList<HeldLine> m_pendingMerged;
    QList<HeldLine> m_pendingErrors;
    quint64 m_arrivals = 0;
    QElapsedTimer m_followClock;
    std::chrono::milliseconds m_mergedHold = kMergedHoldWindow;
    std::chrono::milliseconds m_followBatchInterval{50};
    // Merged view: the kubelet time of every line of m_logs, in step with its lines (a line
    // without one has that of the line before it), to place a line that arrives late.
    QList<qint64> m_shownTimes;
    bool m_followReplaces = false; // the first batch replaces the logs shown before
    qsizetype m_logLineCount = 0;  // lines of the followed text in m_logs
    qsizetype m_followCap = logview::kFollowLineCap;
    qsizetype m_followLineBytes = logview::kMaxFollowedLineBytes;
    qsizetype m_followedPodLimit = kMaxFollowedPods;
    QTimer m_followBatch;
    LogsAppend m_lastAppend;
    QMetaObject::Connection m_providerConnection;

    // The merged view of a workload.
    bool m_showingWorkload = false;
    QString m_workloadName;
    QStringList m_workloadTags;
    qsizetype m_prefixWidth = 0;
    QString m_workloadCluster;
    std::optional<QString> m_workloadNamespace;
    std::unique_ptr<WorkloadLogFetcher> m_workloadFetcher;
    QMetaObject::Connection m_workloadConnection;
    QList<Pod> m_workloadPods; // the merged pods, by the index their lines carry
    // The newest kubelet time fetched of each merged pod: where its followed stream starts.
    QList<std::optional<qint64>> m_workloadLastTimes;
    std::optional<QStringList> m_workloadChoice; // the pods picked for the merged view
    // Counted when the pod or the pod list changes, not on every read: the count's binding is
    // read on every state change, follow batches included.
    int m_workloadPodCount = 0;
    bool updateWorkloadPodCount(); // true when it changed
    // Ends the merged view's fetch and goes back to the one pod's source (the caller shows
    // that pod's logs and notifies).
    void leaveWorkload();
    void checkWorkloadSource(); // the cluster or namespace changed under the merged view

    void setUpFollowBatch();
    void setUpCheckpoints();
    void startFollowing();
    // Ends the stream's kubectl; `keepArrived` shows the lines that came before the end.
    void stopFollowing(bool keepArrived);
    QCoro::Task<> followFlow(Pod pod, LogOptions options, quint64 ticket, std::size_t stream);
    void followOutput(std::size_t stream, const QByteArray &chunk);
    void takeMergedLines(FollowStream &stream, const QStringList &lines);
    void startWorkloadStreams(quint64 ticket);
    bool applyArrivedLines(bool all = true); // true when `logs` changed (the caller notifies)
    // The merged view's held lines that are due (all of them: every one), placed; true when
    // `logs` changed.
    bool placeHeldLines(bool all);
    void setShownTimes(const QList<logview::MergedLogLine> &lines);
    void checkFollowSource(); // the cluster or namespace changed: the stream no longer applies
    [[nodiscard]] QString clusterKey() const;

    // The pod's log stream as chosen in the header: its container and instance.
    [[nodiscard]] LogOptions logOptions() const;
    std::function<QDateTime()> m_now;
};
