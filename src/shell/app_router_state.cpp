/*
 * Derives the page from the provider's state and has the window maximised when configurations
 * appear. The provider's notifications lead to evaluate(), which compares the outcome with the
 * stored page and flag and emits only on a difference. Maximising is put off to a later frame or
 * event loop turn. onConfigAdded() stands apart and drives the provider itself.
 */
#include "shell/app_router_state.h"

#include "platform/window_controller.h"

#include <QTimer>

AppRouterState::AppRouterState(QObject *parent) : QObject(parent) {}

AppRouterState::~AppRouterState() = default;

void AppRouterState::setProvider(AppProvider *provider) {
    if (m_provider == provider)
        return;
    // Without this, a replaced provider that lives on would keep triggering evaluate().
    if (m_providerConnection)
        disconnect(m_providerConnection);
    m_provider = provider;
    if (provider)
        m_providerConnection =
            connect(provider, &AppProvider::changed, this, &AppRouterState::evaluate);
    Q_EMIT providerChanged();
    evaluate();
}

WindowController *AppRouterState::windowController() const {
    return m_windowController;
}

void AppRouterState::setWindowController(WindowController *controller) {
    if (m_windowController == controller)
        return;
    m_windowController = controller;
    Q_EMIT windowControllerChanged();
}

void AppRouterState::setWindow(QQuickWindow *window) {
    if (m_window == window)
        return;
    m_window = window;
    Q_EMIT windowChanged();
}

void AppRouterState::evaluate() {
    if (!m_provider)
        return;
    const bool hasConfigs = m_provider->hasConfigs();
    bool maximizedChanged = false;
    // The flag is set before scheduling, so repeated notifications do not schedule again. Losing
    // all configurations clears it, and the next one to appear maximises the window again.
    if (!m_hasMaximized && hasConfigs) {
        m_hasMaximized = true;
        maximizedChanged = true;
        scheduleMaximize();
    } else if (!hasConfigs && m_hasMaximized) {
        m_hasMaximized = false;
        maximizedChanged = true;
    }
    // The loading page only while the configuration itself has not been read yet.
    QString page;
    if (m_provider->isLoading() && !m_provider->configLoaded())
        page = QStringLiteral("loading");
    else if (hasConfigs)
        page = QStringLiteral("home");
    else
        page = QStringLiteral("setup");
    if (page != m_page || maximizedChanged) {
        m_page = page;
        Q_EMIT changed();
    }
}

void AppRouterState::scheduleMaximize() {
    // After the frame that shows the new page has been drawn (a hidden window draws its first
    // frame when it is shown). Without a window, the next turn of the event loop stands in.
    if (m_window) {
        // The lambda must end a connection that exists only once connect() has returned, so both
        // share it through a pointer.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(
            m_window, &QQuickWindow::frameSwapped, this,
            [this, connection] {
                disconnect(*connection);
                maximizeWindow();
            },
            Qt::QueuedConnection);
        // Asks for a frame, as an idle scene might not swap one by itself.
        m_window->update();
    } else {
        QTimer::singleShot(0, this, [this] { maximizeWindow(); });
    }
}

QCoro::Task<> AppRouterState::maximizeWindow() {
    if (m_windowController)
        m_windowController->maximize();
    co_return;
}

QCoro::Task<> AppRouterState::onConfigAdded(KubeConfig config) {
    // The provider may be destroyed while the add is awaited, which the second check catches. The
    // local pointer also keeps both steps on one provider if setProvider() is called meanwhile.
    QPointer<AppProvider> provider = m_provider;
    if (!provider)
        throw ConfigAddFailure(QStringLiteral("Exception: No application state"));
    co_await provider->addKubeConfig(config);
    if (!provider)
        throw ConfigAddFailure(QStringLiteral("Exception: No application state"));
    // Tested before selecting, so a configuration that failed to be added is not selected.
    if (const auto &error = provider->error())
        throw ConfigAddFailure(*error);
    co_await provider->setKubeConfig(config);
}
