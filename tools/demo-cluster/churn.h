#pragma once

#include "cluster_state.h"
#include "resource_traits.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <random>

// Changes the cluster on its own, `rate` changes a second, as workloads do across namespaces:
// pods are created (Pending, then Running), turn ready and unready, restart, crash-loop and
// recover, fail, and are deleted. It touches only the pods it created and the generated ones
// (--pods), so the seeded pods stay as they are. The same seed makes the same changes in the same
// order; only their times differ.
class Churn : public QObject {
public:
    Churn(ClusterState &state, double rate, quint64 seed, std::function<QDateTime()> clock);

    void start();
    [[nodiscard]] qint64 changesMade() const { return m_made; }

private:
    void tick();
    void changeOne();
    void create();
    void remove(qsizetype index);
    void modify(qsizetype index);
    void forget(qsizetype index);
    [[nodiscard]] qsizetype pick(qsizetype count);
    [[nodiscard]] bool chance(double probability);
    [[nodiscard]] QString letters(int count);

    ClusterState &m_state;
    double m_rate;
    std::mt19937_64 m_random;
    std::function<QDateTime()> m_clock;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    qint64 m_made = 0;
    // The pods churn may touch, and where each is in the list (swap-removal keeps it dense).
    QList<ObjectKey> m_pods;
    QHash<ObjectKey, qsizetype> m_index;
    qsizetype m_target = 0; // the number of such pods it keeps around
};
