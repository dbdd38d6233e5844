#include "churn.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Where churn creates pods (those of them that exist), and the workloads it runs there.
constexpr std::array namespaces{"default", "staging", "dev", "app-9", "app-10", "monitoring"};
constexpr std::array apps{"orders", "payments", "search", "cart", "mailer", "billing"};
constexpr std::array formats{LogFormat::IsoLevels, LogFormat::Logfmt, LogFormat::JsonLines,
                             LogFormat::Klog, LogFormat::JsonNested};
// The letters the API server and controllers draw name suffixes from.
constexpr char suffixLetters[] = "bcdfghjklmnpqrstvwxz2456789";
// At most this many changes in one tick, should the event loop have fallen behind.
constexpr qint64 maxChangesPerTick = 2000;

} // namespace

Churn::Churn(ClusterState &state, double rate, quint64 seed, std::function<QDateTime()> clock)
    : m_state(state), m_rate(rate), m_random(seed), m_clock(std::move(clock)) {
    // The generated pods are churn's to change; the seeded ones are left alone.
    for (const PodRecord *pod : state.pods(std::nullopt)) {
        if (pod->labels.value(QStringLiteral("app")) == QLatin1String("bench")) {
            m_index.insert(ResourceTraits<PodRecord>::key(*pod), m_pods.size());
            m_pods.append(ResourceTraits<PodRecord>::key(*pod));
        }
    }
    m_target = std::max<qsizetype>(m_pods.size(), 24);
    connect(&m_timer, &QTimer::timeout, this, &Churn::tick);
}

void Churn::start() {
    if (m_rate <= 0)
        return;
    m_elapsed.start();
    m_timer.start(int(std::clamp(1000.0 / m_rate, 10.0, 1000.0)));
}

void Churn::tick() {
    const auto due = qint64(std::floor(double(m_elapsed.elapsed()) / 1000.0 * m_rate));
    m_made = std::max(m_made, due - maxChangesPerTick); // what could not be kept up with is dropped
    while (m_made < due)
        changeOne();
}

qsizetype Churn::pick(qsizetype count) {
    return qsizetype(std::uniform_int_distribution<qint64>(0, count - 1)(m_random));
}

bool Churn::chance(double probability) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < probability;
}

QString Churn::letters(int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out.append(QLatin1Char(suffixLetters[pick(sizeof(suffixLetters) - 1)]));
    return out;
}

void Churn::changeOne() {
    ++m_made;
    const qsizetype count = m_pods.size();
    // Creations and deletions keep the population near its target; most changes are of state.
    const double create = count < m_target ? 0.25 : 0.15;
    const double remove = count == 0 ? 0.0 : count > m_target ? 0.25 : 0.15;
    const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    if (count == 0 || draw < create)
        this->create();
    else if (draw < create + remove)
        this->remove(pick(count));
    else
        modify(pick(count));
}

void Churn::create() {
    QStringList present;
    for (const char *ns : namespaces) {
        if (m_state.findNamespace(QLatin1String(ns)))
            present.append(QLatin1String(ns));
    }
    if (present.isEmpty())
        return;
    PodRecord pod;
    pod.namespaceName = present[pick(present.size())];
    const QString app = QLatin1String(apps[pick(apps.size())]);
    // One ReplicaSet per workload and namespace: its hash is derived (FNV-1a), not drawn.
    quint64 fnv = 14695981039346656037ull;
    for (const char byte : (pod.namespaceName + QLatin1Char('/') + app).toUtf8())
        fnv = (fnv ^ quint8(byte)) * 1099511628211ull;
    QString hash;
    for (int i = 0; i < 10; ++i, fnv /= sizeof(suffixLetters) - 1)
        hash.append(QLatin1Char(suffixLetters[fnv % (sizeof(suffixLetters) - 1)]));
    const QString replicaSet = app + QLatin1Char('-') + hash;
    pod.name = replicaSet + QLatin1Char('-') + letters(5);
    if (m_state.findPod(pod.namespaceName, pod.name))
        return;
    pod.owner = OwnerReference{
        QStringLiteral("apps/v1"), QStringLiteral("ReplicaSet"), replicaSet,
        QStringLiteral("de30c1a5-0000-4000-9000-%1")
            .arg(
                QString::number(fnv % 0xffffffffffffull, 16).rightJustified(12, QLatin1Char('0')))};
    pod.labels.insert(QStringLiteral("app"), app);
    pod.labels.insert(QStringLiteral("pod-template-hash"), hash);
    pod.phase = QStringLiteral("Pending");
    pod.created = m_clock();
    const int node = int(pick(2)) + 1;
    pod.nodeName = QStringLiteral("worker-%1").arg(node);
    pod.hostIP = QStringLiteral("172.18.0.%1").arg(node + 2);
    pod.podIP = QStringLiteral("10.244.%1.%2").arg(node).arg(100 + pick(150));
    ContainerRecord container;
    container.name = app;
    container.image = QStringLiteral("registry.example.com/%1:1.%2").arg(app).arg(pick(9));
    container.waitingReason = QStringLiteral("ContainerCreating");
    pod.containers = {container};
    pod.logFormat = formats[pick(formats.size())];
    pod.lineIntervalMs = 2000 + pick(3000); // its log grows while it runs
    const ObjectKey key = ResourceTraits<PodRecord>::key(pod);
    if (m_state.addPod(std::move(pod))) {
        m_index.insert(key, m_pods.size());
        m_pods.append(key);
    }
}

void Churn::remove(qsizetype index) {
    const ObjectKey key = m_pods[index];
    forget(index);
    m_state.removePod(key.first, key.second);
}

void Churn::modify(qsizetype index) {
    const ObjectKey key = m_pods[index];
    const PodRecord *current = m_state.findPod(key.first, key.second);
    if (!current) { // deleted by a client meanwhile
        forget(index);
        return;
    }
    PodRecord pod = *current;
    const QDateTime now = m_clock();
    ContainerRecord &c = pod.containers[pick(pod.containers.size())];
    if (pod.phase == QLatin1String("Pending")) {
        pod.phase = QStringLiteral("Running");
        for (ContainerRecord &each : pod.containers) {
            each.waitingReason.clear();
            each.ready = true;
            each.startedAt = now;
        }
    } else if (pod.phase != QLatin1String("Running")) {
        remove(index); // its ReplicaSet replaces an ended pod
        return;
    } else if (!c.waitingReason.isEmpty()) {
        c.waitingReason.clear(); // back from a crash loop
        c.ready = true;
        c.startedAt = now;
    } else if (chance(0.45)) {
        c.ready = !c.ready; // a readiness probe changes its mind
    } else if (chance(0.6)) {
        ++c.restartCount; // a restart, now and then out of memory
        c.lastTerminated = chance(0.2) ? Termination{QStringLiteral("OOMKilled"), 137}
                                       : Termination{QStringLiteral("Error"), 1};
        c.startedAt = now;
        c.ready = true;
    } else if (chance(0.8)) {
        ++c.restartCount; // crashes again and again
        c.lastTerminated = Termination{QStringLiteral("Error"), 1};
        c.waitingReason = QStringLiteral("CrashLoopBackOff");
        c.ready = false;
    } else {
        pod.phase = QStringLiteral("Failed"); // evicted
        for (ContainerRecord &each : pod.containers) {
            each.ready = false;
            each.terminated = Termination{QStringLiteral("Error"), 137};
        }
    }
    m_state.replacePod(std::move(pod));
}

void Churn::forget(qsizetype index) {
    m_index.remove(m_pods[index]);
    if (index != m_pods.size() - 1) {
        m_pods[index] = m_pods.constLast();
        m_index[m_pods[index]] = index;
    }
    m_pods.removeLast();
}
