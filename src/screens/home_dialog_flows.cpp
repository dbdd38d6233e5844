#include "screens/home_dialog_flows.h"

#include "providers/app_provider.h"

namespace {

// The operation gives the record it made, or null when it ran nothing (no cluster selected):
// then no dialog opens. Another command ending meanwhile has a record of its own.
void report(const QPointer<HomeDialogFlows> &flows, const CommandRecord &record,
            const QString &title) {
    if (!flows || !record)
        return;
    Q_EMIT flows->commandResultReady(title, QVariant::fromValue(*record));
}

} // namespace

void HomeDialogFlows::runCustomCommand(const QString &command) {
    customCommandFlow(command);
}

void HomeDialogFlows::createNamespace(const QString &name) {
    createNamespaceFlow(name);
}

void HomeDialogFlows::createSecret(const QVariantMap &values) {
    createSecretFlow(values.value(QStringLiteral("name")).toString(),
                     values.value(QStringLiteral("server")).toString(),
                     values.value(QStringLiteral("username")).toString(),
                     values.value(QStringLiteral("password")).toString(),
                     values.value(QStringLiteral("email")).toString());
}

void HomeDialogFlows::selectCluster(const QString &name, const QString &path) {
    selectClusterFlow(KubeConfig{name, path});
}

void HomeDialogFlows::addCluster(const QString &name, const QString &path) {
    addClusterFlow(KubeConfig{name, path});
}

void HomeDialogFlows::removeCluster(const QString &name) {
    removeClusterFlow(name);
}

// The flows keep only guarded pointers across their waits: the flows may be gone when the
// provider's operation ends, and then nothing more happens.

QCoro::Task<> HomeDialogFlows::customCommandFlow(QString command) {
    const QPointer<HomeDialogFlows> flows(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    report(flows, co_await provider->executeCustomCommand(std::move(command)),
           QStringLiteral("Custom Command"));
}

QCoro::Task<> HomeDialogFlows::createNamespaceFlow(QString name) {
    const QPointer<HomeDialogFlows> flows(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    report(flows, co_await provider->createNamespace(std::move(name)),
           QStringLiteral("Create Namespace"));
}

QCoro::Task<> HomeDialogFlows::createSecretFlow(QString name, QString server, QString username,
                                                QString password, QString email) {
    const QPointer<HomeDialogFlows> flows(this);
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    // Handed over, not copied: this frame keeps no copy of the password while kubectl runs.
    const CommandRecord made = co_await provider->createDockerRegistrySecret(
        std::move(name), std::move(server), std::move(username), std::move(password),
        std::move(email));
    report(flows, made, QStringLiteral("Create Docker Registry Secret"));
}

QCoro::Task<> HomeDialogFlows::selectClusterFlow(KubeConfig config) {
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    co_await provider->setKubeConfig(std::move(config));
}

QCoro::Task<> HomeDialogFlows::addClusterFlow(KubeConfig config) {
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    // Selected whether or not saving worked: the selection's outcome then sets the error.
    co_await provider->addKubeConfig(config);
    if (!provider)
        co_return;
    co_await provider->setKubeConfig(std::move(config));
}

QCoro::Task<> HomeDialogFlows::removeClusterFlow(QString name) {
    const QPointer<AppProvider> provider = m_provider;
    if (!provider)
        co_return;
    co_await provider->removeKubeConfig(std::move(name));
}
