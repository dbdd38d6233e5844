/*
 * Holds the rows of two flat lists for Qt views, pods and namespace names, each replaced by a
 * reset or brought to a new list by row inserts and removes. New pod rows come from makeRow(),
 * which numbers them and looks up their figures in the current usage table; later polls reach them
 * through setFigures(). Lookups go through place(), whose way of searching hangs on m_sorted, so
 * code that adds or reorders rows must keep that flag true to the order. Row changes sit between
 * Qt's begin and end calls, and countChanged follows them when the number of rows differs.
 */
#include "providers/list_models.h"

#include "services/kubectl_service.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

int PodListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The reference points into the cached copy, which rowsChanging() destroys: a caller that needs
// the list beyond the next row change must copy it.
const QList<Pod> &PodListModel::pods() const {
    if (!m_podsCopy) {
        QList<Pod> pods;
        pods.reserve(qsizetype(m_rows.size()));
        for (const Row &row : m_rows)
            pods.append(*row.pod);
        m_podsCopy = std::move(pods);
    }
    return *m_podsCopy;
}

bool PodListModel::holds(const QList<Pod> &pods) const {
    // The sizes are compared first because std::equal is given no end for `pods` and would read
    // past a shorter list.
    return size() == pods.size() &&
           std::equal(m_rows.cbegin(), m_rows.cend(), pods.cbegin(),
                      [](const Row &row, const Pod &pod) { return *row.pod == pod; });
}

// Called by the methods that change pods, so that pods() copies the rows again. Usage figures are
// not part of that copy, so setFigures() leaves it alone.
void PodListModel::rowsChanging() {
    m_podsCopy.reset();
}

QVariant PodListModel::data(const QModelIndex &index, int role) const {
    // Turns away an invalid index, one of another model or one past the last row, since the
    // subscript below checks nothing.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Pod &pod = *m_rows[size_t(index.row())].pod;
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return pod.name;
    case NamespaceRole:
        return pod.namespaceName;
    case StatusRole:
        return pod.status;
    case ReadyRole:
        return pod.ready;
    case RestartsRole:
        return pod.restarts;
    case AgeRole:
        return pod.age;
    case HostIPRole:
        return pod.hostIPVariant();
    case CreatedRole:
        return pod.createdMSecs ? QVariant(*pod.createdMSecs) : QVariant();
    case CpuRole:
    case MemoryRole: {
        const UsageFigures &usage = m_rows[size_t(index.row())].usage;
        const qint64 figure = role == CpuRole ? usage.cpuMillis : usage.memoryBytes;
        // "Not known" becomes a null variant, so a view can tell it from a measured 0.
        return figure == UsageFigures::kNone ? QVariant() : QVariant(figure);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> PodListModel::roleNames() const {
    return {{NameRole, "name"},     {NamespaceRole, "namespace"},  {StatusRole, "status"},
            {ReadyRole, "ready"},   {RestartsRole, "restarts"},    {AgeRole, "age"},
            {HostIPRole, "hostIP"}, {CreatedRole, "createdMSecs"}, {CpuRole, "cpu"},
            {MemoryRole, "memory"}};
}

PodListModel::Row PodListModel::makeRow(std::unique_ptr<Pod> pod, size_t &usageHint) {
    // Serials start at 1, rise by one and are not used again, which lets setUsage() tell old rows
    // from new. An ageDue of 0 makes the next refreshAges() look at the row.
    Row row{std::move(pod), 0, ++m_lastSerial, {}};
    // The names are read through row.pod because `pod` has been moved from.
    if (m_usage)
        row.usage = m_usage->find(row.pod->namespaceName, row.pod->name, usageHint);
    return row;
}

UsageKeys PodListModel::usageKeys() const {
    UsageKeys keys;
    // The highest serial given out so far, even if its row is gone: a row with a higher one was
    // made after these keys.
    keys.lastSerial = m_lastSerial;
    keys.rows.reserve(m_rows.size());
    for (const Row &row : m_rows)
        keys.rows.push_back({row.serial, row.pod->namespaceName, row.pod->name});
    return keys;
}

// Calls `figureOf` once for each row, from first to last; the walk in setUsage() relies on that
// order. Signals go out after the loop, when all figures are in place.
template <typename FigureOf> void PodListModel::setFigures(FigureOf figureOf) {
    // The runs of changed rows; past a few, one notice from the first to the last changed row
    // costs the views (and a sorted filter) less than hundreds of scattered ones.
    QList<std::pair<qsizetype, qsizetype>> runs;
    qsizetype first = -1;
    const qsizetype rows = size();
    // Goes one step past the last row, where `same` stays true and closes a run still open. With 5
    // rows of which 2 to 4 changed, step 5 appends {2, 4}.
    for (qsizetype row = 0; row <= rows; ++row) {
        bool same = true;
        if (row < rows) {
            Row &at = m_rows[size_t(row)];
            const UsageFigures figures = figureOf(at);
            same = figures == at.usage;
            at.usage = figures;
        }
        if (!same && first < 0)
            first = row;
        if (same && first >= 0) {
            runs.append({first, row - 1});
            first = -1;
        }
    }
    const QList<int> roles{CpuRole, MemoryRole};
    // With nine runs between rows 0 and 900, a single signal covers 0 to 900, unchanged rows
    // included.
    if (runs.size() > kUsageRuns) {
        Q_EMIT dataChanged(index(int(runs.first().first)), index(int(runs.last().second)), roles);
        return;
    }
    for (const auto &[from, to] : runs)
        Q_EMIT dataChanged(index(int(from)), index(int(to)), roles);
}

void PodListModel::setUsage(UsageMatch match) {
    // Stored before the walk, as the rows without a matched serial are looked up in this new
    // table.
    m_usage = std::move(match.table);
    const auto &matched = match.rows;
    size_t next = 0;
    size_t hint = 0;
    // The rows kept since the keys were taken are in the same order still (rows are inserted
    // and removed, never moved): one walk over both finds each row's figures by its serial.
    setFigures([&](const Row &row) {
        if (row.serial <= match.lastSerial) {
            // Steps over keys whose rows have been removed. With keys 1, 2, 3, 4 and rows 1, 3, 5,
            // 4, row 3 skips key 2, row 5 is newer than the keys and leaves `next` alone, and row
            // 4 still finds key 4.
            while (next < matched.size() && matched[next].first != row.serial)
                ++next;
            if (next < matched.size())
                return matched[next++].second;
        }
        // A row that came after the keys were taken.
        return m_usage ? m_usage->find(row.pod->namespaceName, row.pod->name, hint)
                       : UsageFigures{};
    });
}

void PodListModel::setUsage(const SharedPodUsage &usage) {
    if (usage)
        setUsage(matchUsage(*usage, usageKeys()));
    else
        clearUsage();
}

void PodListModel::clearUsage() {
    // The table goes first, so rows made from now on start without figures too.
    m_usage.reset();
    setFigures([](const Row &) { return UsageFigures{}; });
}

void PodListModel::reset(const QList<Pod> &pods) {
    // Must be worked out before the rows are cleared.
    const bool countChanges = size_t(pods.size()) != m_rows.size();
    beginResetModel();
    // `pods` must not be the reference that pods() returned: this call destroys that list before
    // the loop below reads it.
    rowsChanging();
    m_rows.clear();
    m_rows.reserve(size_t(pods.size()));
    size_t hint = 0;
    for (const Pod &pod : pods)
        m_rows.push_back(makeRow(std::make_unique<Pod>(pod), hint));
    checkSorted();
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

namespace {
QString keyOf(const Pod &pod) {
    // Kubernetes names hold no slash, so two pods cannot share a key; without it, "a" with "bc"
    // and "ab" with "c" would both give "abc".
    return pod.namespaceName + QLatin1Char('/') + pod.name;
}

// The API server's order of a listing: by namespace, then name (for the names Kubernetes
// allows, UTF-16 order is the server's byte order).
bool before(const Pod &pod, const QString &namespaceName, const QString &name) {
    const int ns = QString::compare(pod.namespaceName, namespaceName);
    return ns < 0 || (ns == 0 && pod.name < name);
}

// When the age text of a pod created at `created` next changes after `now` (ms since the
// epoch), counted as KubectlService::ageOf counts: whole days, else hours, minutes, seconds.
qint64 nextAgeChange(std::optional<qint64> created, qint64 now) {
    if (!created)
        return std::numeric_limits<qint64>::max(); // the text stays as read
    const qint64 age = now - *created;
    if (age < 0)
        return now; // created after `now` by this clock: worked out again next time
    constexpr qint64 second = 1000;
    constexpr qint64 minute = 60 * second;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    const qint64 unit = age >= day ? day : age >= hour ? hour : age >= minute ? minute : second;
    // The end of the unit now running. At an age of 90 s the unit is a minute, 90 / 60 gives 1,
    // and the text changes at 120 s; at 25 hours the unit is a day and the change comes at 48
    // hours.
    return *created + (age / unit + 1) * unit;
}
} // namespace

void PodListModel::checkSorted() {
    // Equal neighbours count as sorted, so repeated names do not clear the flag; the binary search
    // then lands on the first of them.
    m_sorted = std::is_sorted(m_rows.cbegin(), m_rows.cend(), [](const Row &a, const Row &b) {
        return before(*a.pod, b.pod->namespaceName, b.pod->name);
    });
}

void PodListModel::append(QList<Pod> pods) {
    // An empty page would give beginInsertRows() a last row before its first, which Qt does not
    // allow.
    if (pods.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(pods.size()) - 1);
    rowsChanging();
    // Compares the seam between old and new rows, and must do so before the loop moves the pods
    // out of the list. If the seam is already out of order, the full scan below is spared.
    const bool stillSorted =
        m_sorted && (m_rows.empty() || !before(pods.first(), m_rows.back().pod->namespaceName,
                                               m_rows.back().pod->name));
    m_rows.reserve(m_rows.size() + size_t(pods.size()));
    size_t hint = 0;
    for (Pod &pod : pods)
        m_rows.push_back(makeRow(std::make_unique<Pod>(std::move(pod)), hint));
    if (stillSorted)
        checkSorted();
    else
        m_sorted = false;
    endInsertRows();
    Q_EMIT countChanged();
}

PodListModel::Place PodListModel::place(const QString &namespaceName, const QString &name) const {
    const auto same = [&](const Row &row) {
        return row.pod->name == name && row.pod->namespaceName == namespaceName;
    };
    if (m_sorted) {
        // The 0 is a mere placeholder, as the comparison uses the captured names. When the pod is
        // missing, the row is where it would keep the order: with a/x and a/z, a/y gives row 1,
        // not found.
        const auto at =
            std::lower_bound(m_rows.cbegin(), m_rows.cend(), 0, [&](const Row &row, int) {
                return before(*row.pod, namespaceName, name);
            });
        return {at - m_rows.cbegin(), at != m_rows.cend() && same(*at)};
    }
    const auto at = std::find_if(m_rows.cbegin(), m_rows.cend(), same);
    // In unsorted rows a missing pod gets the row past the end, so apply() adds it last.
    return {at - m_rows.cbegin(), at != m_rows.cend()};
}

bool PodListModel::refreshAges(const QDateTime &now) {
    const qint64 nowMSecs = now.toMSecsSinceEpoch();
    // A clock set back: every row's text is worked out again.
    if (nowMSecs < m_agesAt) {
        for (Row &row : m_rows)
            row.ageDue = 0;
    }
    m_agesAt = nowMSecs;
    // Most ages keep their text (a pod of days moves on once a day): the runs that changed are
    // told in one signal each.
    qsizetype first = -1;
    bool changed = false;
    const auto flush = [&](qsizetype end) {
        // `end` is the first row after the run: with rows 3 and 4 changed, flush(5) reports 3 to
        // 4.
        if (first >= 0)
            Q_EMIT dataChanged(index(int(first)), index(int(end - 1)), {AgeRole});
        first = -1;
    };
    rowsChanging();
    const qsizetype rows = size();
    for (qsizetype row = 0; row < rows; ++row) {
        Row &at = m_rows[size_t(row)];
        if (nowMSecs < at.ageDue) {
            flush(row);
            continue;
        }
        Pod &pod = *at.pod;
        // Set before the texts are compared, so a row whose text turns out the same is also left
        // alone until its next change. Without a creation time it is the largest value, and the
        // row is passed over until its record is replaced or the clock goes back.
        at.ageDue = nextAgeChange(pod.createdMSecs, nowMSecs);
        QString age = pod.createdMSecs ? KubectlService::ageOf(pod.createdMSecs, now) : pod.age;
        if (age == pod.age) {
            flush(row);
            continue;
        }
        pod.age = std::move(age);
        changed = true;
        if (first < 0)
            first = row;
    }
    flush(rows);
    return changed;
}

qsizetype PodListModel::rowOf(const QString &namespaceName, const QString &name) const {
    const Place at = place(namespaceName, name);
    // A missing pod's place is an insertion point, which must not pass for a row.
    return at.found ? at.row : -1;
}

bool PodListModel::apply(std::span<const WatchEvent> events) {
    const size_t before = m_rows.size();
    rowsChanging();
    bool changed = false;
    for (const WatchEvent &event : events) {
        const Pod *pod = std::get_if<Pod>(&event.object);
        if (!pod)
            continue;
        // Looked up afresh for each event, since an insert or remove shifts the rows behind it.
        // Sorted rows stay sorted: an insert goes to its ordered place, and a changed record keeps
        // its namespace and name.
        const Place at = place(pod->namespaceName, pod->name);
        const int row = int(at.row);
        if (event.type == WatchEvent::Type::Deleted) {
            if (!at.found)
                continue;
            beginRemoveRows({}, row, row);
            m_rows.erase(m_rows.begin() + at.row);
            endRemoveRows();
        } else if (at.found) {
            Row &shown = m_rows[size_t(at.row)];
            if (*shown.pod == *pod)
                continue;
            *shown.pod = *pod;
            shown.ageDue = 0; // the record's own age text, from its time of reading
            // Needs `this->`, as the new variable already hides the method of that name here. The
            // signal names no roles, so views read them all again.
            const QModelIndex index = this->index(row);
            Q_EMIT dataChanged(index, index);
        } else {
            beginInsertRows({}, row, row);
            size_t hint = 0;
            m_rows.insert(m_rows.begin() + at.row, makeRow(std::make_unique<Pod>(*pod), hint));
            endInsertRows();
        }
        changed = true;
    }
    // Compares the net count: one pod added and another deleted in the same batch give no
    // countChanged, though the method returns true.
    if (m_rows.size() != before)
        Q_EMIT countChanged();
    return changed;
}

void PodListModel::update(const QList<Pod> &pods) {
    const size_t before = m_rows.size();
    QHash<QString, qsizetype> wanted; // key -> position in `pods`
    wanted.reserve(pods.size());
    for (qsizetype i = 0; i < pods.size(); ++i)
        wanted.insert(keyOf(pods[i]), i);
    QSet<QString> present;
    present.reserve(size());
    for (const Row &row : m_rows)
        present.insert(keyOf(*row.pod));
    // A repeated key overwrites the earlier entry, so a hash smaller than its list shows a repeat:
    // three pods with two alike leave two keys.
    if (wanted.size() != pods.size() || present.size() != size()) {
        reset(pods); // repeated names: rows cannot be matched
        return;
    }
    // The kept pods must keep their relative order, else rows would have to move.
    qsizetype last = -1;
    for (const Row &row : m_rows) {
        const auto found = wanted.constFind(keyOf(*row.pod));
        if (found == wanted.cend())
            continue;
        // With rows A, B, C and `pods` C, A, row A is found at 1, B is skipped as gone, and C at 0
        // lies before 1, so the rows are reset.
        if (*found < last) {
            reset(pods);
            return;
        }
        last = *found;
    }
    rowsChanging();
    const auto rowKey = [this](qsizetype row) { return keyOf(*m_rows[size_t(row)].pod); };
    // Removals, from the end so that earlier rows keep their numbers; one signal per run.
    for (qsizetype row = size() - 1; row >= 0;) {
        if (wanted.contains(rowKey(row))) {
            --row;
            continue;
        }
        qsizetype first = row;
        // Widens the run towards the front. From rows A, B, C, D with A and D wanted, row 2 widens
        // to first = 1, rows 1 to 2 go, and the walk resumes at row 0.
        while (first > 0 && !wanted.contains(rowKey(first - 1)))
            --first;
        beginRemoveRows({}, int(first), int(row));
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // Now the rows are a subsequence of `pods`: insert the missing runs, update the changed rows.
    qsizetype row = 0;
    for (qsizetype i = 0; i < pods.size();) {
        if (row < size() && rowKey(row) == keyOf(pods[i])) {
            Row &shown = m_rows[size_t(row)];
            if (!(*shown.pod == pods[i])) {
                *shown.pod = pods[i];
                shown.ageDue = 0;
                const QModelIndex changed = index(int(row));
                Q_EMIT dataChanged(changed, changed);
            }
            ++row;
            ++i;
            continue;
        }
        qsizetype end = i;
        // Takes at least one pod, since the match above failed, and stops at the pod of the
        // current row. With rows A, D and `pods` A, B, C, D, it runs from 1 to 3, B and C become
        // rows 1 and 2, and D then matches at row 3.
        while (end < pods.size() && (row >= size() || rowKey(row) != keyOf(pods[end])))
            ++end;
        beginInsertRows({}, int(row), int(row + end - i - 1));
        std::vector<Row> run;
        run.reserve(size_t(end - i));
        size_t hint = 0;
        for (qsizetype k = i; k < end; ++k)
            run.push_back(makeRow(std::make_unique<Pod>(pods[k]), hint));
        // Inserting the run in one go shifts the rows behind it once, not once for each pod.
        m_rows.insert(m_rows.begin() + row, std::make_move_iterator(run.begin()),
                      std::make_move_iterator(run.end()));
        endInsertRows();
        row += end - i;
        i = end;
    }
    // The rows now follow the order of `pods`, which may be sorted or not, whatever the flag said
    // before.
    checkSorted();
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int NamespaceListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant NamespaceListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == NameRole || role == Qt::DisplayRole)
        return m_names.at(index.row());
    return {};
}

QHash<int, QByteArray> NamespaceListModel::roleNames() const {
    return {{NameRole, "name"}};
}

void NamespaceListModel::reset(const QList<Namespace> &namespaces) {
    QStringList names = visibleNames(namespaces);
    const bool countChanges = names.size() != m_names.size();
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void NamespaceListModel::update(const QList<Namespace> &namespaces) {
    const QStringList names = visibleNames(namespaces);
    const qsizetype before = m_names.size();
    const QString defaultName = QStringLiteral("default");
    // Both lists are in display order: walked side by side.
    const auto earlier = [&](const QString &a, const QString &b) {
        // Must give the same order as the sort in visibleNames(); if the two differed, the walk
        // would remove and insert names that belong in both lists.
        if (a == defaultName)
            return b != defaultName;
        return b != defaultName && a < b;
    };
    qsizetype row = 0;
    for (qsizetype i = 0; i < names.size() || row < m_names.size();) {
        if (row < m_names.size() && i < names.size() && m_names[row] == names[i]) {
            ++row;
            ++i;
        } else if (i == names.size() || (row < m_names.size() && earlier(m_names[row], names[i]))) {
            // The shown name is not in the new list: either that list is used up or its next name
            // sorts later. With rows default, a, c and names default, b, c, "a" goes here, "b" is
            // inserted below, and "c" matches.
            beginRemoveRows({}, int(row), int(row));
            m_names.remove(row);
            endRemoveRows();
        } else {
            beginInsertRows({}, int(row), int(row));
            m_names.insert(row, names[i]);
            endInsertRows();
            ++row;
            ++i;
        }
    }
    if (m_names.size() != before)
        Q_EMIT countChanged();
}

const QStringList &NamespaceListModel::systemNamespaces() {
    static const QStringList names{
        QStringLiteral("kube-system"),     QStringLiteral("kube-public"),
        QStringLiteral("kube-node-lease"), QStringLiteral("kubernetes-dashboard"),
        QStringLiteral("ingress-nginx"),   QStringLiteral("cert-manager"),
        QStringLiteral("metallb-system"),  QStringLiteral("calico-system"),
        QStringLiteral("tigera-operator"),
    };
    return names;
}

QStringList NamespaceListModel::visibleNames(const QList<Namespace> &namespaces) {
    const QString defaultName = QStringLiteral("default");
    QStringList names;
    names.reserve(namespaces.size() + 1);
    for (const Namespace &ns : namespaces) {
        // Only an exact name is hidden; one that merely starts like a system namespace stays
        // visible.
        if (!systemNamespaces().contains(ns.name))
            names.append(ns.name);
    }
    // Added even when the fetched list is empty or lacks it; the reserve above leaves room for it.
    if (!names.contains(defaultName))
        names.prepend(defaultName);
    // "default" first, the rest by UTF-16 code units (QString's operator< compares exactly so).
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        // Yields false when both are "default", as a sort needs a strict order in which no name
        // comes before itself.
        if (a == defaultName)
            return b != defaultName;
        if (b == defaultName)
            return false;
        return a < b;
    });
    return names;
}
