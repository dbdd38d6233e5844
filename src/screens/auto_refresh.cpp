/*
 * Drives a repeating timer whose ticks start a quiet reload of the provider's pods. Setters change
 * the interval, its scale or the pause, and tick() decides each time whether a reload may begin. A
 * remembered cluster key is compared on each provider change, so the timer stops when the
 * selection moves elsewhere.
 */
#include "screens/auto_refresh.h"

#include "providers/app_provider.h"

AutoRefresh::AutoRefresh(QObject *parent) : QObject(parent) {
    m_timer->setObjectName(QStringLiteral("autoRefreshTimer")); // tests watch its ticks
    connect(m_timer, &QTimer::timeout, this, &AutoRefresh::tick);
}

void AutoRefresh::setProvider(AppProvider *provider) {
    if (provider == m_provider)
        return;
    if (m_provider)
        disconnect(m_provider, nullptr, this, nullptr);
    m_provider = provider;
    if (provider)
        connect(provider, &AppProvider::changed, this, &AutoRefresh::providerChangedState);
    m_cluster = clusterKey();
    Q_EMIT providerChanged();
}

QString AutoRefresh::clusterKey() const {
    if (!m_provider || !m_provider->currentConfig())
        return {};
    const KubeConfig &config = *m_provider->currentConfig();
    // The newline keeps the parts apart: "ab" with "c" and "a" with "bc" give different keys.
    return config.name + QLatin1Char('\n') + config.path;
}

void AutoRefresh::providerChangedState() {
    const QString cluster = clusterKey();
    if (cluster == m_cluster)
        return;
    m_cluster = cluster;
    // Another cluster (or none): what was switched on for the previous one stops.
    setIntervalSeconds(0);
}

void AutoRefresh::setIntervalSeconds(int seconds) {
    // A value not offered counts as off: 7 becomes 0.
    if (!intervalChoices().contains(seconds))
        seconds = 0;
    if (seconds == m_intervalSeconds)
        return;
    m_intervalSeconds = seconds;
    m_cluster = clusterKey();
    restartTimer();
    Q_EMIT changed();
}

void AutoRefresh::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    // The timer runs on while paused; tick() drops its beats, so resuming waits for the next one.
    m_paused = paused;
    Q_EMIT changed();
}

void AutoRefresh::setMillisecondsPerSecond(int ms) {
    ms = std::max(ms, 1);
    if (ms == m_msPerSecond)
        return;
    m_msPerSecond = ms;
    restartTimer();
    Q_EMIT changed();
}

void AutoRefresh::restartTimer() {
    if (m_intervalSeconds <= 0) {
        m_timer->stop();
        return;
    }
    // An interval of 5 at 1000 ms per second gives 5000 ms; starting a running timer begins its
    // wait afresh.
    m_timer->start(m_intervalSeconds * m_msPerSecond);
}

void AutoRefresh::tick() {
    if (m_intervalSeconds <= 0 || m_paused || m_refreshing || !m_provider ||
        !m_provider->currentConfig() || m_provider->isLoading())
        return;
    refresh(); // not awaited: reports through `changed`
}

QCoro::Task<> AutoRefresh::refresh() {
    const QPointer<AutoRefresh> self(this);
    const QPointer<AppProvider> provider = m_provider;
    m_refreshing = true;
    Q_EMIT changed();
    co_await provider->reloadPodsQuietly();
    // The object may have been deleted during the reload, so no member is touched before this
    // check.
    if (!self)
        co_return;
    m_refreshing = false;
    Q_EMIT changed();
}
