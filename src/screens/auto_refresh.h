#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

class AppProvider;

// Reloads the pods of the current namespace every few seconds without the loading view
// (AppProvider::reloadPodsQuietly). Off by default. A tick is skipped while a reload (quiet or
// not) is still running, while `paused` (a dialog is open) or without a cluster; choosing
// another cluster switches it off.
class AutoRefresh : public QObject {
    Q_OBJECT
    // The moc needs the full type of the AppProvider property.
    Q_MOC_INCLUDE("providers/app_provider.h")
    QML_ELEMENT
    Q_PROPERTY(AppProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    // 0 (off) or one of intervalChoices().
    Q_PROPERTY(int intervalSeconds READ intervalSeconds WRITE setIntervalSeconds NOTIFY changed)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY changed)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY changed)
    // How long one "second" of the interval lasts; tests shorten it.
    Q_PROPERTY(int millisecondsPerSecond READ millisecondsPerSecond WRITE setMillisecondsPerSecond
                   NOTIFY changed)
    Q_PROPERTY(QList<int> intervalChoices READ intervalChoices CONSTANT)

public:
    explicit AutoRefresh(QObject *parent = nullptr);

    [[nodiscard]] AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);
    [[nodiscard]] int intervalSeconds() const { return m_intervalSeconds; }
    void setIntervalSeconds(int seconds);
    [[nodiscard]] bool paused() const { return m_paused; }
    void setPaused(bool paused);
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    [[nodiscard]] int millisecondsPerSecond() const { return m_msPerSecond; }
    void setMillisecondsPerSecond(int ms);
    [[nodiscard]] static QList<int> intervalChoices() { return {0, 5, 15, 60}; }

    // What the timer does each interval.
    Q_INVOKABLE void tick();

Q_SIGNALS:
    void changed();
    void providerChanged();

private:
    QCoro::Task<> refresh();
    void restartTimer();
    void providerChangedState();
    [[nodiscard]] QString clusterKey() const;

    QPointer<AppProvider> m_provider;
    QTimer *m_timer = new QTimer(this);
    int m_intervalSeconds = 0;
    int m_msPerSecond = 1000;
    bool m_paused = false;
    bool m_refreshing = false;
    QString m_cluster; // the cluster the refresh was switched on for
};
