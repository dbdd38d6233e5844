#pragma once

#include "shell/app_provider_foreign.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <exception>

class WindowController;

// Raised by the setup callback when adding the cluster failed; its text is the provider's
// recorded error exactly (already in its "Exception: …" form).
class ConfigAddFailure : public std::exception {
public:
    explicit ConfigAddFailure(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    [[nodiscard]] const QString &text() const noexcept { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The router's state: which page fills the window ("loading", "setup" or "home") and the
// maximise-once rule. Re-evaluated on every notification of the provider.
class AppRouterState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(WindowController *windowController READ windowController WRITE setWindowController
                   NOTIFY windowControllerChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool hasMaximized READ hasMaximized NOTIFY changed)
    Q_PROPERTY(QString page READ page NOTIFY changed)

public:
    explicit AppRouterState(QObject *parent = nullptr);
    ~AppRouterState() override;

    [[nodiscard]] AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);
    [[nodiscard]] WindowController *windowController() const;
    void setWindowController(WindowController *controller);
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    [[nodiscard]] bool hasMaximized() const { return m_hasMaximized; }
    [[nodiscard]] QString page() const { return m_page; }

    // The setup screen's callback: add the cluster, then select it. Raises ConfigAddFailure
    // (carrying the provider's error text) when the add failed; nothing is selected then.
    QCoro::Task<> onConfigAdded(KubeConfig config);

    // The routing rules, applied on each notification (public for tests).
    void evaluate();

Q_SIGNALS:
    void changed();
    void providerChanged();
    void windowControllerChanged();
    void windowChanged();

private:
    void scheduleMaximize();
    QCoro::Task<> maximizeWindow();

    QPointer<AppProvider> m_provider;
    QPointer<WindowController> m_windowController;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_providerConnection;
    bool m_hasMaximized = false;
    QString m_page = QStringLiteral("loading");
};
