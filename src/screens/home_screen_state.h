#pragma once

#include "logs/checkpoint_list.h"
#include "logs/log_session.h"
#include "logs/log_view_settings.h"
#include "manifest/pod_manifest.h"
#include "models/kubernetes_resource.h"
#include "screens/home_dialog_flows.h"
#include "screens/pod_deletion.h"
#include "terminal/shell_tabs.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

class AppProvider;

// The home screen's state: the lists' choices (namespace, pod) and the flows between them. The
// parts that change on their own are objects of their own, each with its own notifications:
// the selected pod's logs (`logSession`, with how they are shown and their checkpoints), pod
// deletion and the dialogs' flows. The QML of the home screen is a thin view over them.
// The state's own properties share the NOTIFY signal `changed()` (one state change = one
// emission); the session's changes come through it too, as the logs are part of this state.
class HomeScreenState : public QObject {
    Q_OBJECT
    // The moc needs the full type of the AppProvider property.
    Q_MOC_INCLUDE("providers/app_provider.h")
    QML_ELEMENT
    Q_PROPERTY(AppProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QVariant selectedPod READ selectedPodVariant NOTIFY changed)         // Pod or null
    Q_PROPERTY(QVariant selectedPodName READ selectedPodNameVariant NOTIFY changed) // text or null
    // The selected pod is no longer in the list (deleted while selected): its record and logs
    // stay as they were last read. Its own signal: the changed() sequence stays that of the
    // operations.
    Q_PROPERTY(bool selectedPodGone READ selectedPodGone NOTIFY selectedPodGoneChanged)
    Q_PROPERTY(LogSession *logSession READ logSession CONSTANT)
    Q_PROPERTY(PodDeletion *deletion READ deletion CONSTANT)
    Q_PROPERTY(HomeDialogFlows *dialogFlows READ dialogFlows CONSTANT)
    // The selected pod's logs as the screen's state holds them (the session's, read through).
    Q_PROPERTY(QVariant logs READ logsVariant NOTIFY changed) // text or null
    Q_PROPERTY(bool isLoadingLogs READ isLoadingLogs NOTIFY changed)
    Q_PROPERTY(LogViewSettings *logView READ logView CONSTANT)
    Q_PROPERTY(CheckpointList *checkpoints READ checkpoints CONSTANT)
    // The terminals opened from the screen (a shell in a pod each): they outlive the pod's
    // selection and end with their tab, a change of cluster and the screen.
    Q_PROPERTY(ShellTabs *shells READ shells CONSTANT)
    // The selected pod's manifest and description, fetched when shown.
    Q_PROPERTY(PodManifest *manifest READ manifest CONSTANT)

public:
    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    [[nodiscard]] AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);

    [[nodiscard]] LogSession *logSession() const { return m_session; }
    [[nodiscard]] PodDeletion *deletion() const { return m_deletion; }
    [[nodiscard]] HomeDialogFlows *dialogFlows() const { return m_dialogFlows; }
    [[nodiscard]] ShellTabs *shells() const { return m_shells; }
    [[nodiscard]] PodManifest *manifest() const { return m_manifest; }

    // A shell in the selected pod's chosen container (its default one otherwise), in a new tab.
    // False (and a snack bar saying why) when there is no pod or a name is not one kubectl may
    // take.
    Q_INVOKABLE bool openShell();

    // --- lists (namespace and pod panes) ---
    Q_INVOKABLE void refresh();                            // both loads, not awaited
    Q_INVOKABLE void retry();                              // clearError, then namespaces
    Q_INVOKABLE void chooseNamespace(const QString &name); // "default" means no namespace
    Q_INVOKABLE void selectPod(int row);                   // row of provider->pods()
    void selectPod(const Pod &pod);
    // The selected pod is gone (deleted): it stops being the selection, its logs go. Another
    // pod chosen meanwhile stays.
    void forgetPod(const Pod &pod);
    [[nodiscard]] const std::optional<Pod> &selectedPod() const { return m_selectedPod; }
    [[nodiscard]] QVariant selectedPodVariant() const;
    [[nodiscard]] QVariant selectedPodNameVariant() const;
    [[nodiscard]] bool selectedPodGone() const { return m_selectedPodGone; }

    // --- the selected pod's logs: the session's, named as the screen's state names them ---
    [[nodiscard]] const std::optional<QString> &logs() const { return m_session->logs(); }
    [[nodiscard]] QVariant logsVariant() const { return m_session->logsVariant(); }
    [[nodiscard]] bool isLoadingLogs() const { return m_session->isLoadingLogs(); }
    [[nodiscard]] LogViewSettings *logView() const { return m_session->logView(); }
    [[nodiscard]] CheckpointList *checkpoints() const { return m_session->checkpoints(); }
    Q_INVOKABLE void refreshLogs() { m_session->refreshLogs(); }
    Q_INVOKABLE bool copyLogs() { return m_session->copyLogs(); }
    Q_INVOKABLE void createCheckpoint() { m_session->createCheckpoint(); }
    QCoro::Task<> loadPodLogs(Pod pod) { return m_session->loadPodLogs(std::move(pod)); }

Q_SIGNALS:
    void changed();
    void providerChanged();
    void selectedPodGoneChanged();
    // kind: "success" (green), "warning" (amber) or "error" (red); shown for 4 seconds.
    void snackBar(const QString &text, const QString &kind);

private:
    QPointer<AppProvider> m_provider;
    std::optional<Pod> m_selectedPod;
    bool m_selectedPodGone = false;
    LogSession *m_session = new LogSession(this);
    PodDeletion *m_deletion = new PodDeletion(*this);
    HomeDialogFlows *m_dialogFlows = new HomeDialogFlows(this);
    ShellTabs *m_shells = new ShellTabs(this);
    PodManifest *m_manifest = new PodManifest(this);
    // The cluster the terminals were opened on ("" before one): another one closes them.
    QString m_shellCluster;
    QMetaObject::Connection m_podListConnection;
    // The selected pod takes its record from the latest listing.
    void followSelectedRecord();
    void setSelectedPodGone(bool gone);
};
