/*
 * Keeps the selected pod's events in step with the home screen. Its changed signal runs observe,
 * which compares the pod and the log loading flag with those last seen and marks a fetch as due. A
 * zero timer then runs check, so several signals in one event loop turn lead to one load, which
 * awaits the provider and publishes through changed.
 */
#include "screens/pod_events_state.h"

#include "providers/app_provider.h"
#include "screens/home_screen_state.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
QString keyOf(const std::optional<Pod> &pod) {
    return pod ? pod->namespaceName + QLatin1Char('/') + pod->name : QString();
}
} // namespace

PodEventsState::PodEventsState(QObject *parent) : QObject(parent) {}

void PodEventsState::setHomeState(HomeScreenState *state) {
    if (state == m_homeState)
        return;
    if (m_homeState)
        disconnect(m_homeState, nullptr, this, nullptr);
    m_homeState = state;
    // Forgotten so that a pod selected in the new state counts as a change even under the same
    // namespace and name.
    m_podKey.clear();
    m_logsWereLoading = false;
    if (state)
        connect(state, &HomeScreenState::changed, this, &PodEventsState::observe);
    Q_EMIT homeStateChanged();
    observe();
}

void PodEventsState::observe() {
    const QString key = m_homeState ? keyOf(m_homeState->selectedPod()) : QString();
    const bool logsLoading = m_homeState && m_homeState->isLoadingLogs();
    // Only the start of a log fetch counts: a flag going false, true, true, false makes one fetch
    // due, at the first true.
    if (key != m_podKey || (logsLoading && !m_logsWereLoading))
        m_fetchDue = true;
    m_podKey = key;
    m_logsWereLoading = logsLoading;
    if (m_fetchDue && !m_checkQueued) {
        m_checkQueued = true;
        QTimer::singleShot(0, this, &PodEventsState::check);
    }
}

void PodEventsState::check() {
    m_checkQueued = false;
    // Cleared before the load starts, so a change seen while it runs can make another one due.
    if (!std::exchange(m_fetchDue, false))
        return;
    reload();
}

void PodEventsState::reload() {
    load(); // not awaited: reports through `changed`
}

QCoro::Task<> PodEventsState::load() {
    const QPointer<PodEventsState> self(this);
    // Raised even when no pod is selected, so that a reply still under way is dropped.
    const quint64 ticket = ++m_request;
    const std::optional<Pod> pod = m_homeState ? m_homeState->selectedPod() : std::nullopt;
    AppProvider *provider = m_homeState ? m_homeState->provider() : nullptr;
    if (!pod || !provider) {
        m_events.clear();
        m_moreCount = 0;
        m_error.reset();
        m_shownKey.clear();
        m_isLoading = false;
        Q_EMIT changed();
        co_return;
    }
    // The previous pod's events go at once; the same pod's stay until the new ones arrive.
    if (keyOf(pod) != m_shownKey) {
        m_events.clear();
        m_moreCount = 0;
        m_error.reset();
        m_shownKey.clear();
    }
    m_isLoading = true;
    Q_EMIT changed();
    const std::optional<QString> ns =
        pod->namespaceName.isEmpty() ? provider->currentNamespace() : pod->namespaceName;
    PodEventsResult result = co_await provider->getPodEvents(pod->name, ns);
    // A superseded reply leaves m_isLoading alone, as the flag now belongs to the newer load.
    if (!self || ticket != m_request)
        co_return;
    m_events = std::move(result.events);
    m_moreCount = int(std::min<qsizetype>(result.moreCount, std::numeric_limits<int>::max()));
    m_error = std::move(result.error);
    // Set after a failure too, so reloading the same pod keeps the error on show until the next
    // reply.
    m_shownKey = keyOf(pod);
    m_isLoading = false;
    Q_EMIT changed();
}

int PodEventsState::warningCount() const {
    return int(std::count_if(m_events.cbegin(), m_events.cend(),
                             [](const PodEvent &event) { return event.isWarning(); }));
}

QVariantList PodEventsState::eventsVariant() const {
    QVariantList list;
    list.reserve(m_events.size());
    for (const PodEvent &event : m_events)
        list.append(QVariant::fromValue(event));
    return list;
}

QVariant PodEventsState::errorVariant() const {
    return m_error ? QVariant(*m_error) : QVariant();
}
