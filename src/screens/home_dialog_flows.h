#pragma once

#include "models/kube_config.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantMap>

class AppProvider;

// What runs after one of the home screen's dialogs has closed: a custom command, namespace and
// secret creation, and choosing, adding or removing a cluster. The dialogs themselves are QML.
class HomeDialogFlows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home screen state")

public:
    using QObject::QObject;

    void setProvider(AppProvider *provider) { m_provider = provider; }

    Q_INVOKABLE void runCustomCommand(const QString &command);
    Q_INVOKABLE void createNamespace(const QString &name);
    Q_INVOKABLE void
    createSecret(const QVariantMap &values); // name, server, username, password, email
    Q_INVOKABLE void selectCluster(const QString &name, const QString &path);
    Q_INVOKABLE void addCluster(const QString &name, const QString &path);
    Q_INVOKABLE void removeCluster(const QString &name);
    // The flows the invokables start, awaitable. A create or custom command announces its
    // outcome through commandResultReady only when the provider recorded a new result.
    QCoro::Task<> customCommandFlow(QString command);
    QCoro::Task<> createNamespaceFlow(QString name);
    QCoro::Task<> createSecretFlow(QString name, QString server, QString username, QString password,
                                   QString email);
    QCoro::Task<> selectClusterFlow(KubeConfig config);
    QCoro::Task<> addClusterFlow(KubeConfig config); // then selects it
    QCoro::Task<> removeClusterFlow(QString name);

Q_SIGNALS:
    // Open the command result dialog with this title and result (a CommandResult gadget).
    void commandResultReady(const QString &title, const QVariant &result);

private:
    QPointer<AppProvider> m_provider;
};
