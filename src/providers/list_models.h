#pragma once

#include "models/kubernetes_resource.h"
#include "models/pod_metrics.h"
#include "models/pod_usage_table.h"
#include "services/kubectl_watch.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Pods as shown by the pod list. Replaced wholesale by a load (or filled a page at a time); a
// quiet reload and a watch's changes update the rows.
class PodListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        NamespaceRole, // role name "namespace"
        StatusRole,
        ReadyRole,
        RestartsRole,
        AgeRole,
        HostIPRole, // null when absent
        // Milliseconds since the epoch, millicores and bytes; null when not known.
        CreatedRole, // role name "createdMSecs"
        CpuRole,     // role name "cpu"
        MemoryRole,  // role name "memory"
    };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void reset(const QList<Pod> &pods);
    // Brings the rows to `pods` with row changes instead of a reset, so that a view keeps its
    // scroll position and current row: pods gone are removed, new ones inserted, changed ones
    // updated. Pods are matched by namespace and name; when the kept pods come in another
    // order (or names repeat) it falls back to a reset.
    void update(const QList<Pod> &pods);
    // Adds rows at the end (the next page of a listing).
    void append(QList<Pod> pods);
    // A watch's changes, in order, as row inserts, changes and removes: an added pod goes where
    // the API server's listing (by namespace, then name) would have it, a deleted one goes, a
    // modified one changes its row (or is added when it is not there). True when a row changed.
    bool apply(std::span<const WatchEvent> events);
    // Moves the rows' ages on to `now` (rows whose creation time is known); a row whose age
    // text changes gets a dataChanged. True when one did. Only the rows whose text may have
    // changed since the last call are read.
    bool refreshAges(const QDateTime &now);
    // The row of a pod, or -1.
    [[nodiscard]] qsizetype rowOf(const QString &namespaceName, const QString &name) const;
    // The rows as one list (made when asked for after a change; views and the provider read
    // rows one at a time with podAt()).
    [[nodiscard]] const QList<Pod> &pods() const;
    [[nodiscard]] const Pod &podAt(qsizetype row) const { return *m_rows[size_t(row)].pod; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_rows.size()); }
    // The rows are exactly `pods`, in order.
    [[nodiscard]] bool holds(const QList<Pod> &pods) const;

    // The pods' usage (from the metrics API) is kept in each row as two figures. A poll's answer
    // is matched to the rows off the GUI thread: usageKeys() gives the rows' names and serials,
    // matchUsage() (on a worker) the figures of each, and setUsage() takes them in one walk over
    // the rows, comparing serials, not names. Rows that came meanwhile, and rows that come later
    // (a watch, a new listing), find their figures in the answer's table by name. Rows whose
    // figures change get one dataChanged per run of rows, for the usage roles only.
    [[nodiscard]] UsageKeys usageKeys() const;
    void setUsage(UsageMatch match);
    // The same, matched here (tests; small lists); null clears the figures.
    void setUsage(const SharedPodUsage &usage);
    void clearUsage();
    [[nodiscard]] const SharedUsageTable &usageTable() const { return m_usage; }
    static constexpr qsizetype kUsageRuns = 8;

Q_SIGNALS:
    void countChanged();

private:
    // Each row's pod has a place of its own: a watch's insert or remove moves pointers, not
    // records (at 50,000 rows 0.8 MB instead of 15 MB a change). Beside it, when the row's age
    // text changes next (ms since the epoch; 0: not worked out yet): moving the ages on reads
    // this array and the few records due, not every record (after hours of churn the records
    // lie scattered over the heap, a cache miss or two each).
    // The row's serial tells a poll's figures which row they belong to, without reading names.
    struct Row {
        std::unique_ptr<Pod> pod;
        qint64 ageDue = 0;
        quint64 serial = 0;
        UsageFigures usage;
    };
    [[nodiscard]] Row makeRow(std::unique_ptr<Pod> pod, size_t &usageHint);
    quint64 m_lastSerial = 0;
    std::vector<Row> m_rows;
    qint64 m_agesAt = std::numeric_limits<qint64>::min(); // the last refreshAges' time
    mutable std::optional<QList<Pod>> m_podsCopy;
    SharedUsageTable m_usage;
    // Sets each row's figures to what `figureOf` gives it, telling the views of the changed runs.
    template <typename FigureOf> void setFigures(FigureOf figureOf);
    void rowsChanging();
    // The rows are in the server's order: found by binary search (else one by one).
    bool m_sorted = true;
    void checkSorted();
    struct Place {
        qsizetype row;
        bool found;
    };
    [[nodiscard]] Place place(const QString &namespaceName, const QString &name) const;
};

// The namespace names the list shows: system namespaces hidden, "default" always first, the
// rest in UTF-16 code-unit order. Derived from the fetched namespaces on each reset.
class NamespaceListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Roles { NameRole = Qt::UserRole + 1 };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void reset(const QList<Namespace> &namespaces);
    // The same rows as reset() would give, reached by inserting and removing rows.
    void update(const QList<Namespace> &namespaces);
    [[nodiscard]] const QStringList &names() const { return m_names; }

    // The fixed set of namespaces the list never shows.
    [[nodiscard]] static const QStringList &systemNamespaces();
    // Visible names in display order; never empty ("default" is always there).
    [[nodiscard]] static QStringList visibleNames(const QList<Namespace> &namespaces);

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_names{QStringLiteral("default")}; // what an empty namespace list shows
};
