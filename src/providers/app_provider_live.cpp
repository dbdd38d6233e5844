// The live lists: a watch per shown list (the pods of the namespace, the namespaces), their
// changes applied as row changes, and the quiet re-listing that stands in where watches fail.
#include "providers/app_provider.h"

#include "services/kubectl_service.h"
#include "services/workload.h"

#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void AppProvider::setUpLive() {
    m_podWatch = std::make_unique<ListWatch>(*m_kubectlService, WatchedKind::Pods);
    m_namespaceWatch = std::make_unique<ListWatch>(*m_kubectlService, WatchedKind::Namespaces);
    connect(m_podWatch.get(), &ListWatch::changes, this, &AppProvider::queuePodChanges);
    m_podChangesTimer.setSingleShot(true);
    m_podChangesTimer.setInterval(0);
    connect(&m_podChangesTimer, &QTimer::timeout, this, &AppProvider::applySomePodChanges);
    connect(m_namespaceWatch.get(), &ListWatch::changes, this, &AppProvider::applyNamespaceChanges);
    // The versions are gone from the server's history: list again, quietly, and watch anew.
    // A re-list that fails, or a version that expires again at once, waits for the fallback's
    // tick: a server that keeps saying so is not asked in a loop.
    const auto expiredAgain = [](QElapsedTimer &since) {
        const bool again = since.isValid() &&
                           since.elapsed() < std::chrono::milliseconds(kFallbackInterval).count();
        since.start();
        return again;
    };
    connect(m_podWatch.get(), &ListWatch::expired, this, [this, expiredAgain] {
        m_podsRelistPending = true;
        if (!expiredAgain(m_podsExpiry))
            reloadPodsQuietly();
    });
    connect(m_namespaceWatch.get(), &ListWatch::expired, this, [this, expiredAgain] {
        m_namespacesRelistPending = true;
        if (!expiredAgain(m_namespacesExpiry))
            reloadNamespacesQuietly();
    });
    connect(m_podWatch.get(), &ListWatch::refused, this, &AppProvider::watchRefused);
    connect(m_namespaceWatch.get(), &ListWatch::refused, this, &AppProvider::watchRefused);
    // A live list's ages move on as a fresh listing's would.
    m_ageTimer.setInterval(kAgeInterval);
    connect(&m_ageTimer, &QTimer::timeout, this, &AppProvider::refreshAges);
    // While live: re-lists what cannot be watched (watches refused, a re-list that failed).
    m_fallbackTimer.setInterval(std::chrono::milliseconds(kFallbackInterval));
    connect(&m_fallbackTimer, &QTimer::timeout, this, [this] {
        if (!m_live || !m_currentConfig || m_quitting || m_isLoading)
            return;
        if (m_watchRefused || m_podsRelistPending)
            reloadPodsQuietly();
        if (m_watchRefused || m_namespacesRelistPending)
            reloadNamespacesQuietly();
    });
}

void AppProvider::queuePodChanges(const QList<WatchEvent> &events) {
    if (m_podChanges.isEmpty()) {
        m_podChanges = events;
        m_podChangesDone = 0;
    } else {
        m_podChanges.append(events);
    }
    applySomePodChanges();
}

void AppProvider::applySomePodChanges() {
    QElapsedTimer spent;
    spent.start();
    bool changed = false;
    const qsizetype total = m_podChanges.size();
    // At least one step a turn, however slow: the backlog always drains.
    do {
        const qsizetype step = std::min(kPodChangesStep, total - m_podChangesDone);
        changed |= m_podModel.apply(
            std::span<const WatchEvent>(m_podChanges.constData() + m_podChangesDone, size_t(step)));
        m_podChangesDone += step;
    } while (m_podChangesDone < total && spent.elapsed() < m_podChangesBudget.count());
    if (m_podChangesDone == total)
        dropPodChanges();
    else
        m_podChangesTimer.start();
    if (changed)
        Q_EMIT this->changed();
}

void AppProvider::dropPodChanges() {
    m_podChanges.clear();
    m_podChangesDone = 0;
    m_podChangesTimer.stop();
}

QList<Pod> AppProvider::workloadPodsOf(const Pod &pod) const {
    return workloadPods(
        m_podModel.size(), [this](qsizetype row) -> const Pod & { return m_podModel.podAt(row); },
        pod);
}

void AppProvider::refreshAges() {
    if (m_podModel.refreshAges(m_kubectlService->now()))
        Q_EMIT changed();
#if defined(__GLIBC__)
    // A watch's events are parsed and freed all the time, on workers and here; the freed memory
    // lies scattered in the heaps and the RSS creeps up (about 5 MB in 10 minutes of 200 changes
    // a second) while what is in use stays flat. Handed back now and then, on a worker: walking
    // the heaps takes a few milliseconds.
    if (++m_agesSinceTrim >= kAgesPerTrim) {
        m_agesSinceTrim = 0;
        (void)QtConcurrent::run([] { malloc_trim(0); });
    }
#endif
}

void AppProvider::setLive(bool live) {
    if (live == m_live || (live && m_quitting))
        return;
    m_live = live;
    if (live) {
        m_fallbackTimer.start();
        m_ageTimer.start();
        // A list's version is needed to watch from: both are listed again (rows change in place).
        if (m_currentConfig && !m_isLoading) {
            reloadNamespacesQuietly();
            reloadPodsQuietly();
        }
    } else {
        stopWatches();
        m_fallbackTimer.stop();
        m_ageTimer.stop();
        m_liveNotice.reset();
    }
    Q_EMIT liveChanged();
}

void AppProvider::setFallbackInterval(std::chrono::milliseconds interval) {
    m_fallbackTimer.setInterval(interval);
}

QVariant AppProvider::liveNoticeVariant() const {
    return m_liveNotice ? QVariant(*m_liveNotice) : QVariant();
}

void AppProvider::watchPods(const KubectlService::Listing<Pod> &listing) {
    m_podsRelistPending = false;
    dropPodChanges();
    if (m_live && !m_watchRefused && !m_quitting)
        m_podWatch->start(listing.collection, listing.resourceVersion);
}

void AppProvider::watchNamespaces(const KubectlService::Listing<Namespace> &listing) {
    m_namespacesRelistPending = false;
    if (m_live && !m_watchRefused && !m_quitting)
        m_namespaceWatch->start(listing.collection, listing.resourceVersion);
}

void AppProvider::stopWatches() {
    m_podsRelistPending = false;
    m_namespacesRelistPending = false;
    m_podWatch->stop();
    dropPodChanges();
    m_namespaceWatch->stop();
}

void AppProvider::watchRefused(const QString &why) {
    stopWatches();
    m_watchRefused = true;
    const QString cause = why.section(QLatin1Char('\n'), 0, 0).trimmed().left(300);
    m_liveNotice = QStringLiteral("Not live: the cluster refuses to watch (") + cause +
                   QStringLiteral("). The lists are read again every ") +
                   QString::number(kFallbackInterval.count()) + QStringLiteral(" s.");
    Q_EMIT liveChanged();
}

void AppProvider::applyNamespaceChanges(const QList<WatchEvent> &events) {
    QList<Namespace> namespaces = m_namespaces;
    const auto byName = [](const Namespace &ns, const QString &name) { return ns.name < name; };
    for (const WatchEvent &event : events) {
        const auto *ns = std::get_if<Namespace>(&event.object);
        if (!ns)
            continue;
        // A cluster has some hundreds of namespaces at most: looked up one by one.
        const auto at = std::find_if(namespaces.begin(), namespaces.end(),
                                     [ns](const Namespace &n) { return n.name == ns->name; });
        if (event.type == WatchEvent::Type::Deleted) {
            if (at != namespaces.end())
                namespaces.erase(at);
        } else if (at != namespaces.end()) {
            *at = *ns;
        } else {
            // Where the server's listing (sorted by name) would have it.
            namespaces.insert(
                std::lower_bound(namespaces.begin(), namespaces.end(), ns->name, byName), *ns);
        }
    }
    if (namespaces == m_namespaces)
        return;
    m_namespaces = std::move(namespaces);
    m_namespaceModel.update(m_namespaces);
    Q_EMIT changed();
}
