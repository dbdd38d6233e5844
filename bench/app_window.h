#pragma once

#include "platform/window_controller.h"
#include "providers/app_provider.h"
#include "services/config_service.h"
#include "shell/app_theme.h"
#include "shell/provider_scope.h"

#include <QCoroQml>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

// The whole application in its window, started as the benches of whole flows start it: from a
// documents directory `work` whose config.yaml names one cluster, "bench", at `kubeconfig` (the
// user's own file, read without asking), in the Material style and the theme's font, the window
// 1280 x 800 and shown once ready. The engine is set up at construction; load() opens the main
// window, so that a bench can start measuring between the two.
class BenchApplication {
public:
    BenchApplication(const QString &work, const QString &kubeconfig) {
        QFile config(work + QStringLiteral("/config.yaml"));
        if (config.open(QIODevice::WriteOnly))
            config.write("kube-configs:\n  - name: \"bench\"\n    path: \"" + kubeconfig.toUtf8() +
                         "\"\n");
        config.close();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QCoro::Qml::registerTypes();
        QGuiApplication::setFont(QFont(AppThemeSingleton::fontFamily()));
        ProviderScope::setFactory([work] {
            return new AppProvider(
                std::make_unique<ConfigService>([work] { return work; }, [work] { return work; }));
        });
        m_controller.waitUntilReadyToShow({QSize(1280, 800), true, QStringLiteral("Quillmar")},
                                          [this] {
                                              m_controller.show();
                                              m_controller.focus();
                                          });
        WindowController::install(&m_engine, &m_controller);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
    }

    // Opens the main window and finds its state; false when the window could not be made.
    bool load() {
        m_engine.load(QUrl(QStringLiteral("qrc:/Quillmar/shell/Main.qml")));
        window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().value(0));
        if (!window)
            return false;
        routerState = window->property("router").value<QObject *>()->property("routerState")
                          .value<QObject *>();
        provider = routerState->property("provider").value<AppProvider *>();
        return provider != nullptr;
    }

    QQuickWindow *window = nullptr;
    QObject *routerState = nullptr;
    AppProvider *provider = nullptr;

private:
    WindowController m_controller{nullptr}; // outlives the engine, which uses it
    QQmlApplicationEngine m_engine;
};
