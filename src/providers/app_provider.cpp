/*
 * Holds the state behind the screens (selected cluster and namespace, pod and namespace lists,
 * errors, loading flag) and fills it by awaiting kubectl runs in coroutines. A load takes a ticket
 * from a counter and uses its reply only while that ticket is the newest, so a later load, a
 * cluster change or quitting discards older replies. A finished listing replaces or updates its
 * model and is then handed to a watch. Quiet reloads keep their failures apart from the main error
 * and leave the loading flag alone. Fields are set before changed() is emitted, because listeners
 * read them then.
 */
#include "providers/app_provider.h"

#include "services/config_service.h"
#include "services/kubectl_service.h"
#include "utils/exception.h"

#include <QCoreApplication>

#include <limits>

namespace {

// Reloads after a custom command: words that change the cluster, matched as exact,
// case-sensitive substrings of what the user typed.
bool changesCluster(const QString &command) {
    // A loose match costs no more than an extra reload: "get pod my-create-job" counts as a change
    // too.
    return command.contains(QStringLiteral("create")) ||
           command.contains(QStringLiteral("delete")) || command.contains(QStringLiteral("apply"));
}

} // namespace

AppProvider::AppProvider(QObject *parent)
    : AppProvider(std::make_unique<ConfigService>(), parent) {}

AppProvider::AppProvider(std::unique_ptr<ConfigService> configService, QObject *parent)
    : QObject(parent), m_configService(std::move(configService)),
      m_kubectlService(std::make_unique<KubectlService>()) {
    // A null service from the caller is replaced by the default one, so the other methods use the
    // pointer without a test.
    if (!m_configService)
        m_configService = std::make_unique<ConfigService>();
    m_kubectlService->setSlowRunsChanged([this] { Q_EMIT slowCommandsChanged(); });
    // The list calls this for each new forward, so none starts without a selected cluster or once
    // quitting has begun.
    m_portForwards = std::make_unique<PortForwardList>(
        *m_kubectlService, [this] { return m_currentConfig.has_value() && !m_quitting; });
    setUpLive();
    // Without an event loop turn after this, kubectl children would outlive the application.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppProvider::quit);
}

AppProvider::~AppProvider() {
    // The operations waiting for a child resume inside shutdown(), while the members are alive.
    blockSignals(true);
    // Does nothing when aboutToQuit has run it already. With signals blocked, operations that
    // resume here cannot reach listeners of a half-destroyed object.
    quit();
    // The callback captures this object, so it is dropped before the members go.
    m_kubectlService->setSlowRunsChanged({});
}

// Runs once, from aboutToQuit or the destructor, whichever comes first. The flag is set before
// anything is stopped, because operations resumed by the shutdown test it: record() then stores
// nothing and the quiet reloads do not start.
void AppProvider::quit() {
    if (m_quitting)
        return;
    m_quitting = true;
    stopWatches();
    m_fallbackTimer.stop();
    m_ageTimer.stop();
    // Loads ended now must not empty the lists or set an error.
    ++m_namespacesRequest;
    ++m_podsRequest;
    m_portForwards->stopAll();
    m_kubectlService->shutdown();
}

// Keeps the result as the last command and sets or clears the error to match it. It returns null
// while quitting, and callers use that to skip their follow-up reload.
CommandRecord AppProvider::record(const CommandResult &result) {
    if (m_quitting)
        return nullptr;
    m_lastCommandResult = std::make_shared<const CommandResult>(result);
    m_error = result.success ? std::nullopt : std::optional<QString>(result.error);
    return m_lastCommandResult;
}

void AppProvider::stopCommand(quint64 id) {
    m_kubectlService->stop(id);
}

void AppProvider::setSlowCommandThreshold(std::chrono::milliseconds threshold) {
    m_kubectlService->setSlowRunThreshold(threshold);
}

QVariantList AppProvider::slowCommandsVariant() const {
    QVariantList list;
    for (const KubectlService::SlowRun &run : m_kubectlService->slowRuns())
        list.append(QVariantMap{{QStringLiteral("id"), run.id},
                                {QStringLiteral("commandLine"), run.commandLine}});
    return list;
}

// Clearing a list that is already empty is skipped, so selecting the first cluster does not reset
// the model for nothing.
void AppProvider::setPods(QList<Pod> pods) {
    if (pods.isEmpty() && m_podModel.size() == 0)
        return;
    m_podModel.reset(pods);
}

void AppProvider::setNamespaces(QList<Namespace> namespaces) {
    if (namespaces.isEmpty() && m_namespaces.isEmpty())
        return;
    // The list is kept beside the model because the quiet reload compares the next listing with
    // it.
    m_namespaces = std::move(namespaces);
    m_namespaceModel.reset(m_namespaces);
}

QCoro::Task<> AppProvider::initialize() {
    setLoading(true);
    try {
        co_await m_configService->initialize();
    } catch (...) {
        // The error is kept and the start goes on. With no cluster to select, it is still set when
        // loading ends.
        m_error = currentExceptionText();
    }
    // A start directory's config.yaml waits for the user: the loading view stays, with the
    // question over it, and nothing of the file reaches kubectl meanwhile.
    if (m_configService->pendingConsent()) {
        // The loading flag stays true on this path; selectStartCluster() clears it after the user
        // has answered.
        Q_EMIT changed();
        co_return;
    }
    co_await selectStartCluster();
}

void AppProvider::answerConfigConsent(bool useStartDirectoryFile) {
    resolveConfigConsent(useStartDirectoryFile); // runs on by itself; reports through changed()
}

QCoro::Task<> AppProvider::resolveConfigConsent(bool useStartDirectoryFile) {
    // An answer counts only while a question is open, so a stray call cannot select the start
    // cluster again.
    if (!m_configService->pendingConsent() || m_quitting)
        co_return;
    try {
        co_await m_configService->answerConsent(useStartDirectoryFile);
    } catch (...) {
        m_error = currentExceptionText();
    }
    co_await selectStartCluster();
}

// Gives QML the open question as a map, or undefined when there is none. A missing default cluster
// or problem is undefined inside the map as well.
QVariant AppProvider::configConsentVariant() const {
    const auto &pending = m_configService->pendingConsent();
    if (!pending)
        return {};
    QVariantList clusters;
    for (const KubeConfig &cluster : pending->kubeConfigs)
        clusters.append(QVariant::fromValue(cluster));
    return QVariantMap{
        {QStringLiteral("path"), pending->path},
        {QStringLiteral("clusters"), clusters},
        {QStringLiteral("defaultCluster"),
         pending->defaultCluster ? QVariant(*pending->defaultCluster) : QVariant()},
        {QStringLiteral("problem"), pending->problem ? QVariant(*pending->problem) : QVariant()}};
}

QCoro::Task<> AppProvider::selectStartCluster() {
    m_config = m_configService->config();
    if (hasConfigs()) {
        try {
            const QList<KubeConfig> &configs = m_config->kubeConfigs;
            // The first cluster is the fallback. With clusters a and b, a default of b selects b,
            // while a default of c matches nothing and leaves a.
            KubeConfig chosen = configs.first();
            if (m_config->defaultCluster) {
                for (const KubeConfig &config : configs) {
                    if (config.name == *m_config->defaultCluster) {
                        chosen = config;
                        break;
                    }
                }
            }
            co_await setKubeConfig(chosen);
            m_error.reset();
        } catch (...) {
            m_error = currentExceptionText();
        }
    }
    setLoading(false);
}

// Switches everything to another cluster. The service gets the new path and namespace first, then
// the old cluster's loads, watches and forwards are ended and the lists emptied, and only then are
// the namespaces and after them the pods loaded. The parameter is a copy, since a reference could
// dangle once the coroutine has suspended.
QCoro::Task<> AppProvider::setKubeConfig(KubeConfig config) {
    m_currentConfig = config;
    m_kubectlService->setKubeconfigPath(config.path);
    m_currentNamespace = QStringLiteral("default");
    m_kubectlService->setNamespaceName(QStringLiteral("default"));
    // Makes a readContextNamespace() still waiting drop its answer. That reader returns without
    // clearing its flag, so the flag is cleared here; otherwise the new cluster's context
    // namespace would not be read.
    ++m_contextNamespaceRequest;
    m_readingContextNamespace = false;
    if (m_contextNamespace) {
        m_contextNamespace.reset();
        Q_EMIT contextNamespaceChanged();
    }
    try {
        // Loads of the previous cluster still under way must not fill the emptied lists; their
        // children are ended.
        ++m_namespacesRequest;
        ++m_podsRequest;
        stopWatches();
        m_kubectlService->stopListings();
        m_portForwards->stopAll();
        // The condition after this joins its two exchanges with | rather than ||, so the notice is
        // cleared even when a watch had been refused.
        m_quietError.reset();
        // Another cluster may allow watches.
        if (std::exchange(m_watchRefused, false) | bool(std::exchange(m_liveNotice, std::nullopt)))
            Q_EMIT liveChanged();
        // Emptied before the loads, so the old cluster's rows do not stand under the new one while
        // kubectl works.
        setNamespaces({});
        setPods({});
        co_await loadNamespaces();
        co_await loadPods();
        m_error.reset();
        Q_EMIT changed();
    } catch (...) {
        m_error = currentExceptionText();
        Q_EMIT changed();
    }
}

QCoro::Task<> AppProvider::loadNamespaces() {
    if (!m_currentConfig)
        co_return;
    setLoading(true);
    // Example: this load takes ticket 5, a cluster change raises the counter to 6, and the reply
    // is dropped because 5 is no longer the newest.
    const quint64 ticket = ++m_namespacesRequest;
    m_namespaceWatch->stop();
    try {
        // The service gets the same test as a callback, so that it can learn during the listing
        // that the reply is no longer wanted.
        KubectlService::StillWanted wanted = [this, ticket] {
            return ticket == m_namespacesRequest;
        };
        // An empty sink: namespaces are not shown page by page but taken whole from the listing.
        KubectlService::PageSink<Namespace> whole;
        KubectlService::Listing<Namespace> listing =
            co_await m_kubectlService->listNamespaces(std::move(wanted), std::move(whole));
        if (ticket == m_namespacesRequest) {
            // The items are moved out here, so watchNamespaces() gets the listing without them.
            setNamespaces(std::move(listing.items));
            m_error.reset();
            watchNamespaces(listing);
        }
    } catch (...) {
        // An outdated load that fails touches neither the error nor the list, since its child may
        // have been ended on purpose.
        if (ticket == m_namespacesRequest) {
            m_error = currentExceptionText();
            setNamespaces({});
        }
    }
    setLoading(false);
}

// Works like loadNamespaces(), but shows a long list page by page. The sink passes each page to
// takePodPage(), and the end of the listing shows what is still waiting.
QCoro::Task<> AppProvider::loadPods() {
    if (!m_currentConfig)
        co_return;
    setLoading(true);
    const quint64 ticket = ++m_podsRequest;
    m_podWatch->stop();
    dropPodChanges();
    // Shared by the sink and this coroutine, so the collected pages last as long as either needs
    // them.
    const auto pages = std::make_shared<PodPages>();
    try {
        // (Named, not made inside the co_await expression: GCC 12 would destroy the
        // temporaries twice.)
        KubectlService::StillWanted wanted = [this, ticket] { return ticket == m_podsRequest; };
        KubectlService::PageSink<Pod> sink =
            [this, ticket, pages](QList<Pod> items, const ListMeta &meta, bool restart) {
                if (ticket == m_podsRequest)
                    takePodPage(*pages, std::move(items), meta, restart);
            };
        KubectlService::Listing<Pod> listing = co_await m_kubectlService->listPods(
            m_currentNamespace, std::move(wanted), std::move(sink));
        if (ticket == m_podsRequest) {
            // With earlier pages on screen, the waiting rest is appended, which leaves the rows
            // before it in place. Otherwise the whole list fitted one page and replaces the model
            // in one step, even when it is empty.
            if (pages->shown)
                m_podModel.append(std::exchange(pages->waiting, {}));
            else
                setPods(std::exchange(pages->waiting, {}));
            // Zero means that no total is awaited any more; the failure path sets it too.
            m_podsExpected = 0;
            m_error.reset();
            m_quietError.reset();
            watchPods(listing);
        }
    } catch (...) {
        if (ticket == m_podsRequest) {
            m_error = currentExceptionText();
            m_podsExpected = 0;
            setPods({});
        }
    }
    setLoading(false);
}

// Collects one page and shows it if more will follow. With pages of 500, 500 and 200 pods, the
// first replaces the list, the second is appended, and the third has no continue token and waits
// for loadPods() to append it.
void AppProvider::takePodPage(PodPages &pages, QList<Pod> items, const ListMeta &meta,
                              bool restart) {
    if (restart) {
        // The listing began again from its start. Items not yet shown are dropped, and the next
        // page shown replaces the old rows instead of following them, which would give duplicates.
        pages.shown = false;
        pages.waiting.clear();
    }
    pages.waiting.append(std::move(items));
    // The last page shows with the end of the listing; a list of one page is shown once.
    if (meta.continueToken.isEmpty())
        return;
    if (pages.shown) {
        m_podModel.append(std::exchange(pages.waiting, {}));
    } else {
        setPods(std::exchange(pages.waiting, {}));
        pages.shown = true;
    }
    // With 500 rows shown and 700 reported as remaining, 1200 are expected. Without a reported
    // count, the total is just the rows so far. The sum is done in 64 bits and capped to fit an
    // int.
    const qint64 expected = m_podModel.size() + meta.remainingItemCount.value_or(0);
    m_podsExpected = int(std::min<qint64>(expected, std::numeric_limits<int>::max()));
    Q_EMIT changed();
}

// Sets the namespace and loads its pods. An absent value stays absent for the listing and becomes
// an empty name for the service; in that case the context's own namespace is read too, unless it
// is known or already being read.
QCoro::Task<> AppProvider::setNamespace(std::optional<QString> ns) {
    m_currentNamespace = ns;
    m_kubectlService->setNamespaceName(ns.value_or(QString()));
    try {
        co_await loadPods();
        m_error.reset();
        Q_EMIT changed();
    } catch (...) {
        m_error = currentExceptionText();
        Q_EMIT changed();
    }
    // The listing has read it already (kubectl is asked once per cluster); this hands it on.
    if (!ns && !m_contextNamespace && !m_readingContextNamespace && m_currentConfig)
        readContextNamespace();
}

// Refreshes the pods without the loading flag or the main error. False means that nothing was
// tried, for want of a cluster or because of quitting; a failed or overtaken reload still returns
// true.
QCoro::Task<bool> AppProvider::reloadPodsQuietly() {
    if (!m_currentConfig || m_quitting)
        co_return false;
    const quint64 ticket = ++m_podsRequest;
    KubectlService::Listing<Pod> listing;
    std::optional<QString> failure;
    try {
        KubectlService::StillWanted wanted = [this, ticket] { return ticket == m_podsRequest; };
        KubectlService::PageSink<Pod> whole;
        listing = co_await m_kubectlService->listPods(m_currentNamespace, std::move(wanted),
                                                      std::move(whole));
    } catch (...) {
        // Held back until the ticket has been tested, so the failure of an overtaken reload is not
        // reported.
        failure = currentExceptionText();
    }
    // A later load (or a cluster change) took over: this reply is not wanted.
    if (ticket != m_podsRequest)
        co_return true;
    if (failure) {
        // A failure that repeats with the same text is announced once, not on each reload.
        if (m_quietError != failure) {
            m_quietError = failure;
            Q_EMIT changed();
        }
        co_return true;
    }
    // Comparing first means that an unchanged listing leaves the model and its views undisturbed.
    const bool podsChanged = !m_podModel.holds(listing.items);
    if (podsChanged)
        m_podModel.update(listing.items);
    if (podsChanged || std::exchange(m_quietError, std::nullopt))
        Q_EMIT changed();
    // Reached only by the newest successful reload, so the watch is given the listing that the
    // model now shows.
    watchPods(listing);
    co_return true;
}

// Follows the same steps as reloadPodsQuietly() for the namespaces, sharing its quiet error, but
// does not tell the caller whether it ran.
QCoro::Task<> AppProvider::reloadNamespacesQuietly() {
    if (!m_currentConfig || m_quitting)
        co_return;
    const quint64 ticket = ++m_namespacesRequest;
    KubectlService::Listing<Namespace> listing;
    std::optional<QString> failure;
    try {
        KubectlService::StillWanted wanted = [this, ticket] {
            return ticket == m_namespacesRequest;
        };
        KubectlService::PageSink<Namespace> whole;
        listing = co_await m_kubectlService->listNamespaces(std::move(wanted), std::move(whole));
    } catch (...) {
        failure = currentExceptionText();
    }
    if (ticket != m_namespacesRequest)
        co_return;
    if (failure) {
        if (m_quietError != failure) {
            m_quietError = failure;
            Q_EMIT changed();
        }
        co_return;
    }
    if (listing.items != m_namespaces) {
        m_namespaces = std::move(listing.items);
        m_namespaceModel.update(m_namespaces);
        Q_EMIT changed();
    }
    watchNamespaces(listing);
}

QCoro::Task<CommandResult> AppProvider::deletePod(QString podName, QString ns) {
    if (!m_currentConfig)
        co_return CommandResult::failure(QStringLiteral("No cluster selected"));
    try {
        CommandResult result = co_await m_kubectlService->deletePod(podName, ns);
        // Awaited before returning, so the reload has ended by the time the caller gets the
        // result. A failed delete loads nothing.
        if (result.success)
            co_await loadPods();
        co_return result;
    } catch (...) {
        co_return CommandResult::failure(currentExceptionText());
    }
}

// Reads from the current namespace. The result goes only to the caller: it is not recorded as the
// last command and does not set the main error.
QCoro::Task<CommandResult> AppProvider::getPodLogs(QString podName, LogOptions options,
                                                   std::function<void(quint64)> started,
                                                   KubectlService::LogProgress progress) {
    if (!m_currentConfig)
        co_return CommandResult::failure(QStringLiteral("No cluster selected"));
    try {
        co_return co_await m_kubectlService->getLogs(podName, m_currentNamespace,
                                                     std::move(options), std::move(started),
                                                     std::move(progress));
    } catch (...) {
        co_return CommandResult::failure(currentExceptionText());
    }
}

QCoro::Task<PodEventsResult> AppProvider::getPodEvents(QString podName, std::optional<QString> ns) {
    PodEventsResult result;
    if (!m_currentConfig) {
        result.error = QStringLiteral("No cluster selected");
        co_return result;
    }
    try {
        PodEvents events = co_await m_kubectlService->getPodEvents(podName, std::move(ns));
        // Read while the object is still whole, before its events are moved out on the next line.
        result.moreCount = events.moreCount();
        result.events = std::move(events.events);
    } catch (...) {
        result.error = currentExceptionText();
    }
    co_return result;
}

QCoro::Task<CommandResult> AppProvider::getPodText(QString podName, std::optional<QString> ns,
                                                   KubectlService::PodTextKind kind) {
    if (!m_currentConfig)
        co_return CommandResult::failure(QStringLiteral("No cluster selected"));
    co_return co_await m_kubectlService->getPodText(std::move(podName), std::move(ns), kind);
}

QCoro::Task<CommandResult> AppProvider::followPodLogs(QString podName, LogOptions options,
                                                      std::function<void(quint64)> started,
                                                      std::function<void(QByteArray)> output) {
    if (!m_currentConfig)
        co_return CommandResult::failure(QStringLiteral("No cluster selected"));
    co_return co_await m_kubectlService->followLogs(podName, m_currentNamespace, std::move(options),
                                                    std::move(started), std::move(output));
}

// Runs a command the user typed and records its result. The returned record is null without a
// cluster, while quitting, or when the run threw before a record was made.
QCoro::Task<CommandRecord> AppProvider::executeCustomCommand(QString command) {
    if (!m_currentConfig)
        co_return CommandRecord();
    setLoading(true);
    CommandRecord made;
    try {
        made = record(co_await m_kubectlService->executeCustomCommand(command));
        // "create namespace demo" reloads the namespaces and "apply -f web.yaml" the pods, while
        // "get pods" reloads nothing.
        if (made && changesCluster(command)) {
            if (command.contains(QStringLiteral("namespace")))
                co_await loadNamespaces();
            else
                co_await loadPods();
        }
    } catch (...) {
        m_error = currentExceptionText();
    }
    setLoading(false);
    co_return made;
}

QCoro::Task<CommandRecord> AppProvider::createDockerRegistrySecret(QString name, QString server,
                                                                   QString username,
                                                                   QString password,
                                                                   QString email) {
    if (!m_currentConfig)
        co_return CommandRecord();
    setLoading(true);
    CommandRecord made;
    try {
        // The secret goes into the current namespace. Neither list shows secrets, so no reload
        // follows.
        made = record(co_await m_kubectlService->createDockerRegistrySecret(
            name, server, username, std::move(password), email, m_currentNamespace));
    } catch (...) {
        m_error = currentExceptionText();
    }
    setLoading(false);
    co_return made;
}

QCoro::Task<CommandRecord> AppProvider::createNamespace(QString name) {
    if (!m_currentConfig)
        co_return CommandRecord();
    setLoading(true);
    CommandRecord made;
    try {
        // Kept in its own variable because loadNamespaces() sets or clears the error itself; the
        // result is needed afterwards to put the error of the create back in charge.
        const CommandResult result = co_await m_kubectlService->createNamespace(name);
        made = record(result);
        if (made && result.success)
            co_await loadNamespaces();
        // A failed reload does not turn a successful create into an error.
        if (made)
            m_error = result.success ? std::nullopt : std::optional<QString>(result.error);
    } catch (...) {
        m_error = currentExceptionText();
    }
    setLoading(false);
    co_return made;
}

QCoro::Task<> AppProvider::addKubeConfig(KubeConfig config) {
    try {
        co_await m_configService->addKubeConfig(std::move(config));
        // The service owns the stored configuration; this copy is taken again after each change so
        // that the cluster list shows it. The selected cluster stays as it was.
        m_config = m_configService->config();
        m_error.reset();
        Q_EMIT changed();
    } catch (...) {
        m_error = currentExceptionText();
        Q_EMIT changed();
    }
}

QCoro::Task<> AppProvider::removeKubeConfig(QString name) {
    try {
        co_await m_configService->removeKubeConfig(name);
        m_config = m_configService->config();
        // Removing a cluster that is not selected changes only the configuration; the lists and
        // forwards stay.
        if (m_currentConfig && m_currentConfig->name == name) {
            // Cleared before the forwards are stopped, so that none can be started in between. No
            // other cluster is picked, and loads return at once until one is selected.
            m_currentConfig.reset();
            m_currentNamespace.reset();
            // Loads of the removed cluster still under way must not refill the lists.
            ++m_namespacesRequest;
            ++m_podsRequest;
            stopWatches();
            m_kubectlService->stopListings();
            m_portForwards->stopAll();
            m_quietError.reset();
            setNamespaces({});
            setPods({});
        }
        m_error.reset();
        Q_EMIT changed();
    } catch (...) {
        m_error = currentExceptionText();
        Q_EMIT changed();
    }
}

bool AppProvider::hasConfigs() const {
    return m_config && !m_config->kubeConfigs.isEmpty();
}

// Emits changed() even when the flag keeps its value. Callers rely on this to announce the error
// or configuration they set just before.
void AppProvider::setLoading(bool loading) {
    m_isLoading = loading;
    Q_EMIT changed();
}

void AppProvider::clearError() {
    m_error.reset();
    Q_EMIT changed();
}

// An absent value becomes an empty QVariant, which QML sees as undefined. The accessors below for
// single values follow the same rule.
QVariant AppProvider::errorVariant() const {
    return m_error ? QVariant(*m_error) : QVariant();
}

QVariant AppProvider::quietErrorVariant() const {
    return m_quietError ? QVariant(*m_quietError) : QVariant();
}

QVariant AppProvider::currentConfigVariant() const {
    return m_currentConfig ? QVariant::fromValue(*m_currentConfig) : QVariant();
}

QVariant AppProvider::currentNamespaceVariant() const {
    return m_currentNamespace ? QVariant(*m_currentNamespace) : QVariant();
}

QCoro::Task<> AppProvider::readContextNamespace() {
    // The counter is read, not raised: the flag already keeps a second read from starting, and
    // only a new cluster selection has to outdate this one.
    const quint64 ticket = m_contextNamespaceRequest;
    m_readingContextNamespace = true;
    QString ns = co_await m_kubectlService->contextNamespace();
    // A new cluster selection took over, or the application is quitting.
    if (ticket != m_contextNamespaceRequest || m_quitting)
        co_return;
    m_readingContextNamespace = false;
    m_contextNamespace = std::move(ns);
    Q_EMIT contextNamespaceChanged();
}

QVariant AppProvider::contextNamespaceVariant() const {
    return m_contextNamespace ? QVariant(*m_contextNamespace) : QVariant();
}

// Before a configuration is loaded this is an empty list, not undefined, so QML can use it as a
// model from the start.
QVariantList AppProvider::kubeConfigsVariant() const {
    QVariantList list;
    if (m_config) {
        list.reserve(m_config->kubeConfigs.size());
        for (const KubeConfig &config : m_config->kubeConfigs)
            list.append(QVariant::fromValue(config));
    }
    return list;
}
