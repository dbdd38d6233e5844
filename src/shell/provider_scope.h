#pragma once

#include "shell/app_provider_foreign.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>

// Provides the application's single AppProvider to everything below the root. The instance is
// made on the first request (the router's first build), its `initialize` is started at once and
// not awaited. It lives as long as the scope (the root of the element tree).
class ProviderScope : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using Factory = std::function<AppProvider *()>;

    using QObject::QObject;
    ~ProviderScope() override;

    Q_INVOKABLE AppProvider *provider();

    // Tests: how the next providers are made (e.g. over injected config directories).
    // An empty factory restores the default.
    static void setFactory(Factory factory);

private:
    QPointer<AppProvider> m_provider;
};
