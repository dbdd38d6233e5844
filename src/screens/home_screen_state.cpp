// HomeScreenState: the provider link, the lists (refresh, retry, namespace and pod choice) and
// the selection they hand to the log session.
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"
#include "utils/exception.h"

namespace {

QString clusterKeyOf(const AppProvider *provider) {
    if (!provider || !provider->currentConfig())
        return {};
    return provider->currentConfig()->name + u'\n' + provider->currentConfig()->path;
}

} // namespace

HomeScreenState::HomeScreenState(QObject *parent) : QObject(parent) {
    connect(m_session, &LogSession::changed, this, &HomeScreenState::changed);
    connect(m_session, &LogSession::snackBar, this, &HomeScreenState::snackBar);
    connect(m_deletion, &PodDeletion::snackBar, this, &HomeScreenState::snackBar);
}

// The session (and with it every kubectl run of the logs) ends with the screen.
HomeScreenState::~HomeScreenState() = default;

void HomeScreenState::setProvider(AppProvider *provider) {
    if (m_provider == provider)
        return;
    disconnect(m_podListConnection);
    m_provider = provider;
    m_session->setProvider(provider);
    m_manifest->setProvider(provider);
    m_dialogFlows->setProvider(provider);
    if (m_provider)
        m_podListConnection = connect(m_provider, &AppProvider::changed, this, [this] {
            // A terminal's kubectl serves the cluster it was opened on.
            if (m_shells->count() > 0 && clusterKeyOf(m_provider) != m_shellCluster)
                m_shells->closeAll();
            // The session notifies (and so this state) when the record or the count changed.
            if (m_selectedPod) {
                followSelectedRecord();
                m_session->updatePodRecord(m_selectedPod);
                m_manifest->setPod(m_selectedPod);
            }
        });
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
    m_selectedPod.reset();
    setSelectedPodGone(false);
    m_session->setPod(std::nullopt); // notifies
    m_manifest->setPod(std::nullopt);
    if (!m_provider)
        return;
    // The "default" row stands for no namespace at all.
    if (name == QLatin1String("default"))
        m_provider->setNamespace(std::nullopt);
    else
        m_provider->setNamespace(name);
}

void HomeScreenState::selectPod(int row) {
    if (!m_provider || row < 0 || row >= m_provider->podModel()->size())
        return;
    selectPod(m_provider->podModel()->podAt(row));
}

void HomeScreenState::selectPod(const Pod &pod) {
    m_selectedPod = pod;
    setSelectedPodGone(false);
    m_session->setPod(pod); // notifies, then fetches its logs
    m_manifest->setPod(pod);
}

void HomeScreenState::forgetPod(const Pod &pod) {
    if (!m_selectedPod || m_selectedPod->name != pod.name ||
        m_selectedPod->namespaceName != pod.namespaceName)
        return;
    m_selectedPod.reset();
    setSelectedPodGone(false);
    m_session->setPod(std::nullopt); // notifies; a fetch still under way for the pod is dropped
    m_manifest->setPod(std::nullopt);
}

void HomeScreenState::setSelectedPodGone(bool gone) {
    if (std::exchange(m_selectedPodGone, gone) != gone)
        Q_EMIT selectedPodGoneChanged();
}

void HomeScreenState::followSelectedRecord() {
    if (!m_selectedPod || !m_provider)
        return;
    // A reload brings the pod's new record (phase, restarts, age); its logs stay as they are. A
    // pod no longer listed keeps its last record. While a listing loads, a pod not shown yet is
    // not taken for gone.
    const qsizetype row =
        m_provider->podModel()->rowOf(m_selectedPod->namespaceName, m_selectedPod->name);
    if (row >= 0)
        m_selectedPod = m_provider->podModel()->podAt(row);
    setSelectedPodGone(row < 0 && !m_provider->isLoading());
}

QVariant HomeScreenState::selectedPodVariant() const {
    return m_selectedPod ? QVariant::fromValue(*m_selectedPod) : QVariant();
}

QVariant HomeScreenState::selectedPodNameVariant() const {
    return m_selectedPod ? QVariant(m_selectedPod->name) : QVariant();
}

bool HomeScreenState::openShell() {
    if (!m_provider || !m_provider->currentConfig() || !m_selectedPod)
        return false;
    PodShellTarget target;
    target.pod = m_selectedPod->name;
    // The pod's own namespace; a listing without one is kubectl's own choice, as for the pod.
    if (!m_selectedPod->namespaceName.isEmpty())
        target.ns = m_selectedPod->namespaceName;
    else
        target.ns = m_provider->currentNamespace();
    const QString &container = m_session->selectedContainer();
    target.container = container.isEmpty() ? m_selectedPod->defaultContainer : container;
    target.kubeconfig = m_provider->currentConfig()->path;
    try {
        if (m_shells->count() == 0)
            m_shellCluster = clusterKeyOf(m_provider);
        m_shells->openPodShell(target);
        return true;
    } catch (...) {
        Q_EMIT snackBar(currentExceptionText(), QStringLiteral("error"));
        return false;
    }
}
