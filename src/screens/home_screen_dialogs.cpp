// HomeScreenState: the flows that run after a dialog has closed (custom command, namespace and
// secret creation, cluster selection, addition and removal).
#include "screens/home_screen_state.h"

#include "providers/app_provider.h"

namespace {

// The operation gives the record it made, or null when it ran nothing (no cluster selected):
// then no dialog opens. Another command ending meanwhile has a record of its own.
void report(const QPointer<HomeScreenState> &screen, const CommandRecord &record,
            const QString &title) {
    if (!screen || !record)
        return;
    Q_EMIT screen->commandResultReady(title, QVariant::fromValue(*record));
}

} // namespace

void HomeScreenState::runCustomCommand(const QString &command) {
    customCommandFlow(command);
}

void HomeScreenState::createNamespace(const QString &name) {
    createNamespaceFlow(name);
}

void HomeScreenState::createSecret(const QVariantMap &values) {
    createSecretFlow(values.value(QStringLiteral("name")).toString(),
                     values.value(QStringLiteral("server")).toString(),
                     values.value(QStringLiteral("username")).toString(),
                     values.value(QStringLiteral("password")).toString(),
                     values.value(QStringLiteral("email")).toString());
}

void HomeScreenState::selectCluster(const QString &name, const QString &path) {
    selectClusterFlow(KubeConfig{name, path});
}

void HomeScreenState::addCluster(const QString &name, const QString &path) {
    addClusterFlow(KubeConfig{name, path});
}

void HomeScreenState::removeCluster(const QString &name) {
    removeClusterFlow(name);
}

// The flows keep only guarded pointers across their waits: the screen may be gone when the
// provider's operation ends, and then nothing more happens.

QCoro::Task<> HomeScreenState::customCommandFlow(QString command) {
    const QPointer<HomeScreenState> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    report(screen, co_await provider->executeCustomCommand(std::move(command)),
           QStringLiteral("Custom Command"));
}

QCoro::Task<> HomeScreenState::createNamespaceFlow(QString name) {
    const QPointer<HomeScreenState> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    report(screen, co_await provider->createNamespace(std::move(name)),
           QStringLiteral("Create Namespace"));
}

QCoro::Task<> HomeScreenState::createSecretFlow(QString name, QString server, QString username,
                                                QString password, QString email) {
    const QPointer<HomeScreenState> screen(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    // Handed over, not copied: this frame keeps no copy of the password while kubectl runs.
    const CommandRecord made = co_await provider->createDockerRegistrySecret(
        std::move(name), std::move(server), std::move(username), std::move(password),
        std::move(email));
    report(screen, made, QStringLiteral("Create Docker Registry Secret"));
}

QCoro::Task<> HomeScreenState::selectClusterFlow(KubeConfig config) {
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    co_await provider->setKubeConfig(std::move(config));
}

QCoro::Task<> HomeScreenState::addClusterFlow(KubeConfig config) {
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    // Selected whether or not saving worked: the selection's outcome then sets the error.
    co_await provider->addKubeConfig(config);
    if (!provider)
        co_return;
    co_await provider->setKubeConfig(std::move(config));
}

QCoro::Task<> HomeScreenState::removeClusterFlow(QString name) {
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    co_await provider->removeKubeConfig(std::move(name));
}
