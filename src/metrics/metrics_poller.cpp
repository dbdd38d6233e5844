#include "metrics/metrics_poller.h"

#include "providers/app_provider.h"
#include "services/kubectl_service.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtNumeric>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// The freed records of an answer lie scattered in the heaps; handed back, the RSS stays flat
// from one answer to the next.
void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
} // namespace

QFuture<MetricsPoller::Digest> MetricsPoller::digest(SharedPodUsage usage, UsageKeys keys,
                                                     UsageHistory history, qint64 nowMSecs) {
    return QtConcurrent::run([usage = std::move(usage), keys = std::move(keys),
                              history = std::move(history), nowMSecs]() mutable {
        Digest digested;
        digested.match = matchUsage(*usage, keys);
        history.record(*usage, nowMSecs);
        digested.history = std::move(history);
        // The answer and the rows' names go here, not on the GUI thread.
        usage.reset();
        keys = {};
        releaseFreedMemory();
        return digested;
    });
}

MetricsPoller::MetricsPoller(QObject *parent) : QObject(parent) {
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &MetricsPoller::tick);
}

MetricsPoller::~MetricsPoller() {
    stopRun();
}

void MetricsPoller::setInterval(std::chrono::milliseconds interval) {
    m_timer.setInterval(interval);
}

void MetricsPoller::setProvider(AppProvider *provider) {
    if (provider == m_provider)
        return;
    stopRun();
    if (m_provider)
        disconnect(m_provider, nullptr, this, nullptr);
    m_provider = provider;
    m_seen = false;
    if (provider) {
        connect(provider, &AppProvider::changed, this, &MetricsPoller::followProvider);
        // The first ask of a cluster whose listing names no namespace waits for kubectl's own.
        connect(provider, &AppProvider::contextNamespaceChanged, this, [this] {
            if (!m_askedCluster)
                tick();
        });
    }
    followProvider();
    Q_EMIT providerChanged();
}

void MetricsPoller::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        m_timer.start();
        // Shown again after a load: the next tick asks. Only a cluster or a namespace not asked
        // yet is asked now.
        if (!m_askedCluster || m_namespaceWaits)
            tick();
    } else {
        m_timer.stop();
    }
    Q_EMIT activeChanged();
}

QVariant MetricsPoller::unavailableReasonVariant() const {
    return m_reason.isEmpty() ? QVariant() : QVariant(m_reason);
}

void MetricsPoller::followProvider() {
    if (!m_provider)
        return;
    const auto &config = m_provider->currentConfig();
    const QString cluster = config ? config->name + QLatin1Char('\n') + config->path : QString();
    const bool loading = m_provider->isLoading();
    const bool startedLoading = loading && !m_wasLoading;
    m_wasLoading = loading;
    if (!m_seen || cluster != m_cluster) {
        // Another cluster: its own answer to whether it serves the metrics API.
        m_seen = true;
        m_askedCluster = false;
        m_namespaceWaits = false;
        m_cluster = cluster;
        m_namespace = m_provider->currentNamespace();
        stopRun();
        forget();
        setAvailability(Availability::Unknown);
        tick();
        return;
    }
    if (m_provider->currentNamespace() != m_namespace) {
        // The new namespace's listing goes first; its usage is asked for once that has ended.
        m_namespace = m_provider->currentNamespace();
        stopRun();
        forget();
        m_namespaceWaits = true;
        if (m_active)
            m_timer.start();
        if (!loading)
            tick();
        return;
    }
    if (m_namespaceWaits && !loading) {
        tick();
        return;
    }
    // A load with the loading view (a refresh, a namespace chosen again) asks the cluster again.
    if (startedLoading &&
        (m_availability == Availability::Absent || m_availability == Availability::Forbidden))
        retry();
}

void MetricsPoller::retry() {
    if (m_availability == Availability::Absent || m_availability == Availability::Forbidden)
        setAvailability(Availability::Unknown);
    tick();
}

void MetricsPoller::tick() {
    if (!m_active || m_inFlight || !m_provider || !m_provider->currentConfig() ||
        m_availability == Availability::Absent || m_availability == Availability::Forbidden)
        return;
    if ((!m_namespace || m_namespace->isEmpty()) && m_provider->contextNamespaceVariant().isNull())
        return; // not read yet: the next tick asks
    poll();
}

void MetricsPoller::stopRun() {
    ++m_ticket;
    m_inFlight = false;
    if (const auto id = std::exchange(m_runId, std::nullopt); id && m_provider)
        m_provider->kubectlService().stop(*id);
}

void MetricsPoller::forget() {
    m_history.clear();
    if (m_provider && m_provider->podModel()->usageTable())
        m_provider->podModel()->clearUsage();
    ++m_revision;
    Q_EMIT historyChanged();
}

void MetricsPoller::setAvailability(Availability availability, QString reason) {
    if (availability == m_availability && reason == m_reason)
        return;
    m_availability = availability;
    m_reason = std::move(reason);
    Q_EMIT availabilityChanged();
}

QCoro::Task<> MetricsPoller::poll() {
    const quint64 ticket = ++m_ticket;
    m_inFlight = true;
    m_askedCluster = true;
    m_namespaceWaits = false;
    const QPointer<MetricsPoller> self = this;
    const QPointer<AppProvider> provider = m_provider;
    // (Named, not temporaries in the co_await expression: GCC 12 destroys those twice.)
    std::function<void(quint64)> started = [self, ticket](quint64 id) {
        if (self && self->m_ticket == ticket)
            self->m_runId = id;
    };
    // Where the listing names no namespace, kubectl's own as the provider has read it (never a
    // read of our own: the provider reads it once per cluster).
    std::optional<QString> ns = m_namespace;
    if (!ns || ns->isEmpty())
        ns = provider->contextNamespaceVariant().toString();
    PodMetricsResult result =
        co_await provider->kubectlService().getPodMetrics(std::move(ns), std::move(started));
    // The poller or the provider went, or a newer poll (another cluster, namespace) took over.
    if (!self || !provider || ticket != m_ticket)
        co_return;
    m_runId.reset();
    // (A poll whose answer is being matched is still under way: ticks meanwhile start nothing.)
    m_inFlight = result.outcome == PodMetricsResult::Outcome::Read;
    using Outcome = PodMetricsResult::Outcome;
    switch (result.outcome) {
    case Outcome::Read: {
        // The answer is matched to the rows and recorded into a copy of the history on a
        // worker, then dropped there: the GUI thread takes the rows' names (a walk that copies
        // no text) and then one figure pair a row, never a lookup by name.
        PodListModel *rows = provider->podModel();
        QFuture<Digest> digesting = digest(std::move(result.usage), rows->usageKeys(), m_history,
                                           provider->kubectlService().now().toMSecsSinceEpoch());
        Digest digested = co_await digesting;
        if (!self || !provider || ticket != m_ticket)
            co_return;
        m_inFlight = false;
        // The previous answer's table is freed on a worker too.
        SharedUsageTable previous = rows->usageTable();
        rows->setUsage(std::move(digested.match));
        if (previous && previous.use_count() == 1)
            QThreadPool::globalInstance()->start([old = std::move(previous)]() mutable {
                old.reset();
                releaseFreedMemory();
            });
        m_history.takeFollowed(std::move(digested.history));
        ++m_revision;
        setAvailability(Availability::Available);
        Q_EMIT historyChanged();
        break;
    }
    case Outcome::Absent:
        forget();
        setAvailability(Availability::Absent,
                        QStringLiteral("CPU and memory are not shown: this cluster has no metrics "
                                       "API (no metrics server)"));
        break;
    case Outcome::Forbidden:
        forget();
        setAvailability(Availability::Forbidden,
                        QStringLiteral("CPU and memory are not shown: you may not read pod metrics "
                                       "in this cluster"));
        break;
    case Outcome::Failed:
        // A passing failure (the server, kubectl): the figures stay, the next tick asks again.
        break;
    }
    Q_EMIT polled();
}

void MetricsPoller::setShownPod(const QString &ns, const QString &name) {
    m_history.pin(ns, name);
}

QVariantList MetricsPoller::containerHistory(const QString &ns, const QString &name) const {
    QVariantList out;
    for (const UsageHistory::Series &series : m_history.of(ns, name)) {
        QVariantList times;
        QVariantList cpu;
        QVariantList memory;
        for (const UsageHistory::Sample &sample : series.samples) {
            times.append(double(sample.timeMSecs));
            cpu.append(sample.cpuMillis ? double(*sample.cpuMillis) : qQNaN());
            memory.append(sample.memoryBytes ? double(*sample.memoryBytes) : qQNaN());
        }
        out.append(QVariantMap{{QStringLiteral("name"), series.container},
                               {QStringLiteral("times"), times},
                               {QStringLiteral("cpu"), cpu},
                               {QStringLiteral("memory"), memory}});
    }
    return out;
}
