#pragma once

#include "metrics/usage_history.h"
#include "models/pod_metrics.h"
#include "models/pod_usage_table.h"
#include "providers/app_provider.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <optional>

// Asks the metrics API for the shown namespace's pod usage every kInterval while the pod list is
// shown (one request per namespace and tick, never per pod; none while one is under way), puts
// it into the pod rows and keeps each container's history. A cluster without the API, or a user
// who may not read it, is asked no more (the reason is kept for the sort control's tooltip)
// until another cluster is chosen or the pods are loaded again (a refresh). The run ends with a
// cluster change, a namespace change and the poller. A namespace chosen gets its usage as soon
// as its listing has ended (the listing goes first), then every kInterval.
class MetricsPoller : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    // The pod list is shown: polls run.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Usage has been read from this cluster (the rows and charts have figures to show).
    Q_PROPERTY(bool available READ available NOTIFY availabilityChanged)
    // Why no usage is asked for: the cluster has no metrics API or forbids it; null otherwise.
    Q_PROPERTY(QVariant unavailableReason READ unavailableReasonVariant NOTIFY availabilityChanged)
    // Moves on with every poll that changed the history.
    Q_PROPERTY(int revision READ revision NOTIFY historyChanged)

public:
    enum class Availability { Unknown, Available, Absent, Forbidden };
    static constexpr std::chrono::seconds kInterval{15};

    explicit MetricsPoller(QObject *parent = nullptr);
    ~MetricsPoller() override;

    [[nodiscard]] AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] Availability availability() const { return m_availability; }
    [[nodiscard]] bool available() const { return m_availability == Availability::Available; }
    [[nodiscard]] QVariant unavailableReasonVariant() const;
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] const UsageHistory &history() const { return m_history; }
    // Tests shorten it.
    void setInterval(std::chrono::milliseconds interval);

    // The pod the details show: its history is always kept.
    Q_INVOKABLE void setShownPod(const QString &ns, const QString &name);
    // [{name, times: [ms], cpu: [millicores or NaN], memory: [bytes or NaN]}] per container.
    [[nodiscard]] Q_INVOKABLE QVariantList containerHistory(const QString &ns,
                                                            const QString &name) const;
    // Asks again now, also after the cluster said it has no metrics API.
    void retry();

Q_SIGNALS:
    void providerChanged();
    void activeChanged();
    void availabilityChanged();
    void historyChanged();
    // A poll's answer went into the rows (tests wait for it).
    void polled();

private:
    // What a worker makes of an answer: the rows' figures and the history with its samples.
    struct Digest {
        UsageMatch match;
        UsageHistory history;
    };
    static QFuture<Digest> digest(SharedPodUsage usage, UsageKeys keys, UsageHistory history,
                                  qint64 nowMSecs);
    void followProvider();
    void tick();
    QCoro::Task<> poll();
    void stopRun();
    void setAvailability(Availability availability, QString reason = {});
    void forget(); // usage of the rows and the history: another cluster or namespace

    QPointer<AppProvider> m_provider;
    bool m_active = false;
    Availability m_availability = Availability::Unknown;
    QString m_reason;
    int m_revision = 0;
    UsageHistory m_history;
    QTimer m_timer;
    quint64 m_ticket = 0; // latest poll wins: an older answer is dropped
    bool m_inFlight = false;
    std::optional<quint64> m_runId;
    // What the rows' usage belongs to.
    QString m_cluster;
    std::optional<QString> m_namespace;
    bool m_wasLoading = false;
    bool m_seen = false;
    bool m_askedCluster = false; // a poll of the current cluster has started
    bool m_namespaceWaits = false; // the namespace changed: asked once its listing has ended
};
