// HomeScreenState: construction, the provider link, the lists (refresh, retry, namespace and
// pod choice) and the QML views of the fields.
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"

HomeScreenState::HomeScreenState(QObject *parent) : QObject(parent) {
    setUpFollowBatch();
    setUpCheckpoints();
    connect(m_deletion, &PodDeletion::snackBar, this, &HomeScreenState::snackBar);
}

// The stream's and the merged view's kubectl runs are ended with the screen.
HomeScreenState::~HomeScreenState() {
    stopFollowing(false);
    leaveWorkload();
    m_workloadFetcher.reset();
}

void HomeScreenState::setProvider(AppProvider *provider) {
    if (m_provider == provider)
        return;
    leaveWorkload();
    m_workloadFetcher.reset(); // it reads through the old provider
    disconnect(m_podListConnection);
    m_provider = provider;
    m_dialogFlows->setProvider(provider);
    if (m_provider)
        m_podListConnection = connect(m_provider, &AppProvider::changed, this, [this] {
            const bool counted = updateWorkloadPodCount();
            if (followSelectedRecord() || counted)
                Q_EMIT changed();
        });
    updateWorkloadPodCount();
    Q_EMIT providerChanged();
}

void HomeScreenState::refresh() {
    if (!m_provider || !m_provider->currentConfig())
        return;
    // Both loads start at once; neither is awaited (the provider applies whichever ends last).
    m_provider->loadNamespaces();
    m_provider->loadPods();
}

void HomeScreenState::retry() {
    if (!m_provider)
        return;
    m_provider->clearError();
    if (m_provider && m_provider->currentConfig())
        m_provider->loadNamespaces();
}

void HomeScreenState::chooseNamespace(const QString &name) {
    stopFollowing(false);
    leaveWorkload();
    m_selectedPod.reset();
    m_logs.reset();
    ++m_logsRevision;
    m_isLoadingLogs = false;
    ++m_logRequest; // a fetch still under way for the old pod no longer applies
    updateWorkloadPodCount();
    Q_EMIT changed();
    if (!m_provider)
        return;
    // The "default" row stands for no namespace at all.
    if (name == QLatin1String("default"))
        m_provider->setNamespace(std::nullopt);
    else
        m_provider->setNamespace(name);
}

void HomeScreenState::selectPod(int row) {
    if (!m_provider || row < 0 || row >= m_provider->pods().size())
        return;
    selectPod(m_provider->pods().at(row));
}

void HomeScreenState::selectPod(const Pod &pod) {
    stopFollowing(false);
    leaveWorkload();
    m_selectedPod = pod;
    // A pod with several containers starts on the one kubectl would pick by itself.
    m_selectedContainer.clear();
    if (pod.containers.size() > 1)
        m_selectedContainer =
            pod.defaultContainer.isEmpty() ? pod.containers.first().name : pod.defaultContainer;
    m_previousLogs = false;
    m_logs.reset();
    ++m_logsRevision;
    m_checkpoints->clear();
    updateWorkloadPodCount();
    Q_EMIT changed();
    loadPodLogs(pod); // not awaited: the fetch reports through `changed`
}

void HomeScreenState::forgetPod(const Pod &pod) {
    if (!m_selectedPod || m_selectedPod->name != pod.name ||
        m_selectedPod->namespaceName != pod.namespaceName)
        return;
    stopFollowing(false);
    leaveWorkload();
    m_selectedPod.reset();
    m_logs.reset();
    ++m_logsRevision;
    m_isLoadingLogs = false;
    ++m_logRequest; // a fetch still under way for the pod is dropped
    updateWorkloadPodCount();
    Q_EMIT changed();
}

bool HomeScreenState::followSelectedRecord() {
    if (!m_selectedPod || !m_provider)
        return false;
    // A reload brings the pod's new record (phase, restarts, age); its logs stay as they are. A
    // pod no longer listed keeps its last record.
    for (const Pod &pod : m_provider->pods()) {
        if (pod.name != m_selectedPod->name || pod.namespaceName != m_selectedPod->namespaceName)
            continue;
        if (pod == *m_selectedPod)
            return false;
        m_selectedPod = pod;
        return true;
    }
    return false;
}

QVariant HomeScreenState::selectedPodVariant() const {
    return m_selectedPod ? QVariant::fromValue(*m_selectedPod) : QVariant();
}

QVariant HomeScreenState::selectedPodNameVariant() const {
    return m_selectedPod ? QVariant(m_selectedPod->name) : QVariant();
}

QVariant HomeScreenState::logsVariant() const {
    return m_logs ? QVariant(*m_logs) : QVariant();
}
