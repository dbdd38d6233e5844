#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// The desktop window controller over the application's QQuickWindow: prepares it (size,
// centring, title) once it exists and then runs the "ready" callback; show, focus, maximise.
// One controller per QML engine: main (or a test) installs it before loading Main.qml, and QML
// reaches it as the singleton `WindowController`. It counts its calls so that tests can check
// what the screens asked for.
class WindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int showCount READ showCount NOTIFY countsChanged)
    Q_PROPERTY(int focusCount READ focusCount NOTIFY countsChanged)
    Q_PROPERTY(int maximizeCount READ maximizeCount NOTIFY countsChanged)

public:
    struct Options {
        QSize size{600, 700};
        bool centred = true;
        QString title;
    };

    // No default argument: QML must build its singleton through create(), which hands out the
    // installed controller.
    explicit WindowController(QObject *parent);
    ~WindowController() override;

    // Makes `controller` the singleton of `engine` (it stays owned by the caller).
    static void install(QQmlEngine *engine, WindowController *controller);
    static WindowController *create(QQmlEngine *engine, QJSEngine *);

    // Once the window is attached: apply the options, then run `ready` on the next turn of the
    // event loop. The caller does not wait.
    void waitUntilReadyToShow(Options options, std::function<void()> ready);

    // Called by Main.qml when its window exists.
    Q_INVOKABLE void attach(QQuickWindow *window);
    [[nodiscard]] QQuickWindow *window() const { return m_window; }

    Q_INVOKABLE void show();
    Q_INVOKABLE void focus();
    Q_INVOKABLE void maximize();

    [[nodiscard]] int showCount() const { return m_showCount; }
    [[nodiscard]] int focusCount() const { return m_focusCount; }
    [[nodiscard]] int maximizeCount() const { return m_maximizeCount; }

Q_SIGNALS:
    void countsChanged();
    void attached();

private:
    void prepare();

    QPointer<QQuickWindow> m_window;
    std::optional<Options> m_options;
    std::function<void()> m_ready;
    int m_showCount = 0;
    int m_focusCount = 0;
    int m_maximizeCount = 0;
};
