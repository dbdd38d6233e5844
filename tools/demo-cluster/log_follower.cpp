/*
 * Feeds a client the lines a growing log gains, driven by a single-shot timer that poll() re-arms
 * itself. Each poll looks the pod up afresh, renders the lines that came due since nextLine,
 * writes them and sleeps until the next is due. The paths that call finish() leave the timer
 * unarmed.
 */
#include "log_follower.h"

#include "log_generator.h"

#include <algorithm>

LogFollower::LogFollower(const ClusterState &state, const PodRecord &pod, Options options,
                         std::function<QDateTime()> clock, int &open)
    : m_state(state), m_namespace(pod.namespaceName), m_pod(pod.name), m_uid(pod.uid),
      m_options(std::move(options)), m_clock(std::move(clock)), m_open(open) {
    ++m_open;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LogFollower::poll);
}

LogFollower::~LogFollower() {
    --m_open;
}

void LogFollower::start() {
    poll();
}

void LogFollower::poll() {
    const PodRecord *pod = m_state.findPod(m_namespace, m_pod);
    // The name alone is not enough: a pod recreated under it has another uid and a log of its own.
    if (!pod || pod->uid != m_uid) {
        finish(); // the container is gone with its pod
        return;
    }
    const ContainerRecord *container = nullptr;
    for (const ContainerRecord &c : pod->containers) {
        if (c.name == m_options.containerName)
            container = &c;
    }
    if (!container || pod->lineIntervalMs <= 0) {
        m_timer.start(idleCheckMs);
        return;
    }
    const QDateTime now = m_clock();
    const qint64 count = growingLineCount(*pod, *container, now);
    if (count > m_options.nextLine) {
        QByteArray bytes =
            selectLines(renderGrowingLines(*pod, *container, m_options.nextLine, count),
                        LogSelection{std::nullopt, -1, m_options.timestamps});
        m_options.nextLine = count;
        if (m_options.bytesLeft) {
            // Cuts by bytes, even inside a line: with 10 left, a 140-byte batch shrinks to 10.
            bytes.truncate(qsizetype(std::min<qint64>(bytes.size(), *m_options.bytesLeft)));
            *m_options.bytesLeft -= bytes.size();
        }
        write(bytes);
        if (m_options.bytesLeft && *m_options.bytesLeft <= 0) {
            finish();
            return;
        }
    }
    const qint64 wait = now.msecsTo(growingLineTime(*pod, *container, m_options.nextLine));
    // The upper bound lets a deleted pod be noticed within about a second, however far off the
    // next line is.
    m_timer.start(int(std::clamp<qint64>(wait, 1, idleCheckMs)));
}
