/*
 * Prepares the application window and passes show, focus and maximise requests on to it. The
 * window and the options may arrive in either order: attach() and waitUntilReadyToShow() each
 * store their part, and whichever comes second calls prepare(). A static map from engine to
 * controller lets create() hand QML the installed instance.
 */
#include "platform/window_controller.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {
QHash<QQmlEngine *, QPointer<WindowController>> &installed() {
    static QHash<QQmlEngine *, QPointer<WindowController>> map;
    return map;
}
} // namespace

WindowController::WindowController(QObject *parent) : QObject(parent) {}

WindowController::~WindowController() {
    auto &map = installed();
    for (auto it = map.begin(); it != map.end();) {
        // Erases its own entries and those whose controller is already gone.
        if (it.value() == this || it.value().isNull())
            it = map.erase(it);
        else
            ++it;
    }
}

void WindowController::install(QQmlEngine *engine, WindowController *controller) {
    installed().insert(engine, controller);
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    // A later engine could be allocated at the same address and would otherwise find this entry.
    QObject::connect(engine, &QObject::destroyed, [engine] { installed().remove(engine); });
}

WindowController *WindowController::create(QQmlEngine *engine, QJSEngine *) {
    if (auto controller = installed().value(engine)) {
        QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
        return controller;
    }
    return new WindowController(nullptr); // the engine owns it
}

void WindowController::waitUntilReadyToShow(Options options, std::function<void()> ready) {
    m_options = std::move(options);
    m_ready = std::move(ready);
    if (m_window)
        prepare();
}

void WindowController::attach(QQuickWindow *window) {
    if (m_window == window)
        return;
    m_window = window;
    Q_EMIT attached();
    if (m_options)
        prepare();
}

void WindowController::prepare() {
    const Options options = *m_options;
    // Options are used once, so attaching another window does not apply them again.
    m_options.reset();
    m_window->resize(options.size);
    if (!options.title.isEmpty())
        m_window->setTitle(options.title);
    if (options.centred) {
        if (QScreen *screen =
                m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // A 600x700 window in a 1920x1040 area at the origin has centre (959, 519) and goes to
            // (659, 169).
            m_window->setPosition(area.center() -
                                  QPoint(options.size.width() / 2, options.size.height() / 2));
        }
    }
    if (auto ready = std::exchange(m_ready, {})) {
        // The window can be destroyed before this turn comes, hence the second check; the timer
        // itself is dropped with the controller.
        QTimer::singleShot(0, this, [this, ready] {
            if (m_window)
                ready();
        });
    }
}

void WindowController::show() {
    // Counted even without a window, so the request is visible to tests.
    ++m_showCount;
    if (m_window)
        m_window->show();
    Q_EMIT countsChanged();
}

void WindowController::focus() {
    ++m_focusCount;
    if (m_window)
        m_window->requestActivate();
    Q_EMIT countsChanged();
}

void WindowController::maximize() {
    ++m_maximizeCount;
    if (m_window)
        m_window->showMaximized();
    Q_EMIT countsChanged();
}
