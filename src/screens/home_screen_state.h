#pragma once

#include "models/command_result.h"
#include "models/kube_config.h"
#include "models/kubernetes_resource.h"
#include "screens/log_follow.h"
#include "screens/log_saver.h"
#include "services/kubectl_service.h"
#include "services/workload_logs.h"

#include <QCoroTask>
#include <QDateTime>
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

class AppProvider;

// The home screen's state record and its flows. The QML of the home screen is a thin view over
// it: it reads the properties, calls the invokables and shows what the signals announce.
// Every property shares the NOTIFY signal `changed()` (one state change = one emission).
class HomeScreenState : public QObject {
    Q_OBJECT
    // The moc needs the full type of the AppProvider property.
    Q_MOC_INCLUDE("providers/app_provider.h")
    QML_ELEMENT
    Q_PROPERTY(AppProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QVariant selectedPod READ selectedPodVariant NOTIFY changed)         // Pod or null
    Q_PROPERTY(QVariant selectedPodName READ selectedPodNameVariant NOTIFY changed) // text or null
    Q_PROPERTY(QVariant logs READ logsVariant NOTIFY changed)                       // text or null
    Q_PROPERTY(bool isLoadingLogs READ isLoadingLogs NOTIFY changed)
    Q_PROPERTY(QStringList selectedLogLevels READ selectedLogLevels NOTIFY changed)
    Q_PROPERTY(double logFontSize READ logFontSize NOTIFY changed)
    Q_PROPERTY(bool newestFirst READ newestFirst NOTIFY changed)
    Q_PROPERTY(
        QVariantList checkpoints READ checkpointsVariant NOTIFY changed) // {name, logs, timestamp}
    Q_PROPERTY(int selectedCheckpointIndex READ selectedCheckpointIndex NOTIFY changed)
    // The container whose logs show: "" for a pod with one container (kubectl needs no name).
    Q_PROPERTY(QString selectedContainer READ selectedContainer NOTIFY changed)
    // Logs of the previous (crashed) instance instead of the current one.
    Q_PROPERTY(bool previousLogs READ previousLogs NOTIFY changed)
    // The chosen container has restarted, so a previous instance may have logs.
    Q_PROPERTY(bool canShowPreviousLogs READ canShowPreviousLogs NOTIFY changed)
    // The pod's log is streamed live (kubectl logs -f) into `logs`.
    Q_PROPERTY(bool isFollowing READ isFollowing NOTIFY changed)
    // The five level chips in order, each {key, label, color}.
    Q_PROPERTY(QVariantList logLevelChips READ logLevelChips CONSTANT)
    // JSON and logfmt lines shown as fields (time, level, message, other keys) instead of raw.
    Q_PROPERTY(bool fieldsView READ fieldsView NOTIFY changed)
    // The pods of the selected pod's workload (0: it belongs to none, or is its only pod), for
    // "Logs of all N pods"; while the merged logs of those pods show, the workload's kind and name.
    Q_PROPERTY(int workloadPodCount READ workloadPodCount NOTIFY changed)
    Q_PROPERTY(bool showingWorkload READ showingWorkload NOTIFY changed)
    Q_PROPERTY(QString workloadName READ workloadName NOTIFY changed)
    // The save-logs dialog seam (LogSaveDialog answers it; tests script it).
    Q_PROPERTY(LogSaver *logSaver READ logSaver CONSTANT)

public:
    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    [[nodiscard]] AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);

    // Seams for tests: the local clock (checkpoint names) and the random source (delete codes,
    // called with the inclusive bounds 0 and 8999).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setRandom(std::function<int(int lo, int hi)> random) { m_random = std::move(random); }

    // --- lists (namespace and pod panes) ---
    Q_INVOKABLE void refresh();                            // both loads, not awaited
    Q_INVOKABLE void retry();                              // clearError, then namespaces
    Q_INVOKABLE void chooseNamespace(const QString &name); // "default" means no namespace
    Q_INVOKABLE void selectPod(int row);                   // row of provider->pods()
    void selectPod(const Pod &pod);

    // --- details panel and log viewer ---
    Q_INVOKABLE void decreaseFontSize();
    Q_INVOKABLE void increaseFontSize();
    Q_INVOKABLE void toggleNewestFirst();
    Q_INVOKABLE void toggleLogLevel(const QString &key);
    Q_INVOKABLE void refreshLogs();                        // loadPodLogs(selectedPod)
    Q_INVOKABLE void chooseContainer(const QString &name); // then fetches its logs
    Q_INVOKABLE void togglePreviousLogs();                 // then fetches again
    Q_INVOKABLE bool copyLogs(); // true when something was copied (show the label)
    QCoro::Task<> loadPodLogs(Pod pod);
    // --- following the log live ---
    // On: streams the selected pod's log (the tail replaces `logs`, then lines are appended,
    // the newest kFollowLineCap kept). Off, or another pod, container, instance, namespace or
    // cluster: the stream's kubectl is ended. Refresh while following restarts the stream.
    Q_INVOKABLE void toggleFollow();
    [[nodiscard]] bool isFollowing() const { return m_following; }
    // Seams for tests and the benchmark: the line cap and how long arrivals are gathered
    // before they are shown (one state change per batch).
    void setFollowLineCap(qsizetype cap) { m_followCap = cap; }
    void setFollowBatchInterval(std::chrono::milliseconds interval);
    // Every change of `logs` gets a new revision. When the latest one only appended lines to
    // the followed text (and dropped the oldest), lastAppend() tells which, so the log area
    // can edit its ends instead of rebuilding the whole text.
    struct LogsAppend {
        quint64 revision = 0; // the revision it produced
        logview::FollowChange change;
    };
    [[nodiscard]] quint64 logsRevision() const { return m_logsRevision; }
    [[nodiscard]] const LogsAppend &lastAppend() const { return m_lastAppend; }
    [[nodiscard]] QString filteredLogs() const;
    // Seam for benchmarks: shows `text` as the current logs, as if a fetch had brought it.
    void showLogs(const QString &text);
    [[nodiscard]] static QVariantList logLevelChips();
    // --- fields view ---
    Q_INVOKABLE void toggleFieldsView();
    [[nodiscard]] bool fieldsView() const { return m_fieldsView; }
    // --- the logs of the selected pod's workload, merged by time ---
    // Fetches the recent logs of the workload's pods (the first WorkloadLogFetcher::kMaxPods;
    // a snack bar says when there are more) and shows them merged, each line led by its pod's
    // tag field. Another pod, namespace or cluster, a container or instance choice, or
    // showPodLogs() goes back to the one pod and ends the fetch's kubectl runs. Following is
    // not offered on the merged logs.
    Q_INVOKABLE void showWorkloadLogs();
    Q_INVOKABLE void showPodLogs(); // back to the selected pod's own log
    QCoro::Task<> loadWorkloadLogs();
    [[nodiscard]] int workloadPodCount() const;
    [[nodiscard]] bool showingWorkload() const { return m_showingWorkload; }
    [[nodiscard]] QString workloadName() const { return m_workloadName; }
    // The tags of the merged pods in pod order, and the width of the field they lead each line
    // with (0 outside the merged view).
    [[nodiscard]] const QStringList &workloadTags() const { return m_workloadTags; }
    [[nodiscard]] qsizetype tagWidth() const { return m_tagWidth; }
    [[nodiscard]] bool isFetchingWorkload() const;
    // --- saving the shown logs ---
    // Asks where (and as shown or whole), then writes; snack bars say where or why not.
    Q_INVOKABLE void saveLogs();
    QCoro::Task<> saveLogsFlow();
    // The shown source (checkpoint or current logs): whole and in fetch order, or as shown
    // (filtered, ordered). Empty when that source is absent or empty.
    [[nodiscard]] QString logsToSave(bool whole) const;
    // "<pod>-<yyyyMMdd-HHmmss>.log" at the injected clock's time.
    [[nodiscard]] Q_INVOKABLE QString defaultLogFileName() const;
    [[nodiscard]] LogSaver *logSaver() const { return m_logSaver; }
    // --- checkpoints ---
    Q_INVOKABLE void createCheckpoint();
    Q_INVOKABLE void selectCheckpoint(int index);
    Q_INVOKABLE void removeCheckpoint(int index);

    // --- pod deletion ---
    Q_INVOKABLE QString newConfirmationCode(); // "1000".."9999", fresh each call
    Q_INVOKABLE void deleteSelectedPod();      // after the code matched; outcome via snackBar
    QCoro::Task<> deletePod();

    // --- dialog flows (the dialogs themselves are QML; these run after they closed) ---
    Q_INVOKABLE void runCustomCommand(const QString &command);
    Q_INVOKABLE void createNamespace(const QString &name);
    Q_INVOKABLE void
    createSecret(const QVariantMap &values); // name, server, username, password, email
    Q_INVOKABLE void selectCluster(const QString &name, const QString &path);
    Q_INVOKABLE void addCluster(const QString &name, const QString &path);
    Q_INVOKABLE void removeCluster(const QString &name);
    // The flows the invokables start, awaitable. A create or custom command announces its
    // outcome through commandResultReady only when the provider recorded a new result.
    QCoro::Task<> customCommandFlow(QString command);
    QCoro::Task<> createNamespaceFlow(QString name);
    QCoro::Task<> createSecretFlow(QString name, QString server, QString username, QString password,
                                   QString email);
    QCoro::Task<> selectClusterFlow(KubeConfig config);
    QCoro::Task<> addClusterFlow(KubeConfig config); // then selects it
    QCoro::Task<> removeClusterFlow(QString name);

    // --- field access ---
    [[nodiscard]] const std::optional<Pod> &selectedPod() const { return m_selectedPod; }
    [[nodiscard]] const std::optional<QString> &logs() const { return m_logs; }
    [[nodiscard]] bool isLoadingLogs() const { return m_isLoadingLogs; }
    [[nodiscard]] QStringList selectedLogLevels() const { return m_selectedLogLevels; }
    [[nodiscard]] double logFontSize() const { return m_logFontSize; }
    [[nodiscard]] bool newestFirst() const { return m_newestFirst; }
    [[nodiscard]] const QList<QVariantMap> &checkpoints() const { return m_checkpoints; }
    [[nodiscard]] int selectedCheckpointIndex() const { return m_selectedCheckpointIndex; }
    [[nodiscard]] const QString &selectedContainer() const { return m_selectedContainer; }
    [[nodiscard]] bool previousLogs() const { return m_previousLogs; }
    [[nodiscard]] bool canShowPreviousLogs() const;

    [[nodiscard]] QVariant selectedPodVariant() const;
    [[nodiscard]] QVariant selectedPodNameVariant() const;
    [[nodiscard]] QVariant logsVariant() const;
    [[nodiscard]] QVariantList checkpointsVariant() const;

Q_SIGNALS:
    void changed();
    void providerChanged();
    // kind: "success" (green), "warning" (amber) or "error" (red); shown for 4 seconds.
    void snackBar(const QString &text, const QString &kind);
    // Open the command result dialog with this title and result (a CommandResult gadget).
    void commandResultReady(const QString &title, const QVariant &result);

private:
    QPointer<AppProvider> m_provider;
    std::optional<Pod> m_selectedPod;
    std::optional<QString> m_logs; // every change bumps m_logsRevision
    quint64 m_logsRevision = 0;
    bool m_isLoadingLogs = false;
    QStringList m_selectedLogLevels{QStringLiteral("debug"), QStringLiteral("error"),
                                    QStringLiteral("fail")};
    double m_logFontSize = 11.0;
    bool m_newestFirst = false;
    QList<QVariantMap> m_checkpoints;
    int m_selectedCheckpointIndex = -1;
    quint64 m_logRequest = 0; // the latest log fetch wins
    QString m_selectedContainer;
    bool m_previousLogs = false;

    LogSaver *m_logSaver = new LogSaver(this);

    // Following: the stream's ticket (a stream whose ticket is no longer the latest is ignored),
    // its kubectl run, the cluster and namespace it reads, and the lines waiting for the batch.
    bool m_following = false;
    quint64 m_followTicket = 0;
    std::optional<quint64> m_followRunId;
    QString m_followCluster;
    std::optional<QString> m_followNamespace;
    logview::LineAssembler m_assembler;
    QStringList m_pendingLines;
    bool m_followReplaces = false; // the first batch replaces the logs shown before
    qsizetype m_logLineCount = 0;  // lines of the followed text in m_logs
    qsizetype m_followCap = logview::kFollowLineCap;
    QTimer m_followBatch;
    LogsAppend m_lastAppend;
    QMetaObject::Connection m_providerConnection;

    // The merged view of a workload.
    bool m_fieldsView = false;
    bool m_showingWorkload = false;
    QString m_workloadName;
    QStringList m_workloadTags;
    qsizetype m_tagWidth = 0;
    QString m_workloadCluster;
    std::optional<QString> m_workloadNamespace;
    std::unique_ptr<WorkloadLogFetcher> m_workloadFetcher;
    QMetaObject::Connection m_workloadConnection;
    // Ends the merged view's fetch and goes back to the one pod's source (the caller shows
    // that pod's logs and notifies).
    void leaveWorkload();
    void checkWorkloadSource(); // the cluster or namespace changed under the merged view

    void setUpFollowBatch();
    void startFollowing();
    // Ends the stream's kubectl; `keepArrived` shows the lines that came before the end.
    void stopFollowing(bool keepArrived);
    QCoro::Task<> followFlow(Pod pod, LogOptions options, quint64 ticket);
    void followOutput(const QByteArray &chunk);
    bool applyArrivedLines(); // true when `logs` changed (the caller notifies)
    void checkFollowSource(); // the cluster or namespace changed: the stream no longer applies
    [[nodiscard]] QString clusterKey() const;

    // The pod's log stream as chosen in the header: its container and instance.
    [[nodiscard]] LogOptions logOptions() const;
    [[nodiscard]] QString shownSource() const;
    std::function<QDateTime()> m_now;
    std::function<int(int, int)> m_random;
};
