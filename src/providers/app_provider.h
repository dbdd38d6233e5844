#pragma once

#include "models/command_result.h"
#include "models/kube_config.h"
#include "models/kubernetes_resource.h"
#include "portforward/port_forward_list.h"
#include "providers/list_models.h"
#include "providers/list_watch.h"
#include "services/kubectl_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConfigService;
class KubectlService;

// A create or custom command's outcome, shared: the result dialog shows the very record.
using CommandRecord = std::shared_ptr<const CommandResult>;

// The one state object of the application. Every property shares the single NOTIFY signal
// `changed()`: one notification = one emission. Operations never throw; failures end up in
// `error` (or in a failed CommandResult for deletePod/getPodLogs).
class AppProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariant error READ errorVariant NOTIFY changed) // null or text
    Q_PROPERTY(bool hasConfigs READ hasConfigs NOTIFY changed)
    Q_PROPERTY(bool configLoaded READ configLoaded NOTIFY changed) // config present
    Q_PROPERTY(
        QVariant currentConfig READ currentConfigVariant NOTIFY changed) // KubeConfig or null
    Q_PROPERTY(
        QVariant currentNamespace READ currentNamespaceVariant NOTIFY changed) // null or text
    Q_PROPERTY(
        QVariantList kubeConfigs READ kubeConfigsVariant NOTIFY changed) // list of KubeConfig
    Q_PROPERTY(int namespaceCount READ namespaceCount NOTIFY changed)    // hidden ones included
    Q_PROPERTY(int podCount READ podCount NOTIFY changed)
    // Runs that hold the loading view for longer than the threshold, each {id, commandLine},
    // oldest first. Its own signal: the changed() sequence stays that of the operations.
    Q_PROPERTY(QVariantList slowCommands READ slowCommandsVariant NOTIFY slowCommandsChanged)
    // Why the last quiet reload failed (null after a success): a banner, not the error state.
    Q_PROPERTY(QVariant quietError READ quietErrorVariant NOTIFY changed)
    // A config.yaml of the start directory that waits for the user's word, or null:
    // {path, clusters (KubeConfig, paths resolved), defaultCluster (null or text), problem (null
    // or why it cannot be loaded)}. Nothing of it is used before answerConfigConsent.
    Q_PROPERTY(QVariant configConsent READ configConsentVariant NOTIFY changed)
    // The namespace kubectl lists when currentNamespace is null (the current context's, else
    // "default"), or null until it has been read. Its own signal, like slowCommands.
    Q_PROPERTY(
        QVariant contextNamespace READ contextNamespaceVariant NOTIFY contextNamespaceChanged)
    // While a listing of several pages shows its first rows: about how many pods the whole list
    // holds (those shown and those the server counts after them); 0 otherwise.
    Q_PROPERTY(int podsExpected READ podsExpected NOTIFY changed)
    // The lists follow the cluster as it changes (a watch each) instead of only being listed on
    // selection and refresh. Off in a new provider; the application starts it on.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    // Why the lists are not live although asked to be (the cluster refuses watches: they are
    // then listed again every kFallbackInterval instead), or null. Its own signal, like live.
    Q_PROPERTY(QVariant liveNotice READ liveNoticeVariant NOTIFY liveChanged)
    Q_PROPERTY(PodListModel *podModel READ podModel CONSTANT)
    Q_PROPERTY(NamespaceListModel *namespaceModel READ namespaceModel CONSTANT)
    // The port forwards of the selected cluster: they outlive a change of pod or namespace and
    // end with a change of cluster and at quit.
    Q_PROPERTY(PortForwardList *portForwards READ portForwards CONSTANT)

public:
    explicit AppProvider(QObject *parent = nullptr);
    // For tests: a store working on injected directories.
    AppProvider(std::unique_ptr<ConfigService> configService, QObject *parent = nullptr);
    ~AppProvider() override;

    // --- operations (documented names) ---
    // Ends early, loading still shown, when a start directory's config.yaml waits for the
    // user's word (configConsent); answerConfigConsent goes on from there.
    QCoro::Task<> initialize();
    // The answer: use the start directory's file (remembered for its content), or the user's
    // own config.yaml from the documents directory. Then the start cluster loads as usual.
    QCoro::Task<> resolveConfigConsent(bool useStartDirectoryFile);
    Q_INVOKABLE void answerConfigConsent(bool useStartDirectoryFile); // not awaited
    QCoro::Task<> setKubeConfig(KubeConfig config);
    QCoro::Task<> loadNamespaces();
    QCoro::Task<> loadPods();
    QCoro::Task<> setNamespace(std::optional<QString> ns);
    // Reloads the pods of the current namespace in the background: isLoading and error stay as
    // they are, the pod rows are updated in place, and a failure keeps the list and only sets
    // quietError. Latest request wins with loadPods. Gives false when it ran nothing.
    QCoro::Task<bool> reloadPodsQuietly();
    QCoro::Task<CommandResult> deletePod(QString podName, QString ns);
    // `started` and `progress` as KubectlService::getLogs has them.
    QCoro::Task<CommandResult> getPodLogs(QString podName, LogOptions options = {},
                                          std::function<void(quint64 runId)> started = {},
                                          KubectlService::LogProgress progress = {});
    // Follows a pod's log in the selected namespace (KubectlService::followLogs); gives the
    // failure form "No cluster selected" without a cluster. stopCommand(runId) ends it.
    QCoro::Task<CommandResult> followPodLogs(QString podName, LogOptions options,
                                             std::function<void(quint64 runId)> started,
                                             std::function<void(QByteArray chunk)> output);
    // The newest events of a pod in `ns` (its own namespace), newest first, and how many older
    // ones were left out; changes no field. A failure comes back in the result's error ("No
    // cluster selected" without a cluster).
    QCoro::Task<PodEventsResult> getPodEvents(QString podName, std::optional<QString> ns);
    // A pod's manifest or description in `ns` (its own namespace): KubectlService::getPodText;
    // the failure form "No cluster selected" without a cluster.
    QCoro::Task<CommandResult> getPodText(QString podName, std::optional<QString> ns,
                                          KubectlService::PodTextKind kind);
    // Each gives the record it stored in lastCommandResult, or null when it ran nothing (no
    // cluster selected, or the application is quitting).
    QCoro::Task<CommandRecord> executeCustomCommand(QString command);
    QCoro::Task<CommandRecord> createDockerRegistrySecret(QString name, QString server,
                                                          QString username, QString password,
                                                          QString email);
    QCoro::Task<CommandRecord> createNamespace(QString name);
    QCoro::Task<> addKubeConfig(KubeConfig config);
    QCoro::Task<> removeKubeConfig(QString name);

    [[nodiscard]] bool hasConfigs() const;
    [[nodiscard]] bool live() const { return m_live; }
    void setLive(bool live);
    static constexpr std::chrono::seconds kFallbackInterval{15};
    // Tests shorten it.
    void setFallbackInterval(std::chrono::milliseconds interval);
    [[nodiscard]] const std::optional<QString> &liveNotice() const { return m_liveNotice; }
    [[nodiscard]] QVariant liveNoticeVariant() const;
    [[nodiscard]] int podsExpected() const { return m_podsExpected; }
    // The watches (tests look at them).
    [[nodiscard]] const ListWatch &podWatch() const { return *m_podWatch; }
    [[nodiscard]] const ListWatch &namespaceWatch() const { return *m_namespaceWatch; }
    // A watch's pod changes handed on but not in the rows yet (the rows stand for the pod
    // watch's version once none are).
    [[nodiscard]] bool podChangesPending() const { return !m_podChanges.isEmpty(); }
    // Tests make it zero: one step of changes a turn.
    static constexpr qsizetype kPodChangesStep = 8;
    void setPodChangesBudget(std::chrono::milliseconds budget) { m_podChangesBudget = budget; }
    void setLoading(bool loading);
    void clearError();

    // Ends a run of slowCommands; it fails with "Stopped by the user".
    Q_INVOKABLE void stopCommand(quint64 id);
    // How long a run holds the loading view before it is offered to stop (tests shorten it).
    void setSlowCommandThreshold(std::chrono::milliseconds threshold);

    // --- fields ---
    [[nodiscard]] ConfigService &configService() { return *m_configService; }
    [[nodiscard]] KubectlService &kubectlService() { return *m_kubectlService; }
    [[nodiscard]] const std::optional<AppConfig> &config() const { return m_config; }
    [[nodiscard]] const std::optional<KubeConfig> &currentConfig() const { return m_currentConfig; }
    [[nodiscard]] const std::optional<QString> &currentNamespace() const {
        return m_currentNamespace;
    }
    [[nodiscard]] const QList<Namespace> &namespaces() const { return m_namespaces; }
    // The listed pods: the model's rows, the one copy kept.
    [[nodiscard]] const QList<Pod> &pods() const { return m_podModel.pods(); }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] CommandRecord lastCommandResult() const { return m_lastCommandResult; }

    // --- QML views of the fields ---
    [[nodiscard]] bool configLoaded() const { return m_config.has_value(); }
    [[nodiscard]] QVariant errorVariant() const;
    [[nodiscard]] QVariant currentConfigVariant() const;
    [[nodiscard]] QVariant currentNamespaceVariant() const;
    [[nodiscard]] QVariantList kubeConfigsVariant() const;
    [[nodiscard]] int namespaceCount() const { return int(m_namespaces.size()); }
    // The shown pods in the workload of `pod`, by name (empty when it has none).
    [[nodiscard]] QList<Pod> workloadPodsOf(const Pod &pod) const;
    [[nodiscard]] int podCount() const { return int(m_podModel.size()); }
    [[nodiscard]] PodListModel *podModel() { return &m_podModel; }
    [[nodiscard]] NamespaceListModel *namespaceModel() { return &m_namespaceModel; }
    [[nodiscard]] PortForwardList *portForwards() { return m_portForwards.get(); }
    [[nodiscard]] QVariantList slowCommandsVariant() const;
    [[nodiscard]] const std::optional<QString> &quietError() const { return m_quietError; }
    [[nodiscard]] QVariant quietErrorVariant() const;
    [[nodiscard]] QVariant configConsentVariant() const;
    [[nodiscard]] QVariant contextNamespaceVariant() const;

Q_SIGNALS:
    void changed();
    void slowCommandsChanged();
    void contextNamespaceChanged();
    void liveChanged();

private:
    std::unique_ptr<ConfigService> m_configService;
    std::unique_ptr<KubectlService> m_kubectlService;
    std::optional<AppConfig> m_config;
    std::optional<KubeConfig> m_currentConfig;
    std::optional<QString> m_currentNamespace;
    QList<Namespace> m_namespaces;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    CommandRecord m_lastCommandResult;
    std::optional<QString> m_quietError;
    // Read once per cluster selection, when the first listing without a namespace needs it.
    std::optional<QString> m_contextNamespace;
    quint64 m_contextNamespaceRequest = 0;
    bool m_readingContextNamespace = false;
    QCoro::Task<> readContextNamespace();
    PodListModel m_podModel;
    NamespaceListModel m_namespaceModel;

    // Replace a list and its view model together (no notification: the caller notifies).
    void setPods(QList<Pod> pods);
    void setNamespaces(QList<Namespace> namespaces);
    // Latest request wins: each load takes a ticket; a reply whose ticket is no longer the
    // latest is dropped. Emptying a list for a new selection also invalidates loads under way.
    quint64 m_podsRequest = 0;
    quint64 m_namespacesRequest = 0;
    // Lists the namespaces again without the loading view (after a watch's version expired, on
    // the fallback's tick, when live is switched on): the rows change in place, a failure only
    // sets quietError.
    QCoro::Task<> reloadNamespacesQuietly();

    // --- live lists (app_provider_live.cpp) ---
    bool m_live = false;
    std::optional<QString> m_liveNotice;
    bool m_watchRefused = false; // by this cluster: the fallback re-lists instead
    // A watch's version expired and the re-list has not succeeded yet.
    bool m_podsRelistPending = false;
    bool m_namespacesRelistPending = false;
    QElapsedTimer m_podsExpiry; // since a pod watch's version last expired
    QElapsedTimer m_namespacesExpiry;
    int m_podsExpected = 0;
    std::unique_ptr<ListWatch> m_podWatch;
    std::unique_ptr<ListWatch> m_namespaceWatch;
    QTimer m_fallbackTimer;
    QTimer m_ageTimer;
    static constexpr std::chrono::seconds kAgeInterval{10};
    // Every so many age refreshes (a minute), the heap's freed memory goes back to the system.
    static constexpr int kAgesPerTrim = 6;
    int m_agesSinceTrim = 0;
    void refreshAges();
    void setUpLive();
    // After a listing of the current selection: watch it from the listing's version.
    void watchPods(const KubectlService::Listing<Pod> &listing);
    void watchNamespaces(const KubectlService::Listing<Namespace> &listing);
    void stopWatches();
    void watchRefused(const QString &why);
    void applyNamespaceChanges(const QList<WatchEvent> &events);
    // The pod watch's changes go into the rows a few at a time, at most m_podChangesBudget of
    // GUI-thread time a turn of the event loop: a backlog of hundreds (each insert or remove moves
    // the rows after it) never freezes the window, and the views draw between the turns.
    std::chrono::milliseconds m_podChangesBudget{6};
    QList<WatchEvent> m_podChanges;
    qsizetype m_podChangesDone = 0;
    QTimer m_podChangesTimer;
    void queuePodChanges(const QList<WatchEvent> &events);
    void applySomePodChanges();
    void dropPodChanges();
    // The pages of a pod listing as they arrive: the first rows show while the rest loads.
    struct PodPages {
        bool shown = false; // some rows of this listing are in the model
        QList<Pod> waiting; // arrived, not shown yet
    };
    void takePodPage(PodPages &pages, QList<Pod> items, const ListMeta &meta, bool restart);

    // Set at quit: the children are ended and what they give back is neither recorded nor shown.
    bool m_quitting = false;
    void quit();
    // Store the record of a create or custom command (not while quitting).
    CommandRecord record(const CommandResult &result);
    // The rest of initialize: the configuration in force, its default (or first) cluster.
    QCoro::Task<> selectStartCluster();

    // Last: gone before the service that runs its forwards.
    std::unique_ptr<PortForwardList> m_portForwards;
};
