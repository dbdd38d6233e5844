#pragma once

#include "models/pod_event.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

class HomeScreenState;

// The events of the home screen's selected pod. They load whenever its logs load: when the
// selected pod changes and when a log fetch starts. The latest fetch wins; an older reply that
// ends later is dropped. Observes the home screen state without writing to it.
class PodEventsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HomeScreenState *homeState READ homeState WRITE setHomeState NOTIFY homeStateChanged)
    Q_PROPERTY(QVariantList events READ eventsVariant NOTIFY changed) // PodEvent, newest first
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Older events of the pod that were left out (only the newest ones are kept).
    Q_PROPERTY(int moreCount READ moreCount NOTIFY changed)
    Q_PROPERTY(int warningCount READ warningCount NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariant error READ errorVariant NOTIFY changed) // null or text

public:
    explicit PodEventsState(QObject *parent = nullptr);

    [[nodiscard]] HomeScreenState *homeState() const { return m_homeState; }
    void setHomeState(HomeScreenState *state);

    // Fetches the events of the selected pod now (none selected: empties the list).
    Q_INVOKABLE void reload();
    QCoro::Task<> load();

    [[nodiscard]] const QList<PodEvent> &events() const { return m_events; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] int count() const { return int(m_events.size()); }
    [[nodiscard]] int moreCount() const { return m_moreCount; }
    [[nodiscard]] int warningCount() const;
    [[nodiscard]] QVariantList eventsVariant() const;
    [[nodiscard]] QVariant errorVariant() const;

Q_SIGNALS:
    void changed();
    void homeStateChanged();

private:
    void observe();
    void check();

    QPointer<HomeScreenState> m_homeState;
    QList<PodEvent> m_events;
    int m_moreCount = 0;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    quint64 m_request = 0;
    QString m_shownKey; // the pod whose events m_events holds

    // What the last look at the home screen state saw.
    QString m_podKey; // namespace/name of the selected pod, empty when none
    bool m_logsWereLoading = false;
    // A change seen since the last check that calls for a fetch; the check runs once per event
    // loop turn, so a pod choice (which also starts its log fetch) loads once.
    bool m_fetchDue = false;
    bool m_checkQueued = false;
};
