#pragma once

#include "cluster_state.h"
#include "http_server.h"

#include <QDateTime>
#include <QTimer>

#include <functional>
#include <optional>

// The rest of a followed log (follow=true): the lines a growing log gains, sent as they are
// written, until the client goes away (the connection deletes this follower, and its timer
// with it), the pod is deleted, or `limitBytes` is used up. A fixed log gains nothing; its
// follower only waits, as the kubelet does for a quiet running container.
class LogFollower : public HttpStream {
    Q_OBJECT

public:
    struct Options {
        QString containerName;
        qint64 nextLine = 0; // the first line not sent yet
        bool timestamps = false;
        std::optional<qint64> bytesLeft; // limitBytes minus what was sent already
    };

    // `open` counts the followers alive (the /metrics gauge); it must outlive them.
    LogFollower(const ClusterState &state, const PodRecord &pod, Options options,
                std::function<QDateTime()> clock, int &open);
    ~LogFollower() override;

    void start() override;

    // How often a follower of a fixed log looks whether its pod is still there.
    static constexpr int idleCheckMs = 1000;

private:
    void poll();

    const ClusterState &m_state;
    QString m_namespace;
    QString m_pod;
    QString m_uid;
    Options m_options;
    std::function<QDateTime()> m_clock;
    int &m_open;
    QTimer m_timer;
};
