/*
 * Presents the rows of a source list model that pass a name and phase filter, in the source's
 * order or ordered by a number role. m_rows holds the source row numbers to show, and data()
 * forwards through it. Filtering and sorting read per-source-row caches (folded names, phase
 * indexes, sort values), so the caches must be current before m_rows is worked out. A source
 * reset, move or layout change rereads the source; inserts, removals and data changes patch the
 * caches and m_rows and announce matching row changes. Unsorted, m_rows is ascending, which the
 * binary searches rely on.
 */
#include "providers/list_filter_model.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
// Finds a role id by its name with a linear scan, -1 when the source has no such role. Callers
// look it up again whenever the source is reread, since another source may number its roles
// differently.
int roleNamed(const QAbstractItemModel &model, const QByteArray &name) {
    const QHash<int, QByteArray> roles = model.roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return -1;
}
} // namespace

ListFilterModel::ListFilterModel(QObject *parent) : QAbstractListModel(parent) {}

// A flat list: a valid parent has no children, so only the root reports rows.
int ListFilterModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Role ids go to the source unchanged, which works because roleNames() hands out the source's own
// ids.
QVariant ListFilterModel::data(const QModelIndex &index, int role) const {
    // Between the source's aboutToReset and reset, m_rows still numbers the old rows, so nothing
    // is looked up in the source then.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !m_source || m_resetting)
        return {};
    const int row = m_rows.at(index.row());
    // sourceRemoved() marks rows on their way out with -1 while a sorted list shrinks; a view
    // reading one in between gets an empty value.
    return row < 0 ? QVariant() : m_source->data(m_source->index(row, 0), role);
}

QHash<int, QByteArray> ListFilterModel::roleNames() const {
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>{};
}

void ListFilterModel::setSourceModel(QAbstractItemModel *source) {
    if (source == m_source)
        return;
    // Without this the old source would go on driving the slots, and its row numbers would be
    // applied to the new source's caches.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // The reset opens here, before the source drops its rows, and is closed by the
            // modelReset handler below, so views see one reset spanning the source's.
            beginResetModel();
            m_resetting = true;
        });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            // Cleared before endResetModel(), because views read data() again as soon as the reset
            // ends.
            m_resetting = false;
            const int before = int(m_rows.size());
            // The caches come first: matchingRows() looks only at them, not at the source.
            readSource();
            m_rows = matchingRows(false);
            endResetModel();
            if (m_rows.size() != before)
                Q_EMIT countChanged();
        });
        // Row changes (a quiet reload) pass on as row changes, so views keep their scroll
        // position and current row; moves and layout changes are taken as a new list.
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { sourceInserted(first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { sourceRemoved(first, last); });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                    sourceChanged(top.row(), bottom.row(), roles);
                });
        connect(source, &QAbstractItemModel::rowsMoved, this, &ListFilterModel::rebuild);
        connect(source, &QAbstractItemModel::layoutChanged, this, &ListFilterModel::rebuild);
        // The QPointer is already null when this arrives: drop what was read from it.
        connect(source, &QObject::destroyed, this, &ListFilterModel::rebuild);
    }
    // Runs for a null source too: the caches and m_rows then end up empty.
    rebuild();
    Q_EMIT sourceModelChanged();
}

void ListFilterModel::rebuild() {
    beginResetModel();
    // A source replaced or destroyed in the middle of its reset no longer delivers modelReset
    // here; a flag left set would keep data() empty and row changes ignored.
    m_resetting = false;
    readSource();
    m_rows = matchingRows(false);
    endResetModel();
    Q_EMIT countChanged();
}

// Refills the caches from scratch and leaves m_rows alone, so callers follow it with
// matchingRows(). With a null source the lists stay empty and the counts are zeros.
void ListFilterModel::readSource() {
    QList<int> counts(int(phases().size()), 0);
    m_foldedNames.clear();
    m_phaseOfRow.clear();
    m_nameRole = m_source ? roleNamed(*m_source, "name") : -1;
    m_statusRole = m_source ? roleNamed(*m_source, "status") : -1;
    if (m_source) {
        const int rows = m_source->rowCount();
        m_foldedNames.reserve(rows);
        if (m_statusRole >= 0)
            m_phaseOfRow.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = m_source->index(row, 0);
            m_foldedNames.append(index.data(m_nameRole).toString().toCaseFolded());
            // Without a status role m_phaseOfRow stays empty rather than holding placeholders;
            // matches(), matchingRows() and sourceRemoved() test for exactly that.
            if (m_statusRole >= 0) {
                const int phase = phaseIndex(index.data(m_statusRole).toString());
                m_phaseOfRow.append(qint8(phase));
                ++counts[phase];
            }
        }
    }
    readSortValues();
    // Counts cover the whole source whatever the filter, so a reload that leaves them equal stays
    // silent.
    if (counts != m_phaseCounts) {
        m_phaseCounts = std::move(counts);
        Q_EMIT phaseCountsChanged();
    }
}

namespace {
// Turns a role's value into a sortable number. Null or non-numeric values become the smallest
// qint64, the same number as kNoValue, so a real value of that size would also count as missing.
qint64 sortValue(const QVariant &value) {
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return value.isNull() || !ok ? std::numeric_limits<qint64>::min() : number;
}
} // namespace

// Resolves the sort role and caches one number per source row. An empty role name, a role the
// source lacks or a null source gives -1, which isSorted() reads as the source's order; m_source
// is therefore set past the early return.
void ListFilterModel::readSortValues() {
    m_sortValues.clear();
    m_sortRoleId =
        m_source && !m_sortRole.isEmpty() ? roleNamed(*m_source, m_sortRole.toUtf8()) : -1;
    if (!isSorted())
        return;
    const int rows = m_source->rowCount();
    m_sortValues.reserve(rows);
    for (int row = 0; row < rows; ++row)
        m_sortValues.append(sortValue(m_source->index(row, 0).data(m_sortRoleId)));
}

// Strict order for sorting and binary search, from cached values only. Missing values are settled
// before the direction is looked at, so they stay last both ways: 5, none, 9 becomes 9, 5, none
// descending and 5, 9, none ascending.
bool ListFilterModel::sortsBefore(int a, int b) const {
    const qint64 va = m_sortValues.at(a);
    const qint64 vb = m_sortValues.at(b);
    if ((va == kNoValue) != (vb == kNoValue))
        return vb == kNoValue;
    if (va != vb)
        return m_sortDescending ? va > vb : va < vb;
    // Equal values fall back to the source row, so no two rows tie and std::sort gives a
    // repeatable result without being stable.
    return a < b;
}

// Returns the index in m_rows where the source row belongs. The row's cached value must already be
// up to date, and the rows in m_rows must be in order by the same values.
qsizetype ListFilterModel::sortedPlace(int row) const {
    if (!isSorted())
        return std::lower_bound(m_rows.cbegin(), m_rows.cend(), row) - m_rows.cbegin();
    return std::lower_bound(m_rows.cbegin(), m_rows.cend(), row,
                            [this](int a, int b) { return sortsBefore(a, b); }) -
           m_rows.cbegin();
}

qsizetype ListFilterModel::positionOf(int sourceRow) const {
    if (!isSorted()) {
        const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow);
        return at != m_rows.cend() && *at == sourceRow ? at - m_rows.cbegin() : -1;
    }
    // A linear search, because a sorted m_rows is not ordered by source row, and in
    // sourceChanged() the row's sort value has already been replaced, so a binary search by value
    // could miss its old place.
    return m_rows.indexOf(sourceRow);
}

void ListFilterModel::resort(const QList<int> &moved) {
    // The rows that kept their values are still in order among themselves: only the moved ones
    // are sorted, then merged in (at 50,000 rows a fraction of sorting them all).
    std::vector<bool> isMoved(size_t(m_sortValues.size()), false);
    // Indexed by source row, hence sized by m_sortValues rather than m_rows: `moved` may hold rows
    // the filter hides.
    for (const int row : moved)
        isMoved[size_t(row)] = true;
    QList<int> kept;
    QList<int> placed;
    kept.reserve(m_rows.size());
    for (const int row : m_rows)
        (isMoved[size_t(row)] ? placed : kept).append(row);
    // Only hidden rows changed their values, so the shown order stands.
    if (placed.isEmpty())
        return;
    const auto inOrder = [this](int a, int b) { return sortsBefore(a, b); };
    std::sort(placed.begin(), placed.end(), inOrder);
    QList<int> rows(m_rows.size());
    std::merge(kept.cbegin(), kept.cend(), placed.cbegin(), placed.cend(), rows.begin(), inOrder);
    kept = {};
    placed = {};
    // New values need not change the order: 10, 20, 30 becoming 10, 25, 30 moves nothing, and no
    // layout signal is sent.
    if (std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend()))
        return;
    // Emitted before the persistent indexes are listed, because views may create theirs in answer
    // to this signal.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> sourceRows;
    sourceRows.reserve(before.size());
    // Each index is remembered by its source row while m_rows still has the old order; after the
    // swap below the old positions would point at other rows.
    for (const QModelIndex &index : before)
        sourceRows.append(m_rows.at(index.row()));
    m_rows = std::move(rows);
    // The inverse of m_rows, source row to position: m_rows 4, 0, 2 gives place 0 for row 4, 1 for
    // row 0, 2 for row 2 and -1 for hidden rows. A reorder shows the same rows, so the ones looked
    // up below are all found.
    QList<int> placeOf(m_sortValues.size(), -1);
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        placeOf[m_rows.at(i)] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const int row : sourceRows)
        after.append(index(placeOf.at(row)));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListFilterModel::setSortRole(const QString &role) {
    if (role == m_sortRole)
        return;
    m_sortRole = role;
    readSortValues();
    Q_EMIT sortChanged();
    // A full pass, not a narrowing one: matchingRows() sorts only then, and dropping the sort role
    // has to bring back the source's order.
    refilter(false);
}

void ListFilterModel::setSortDescending(bool descending) {
    if (descending == m_sortDescending)
        return;
    m_sortDescending = descending;
    Q_EMIT sortChanged();
    // The cached values do not depend on the direction, so they are not read again; with no sort
    // in force the rows cannot change.
    if (isSorted())
        refilter(false);
}

// Tests one source row against the current filter, for the row-change slots. A source without a
// status role ignores the phase filter instead of hiding everything. The lambda in matchingRows()
// repeats this test for whole passes, so the two must change together.
bool ListFilterModel::matches(int sourceRow) const {
    const int phase = m_phaseOfRow.isEmpty() ? -1 : m_phaseFilter;
    return (phase < 0 || m_phaseOfRow.at(sourceRow) == phase) &&
           (m_foldedText.isEmpty() || m_foldedNames.at(sourceRow).contains(m_foldedText));
}

// `counts` is the caller's working copy, handed to setCounts() once all rows are read. When
// inserting, rows must come in ascending order, so that each lands at its own index in the caches.
void ListFilterModel::readRow(int sourceRow, QList<int> &counts, bool replace) {
    const QModelIndex index = m_source->index(sourceRow, 0);
    if (isSorted()) {
        const qint64 value = sortValue(index.data(m_sortRoleId));
        if (replace)
            m_sortValues[sourceRow] = value;
        else
            m_sortValues.insert(sourceRow, value);
    }
    const QString name = index.data(m_nameRole).toString().toCaseFolded();
    if (replace) {
        m_foldedNames[sourceRow] = name;
        if (m_statusRole >= 0) {
            // The old phase is taken off the count before it is overwritten; afterwards it could
            // no longer be told.
            --counts[m_phaseOfRow.at(sourceRow)];
            m_phaseOfRow[sourceRow] = qint8(phaseIndex(index.data(m_statusRole).toString()));
            ++counts[m_phaseOfRow.at(sourceRow)];
        }
    } else {
        m_foldedNames.insert(sourceRow, name);
        if (m_statusRole >= 0) {
            m_phaseOfRow.insert(sourceRow, qint8(phaseIndex(index.data(m_statusRole).toString())));
            ++counts[m_phaseOfRow.at(sourceRow)];
        }
    }
}

// Stores the counts at once but only flags the signals, which notifyCounts() sends from the event
// loop. Flags add up over a burst: a row added and then removed still leads to one countChanged.
void ListFilterModel::setCounts(QList<int> counts, qsizetype rowsBefore) {
    if (counts != m_phaseCounts) {
        m_phaseCounts = std::move(counts);
        m_countsChanged = true;
    }
    if (m_rows.size() != rowsBefore)
        m_countChanged = true;
    if ((m_countsChanged || m_countChanged) && !m_notifyQueued) {
        m_notifyQueued = true;
        QMetaObject::invokeMethod(this, &ListFilterModel::notifyCounts, Qt::QueuedConnection);
    }
}

void ListFilterModel::notifyCounts() {
    // Cleared before emitting, as the two flags are by std::exchange, so a source change set off
    // by a handler queues a notice of its own.
    m_notifyQueued = false;
    if (std::exchange(m_countsChanged, false))
        Q_EMIT phaseCountsChanged();
    if (std::exchange(m_countChanged, false))
        Q_EMIT countChanged();
}

void ListFilterModel::sourceInserted(int first, int last) {
    // Row changes inside a source reset are skipped, since modelReset rereads everything.
    if (!m_source || m_resetting)
        return;
    const qsizetype before = m_rows.size();
    const int added = last - first + 1;
    QList<int> counts = m_phaseCounts;
    // The caches grow first: matches() and sortedPlace() below look up the new rows by their new
    // numbers.
    for (int row = first; row <= last; ++row)
        readRow(row, counts, false);
    if (isSorted()) {
        // Source rows at or after the insertion moved down by `added`. A sorted m_rows has them
        // scattered, so the whole list is walked.
        for (int &row : m_rows) {
            if (row >= first)
                row += added;
        }
        for (int row = first; row <= last; ++row) {
            if (!matches(row))
                continue;
            // The new rows may belong far apart, so each gets its own insert, placed among those
            // already inserted.
            const int position = int(sortedPlace(row));
            beginInsertRows({}, position, position);
            m_rows.insert(position, row);
            endInsertRows();
        }
        setCounts(std::move(counts), before);
        return;
    }
    // Ascending m_rows keeps the new rows together in one block. With 0, 2, 3 shown and source
    // rows 2 to 3 inserted, the position is 1, the later entries become 4 and 5, and the result is
    // 0, 2, 3, 4, 5 if both match.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), first);
    const qsizetype position = at - m_rows.begin();
    for (auto it = at; it != m_rows.end(); ++it)
        *it += added;
    QList<int> shown;
    for (int row = first; row <= last; ++row) {
        if (matches(row))
            shown.append(row);
    }
    if (!shown.isEmpty()) {
        beginInsertRows({}, int(position), int(position + shown.size() - 1));
        // Opens the gap with zeros in one shift, then fills it before endInsertRows() lets views
        // read the rows.
        m_rows.insert(position, shown.size(), 0);
        std::copy(shown.cbegin(), shown.cend(), m_rows.begin() + position);
        endInsertRows();
    }
    setCounts(std::move(counts), before);
}

void ListFilterModel::sourceRemoved(int first, int last) {
    if (!m_source || m_resetting)
        return;
    const qsizetype before = m_rows.size();
    const int removed = last - first + 1;
    QList<int> counts = m_phaseCounts;
    // The counts need the phases of the removed rows, so they are lowered before the cache entries
    // go.
    if (!m_phaseOfRow.isEmpty()) {
        for (int row = first; row <= last; ++row)
            --counts[m_phaseOfRow.at(row)];
        m_phaseOfRow.remove(first, removed);
    }
    m_foldedNames.remove(first, removed);
    if (isSorted()) {
        m_sortValues.remove(first, removed);
        // The other rows take their new numbers first: views read them while rows go.
        for (int &row : m_rows)
            row = row > last ? row - removed : row >= first ? -1 : row;
        // The removed rows, from the end: each run of neighbours goes in one removal.
        for (qsizetype at = m_rows.size() - 1; at >= 0; --at) {
            if (m_rows.at(at) >= 0)
                continue;
            qsizetype from = at;
            while (from > 0 && m_rows.at(from - 1) < 0)
                --from;
            beginRemoveRows({}, int(from), int(at));
            m_rows.remove(from, at - from + 1);
            endRemoveRows();
            // The loop's own step continues just before the removed run.
            at = from;
        }
        setCounts(std::move(counts), before);
        return;
    }
    const auto from = std::lower_bound(m_rows.begin(), m_rows.end(), first);
    // Both ends are found before the renumbering, which would upset the order the searches need.
    // For 1, 4, 5, 9 and source rows 4 to 6 removed, lo is 1 and hi is 3; 9 becomes 6, and
    // positions 1 to 2 go, leaving 1, 6.
    const auto to = std::upper_bound(from, m_rows.end(), last);
    const qsizetype lo = from - m_rows.begin();
    const qsizetype hi = to - m_rows.begin();
    // The rows after take their new numbers first: views read them while the rows go.
    for (auto it = m_rows.begin() + hi; it != m_rows.end(); ++it)
        *it -= removed;
    if (lo < hi) {
        beginRemoveRows({}, int(lo), int(hi - 1));
        m_rows.remove(lo, hi - lo);
        endRemoveRows();
    }
    setCounts(std::move(counts), before);
}

void ListFilterModel::sourceChanged(int first, int last, const QList<int> &roles) {
    // A range outside the caches is ignored; an invalid index, whose row is -1, falls under this
    // too.
    if (!m_source || m_resetting || first < 0 || last >= m_foldedNames.size())
        return;
    const auto touches = [&roles](int role) { return role >= 0 && roles.contains(role); };
    // Changes of other roles (a row's usage, a live list's ages every few seconds over
    // thousands of rows) leave the filter's rows as they are: one signal for the shown ones.
    const bool filterRoles = roles.isEmpty() || touches(m_nameRole) || touches(m_statusRole);
    const bool sortRole = isSorted() && (roles.isEmpty() || touches(m_sortRoleId));
    if (!filterRoles) {
        // The rows whose sort value changed (of a poll's usage: thousands at once).
        QList<int> moved;
        if (sortRole) {
            for (int row = first; row <= last; ++row) {
                const qint64 value = sortValue(m_source->index(row, 0).data(m_sortRoleId));
                if (value != m_sortValues.at(row)) {
                    m_sortValues[row] = value;
                    moved.append(row);
                }
            }
        }
        // Tested only after the sort values are stored: a later filter change may show these rows
        // and will sort them by the cache.
        if (m_rows.isEmpty())
            return;
        if (isSorted()) {
            // The moved rows go to their places in one layout change; one notice then covers
            // the changed figures wherever they are.
            if (!moved.isEmpty())
                resort(moved);
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
            return;
        }
        // The changed source rows that are shown lie next to each other here: with 1, 4, 8 shown
        // and rows 3 to 5 changed, only position 1 is announced.
        const auto lo = std::lower_bound(m_rows.cbegin(), m_rows.cend(), first);
        const auto hi = std::upper_bound(lo, m_rows.cend(), last);
        if (lo != hi)
            Q_EMIT dataChanged(index(int(lo - m_rows.cbegin())),
                               index(int(hi - m_rows.cbegin()) - 1), roles);
        return;
    }
    const qsizetype before = m_rows.size();
    QList<int> counts = m_phaseCounts;
    // One row at a time, cache and place together, so that the rest of m_rows still agrees with
    // the cached values when sortedPlace() searches it.
    for (int row = first; row <= last; ++row) {
        readRow(row, counts, true);
        qsizetype found = positionOf(row);
        const bool shown = found >= 0;
        const bool keep = matches(row);
        if (isSorted() && shown) {
            // Out of order now: the row leaves its place, to come back where it belongs.
            m_rows.remove(found);
            const qsizetype to = sortedPlace(row);
            // Put back at its old place at once: beginMoveRows() and beginRemoveRows() must be
            // called while the list still has its old layout.
            m_rows.insert(found, row);
            if (keep && to != found) {
                // Qt counts the destination in the list before the move, with the row still in it.
                // Moving from 1 to final place 3 therefore passes 4, while moving up from 3 to 1
                // passes 1.
                beginMoveRows({}, int(found), int(found), {}, int(to > found ? to + 1 : to));
                m_rows.move(found, to);
                endMoveRows();
                found = to;
            }
        }
        const int position = int(shown ? found : sortedPlace(row));
        if (shown && keep) {
            // Sent after a move as well, since a move alone does not tell views that the row's
            // values changed.
            const QModelIndex changed = index(position);
            Q_EMIT dataChanged(changed, changed, roles);
        } else if (shown) {
            beginRemoveRows({}, position, position);
            m_rows.remove(position);
            endRemoveRows();
        } else if (keep) {
            beginInsertRows({}, position, position);
            m_rows.insert(position, row);
            endInsertRows();
        }
    }
    setCounts(std::move(counts), before);
}

int ListFilterModel::sourceCount() const {
    return int(m_foldedNames.size());
}

void ListFilterModel::setFilterText(const QString &text) {
    if (text == m_text)
        return;
    // A longer text containing the previous one can only drop rows: search the shown ones.
    const bool narrowing = text.contains(m_text, Qt::CaseInsensitive);
    m_text = text;
    m_foldedText = text.toCaseFolded();
    // Handlers of this signal still see the old rows; refiltered() is the one sent once the new
    // rows are in place.
    Q_EMIT filterChanged();
    refilter(narrowing);
}

void ListFilterModel::setPhase(const QString &phase) {
    const int index = int(phases().indexOf(phase));
    // A name not in phases(), compared with case, clears the filter just as an empty one does, and
    // m_phaseFilter becomes -1.
    const QString normalized = index >= 0 ? phases().at(index) : QString();
    if (normalized == m_phase)
        return;
    // Going from no phase to one can only drop rows. Going from Running to Failed brings in rows
    // not shown now, so it needs the full pass.
    const bool narrowing = m_phase.isEmpty();
    m_phase = normalized;
    m_phaseFilter = index;
    Q_EMIT filterChanged();
    refilter(narrowing);
}

void ListFilterModel::togglePhase(const QString &phase) {
    setPhase(phase == m_phase ? QString() : phase);
}

int ListFilterModel::sourceRow(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1;
}

int ListFilterModel::rowOfName(const QString &name) const {
    if (!m_source)
        return -1;
    const QString folded = name.toCaseFolded();
    for (int row = 0; row < m_rows.size(); ++row) {
        // The folded names rule most rows out without reading the model.
        if (m_foldedNames.at(m_rows.at(row)) == folded &&
            m_source->index(m_rows.at(row), 0).data(m_nameRole).toString() == name)
            return row;
    }
    return -1;
}

// Computes the rows to show without touching m_rows. Narrowing looks only at the rows already
// shown, which is right only if the new filter admits none of the hidden ones; the caller vouches
// for that.
QList<int> ListFilterModel::matchingRows(bool narrowing) const {
    const int phase = m_phaseOfRow.isEmpty() ? -1 : m_phaseFilter;
    const auto matches = [&](int row) {
        return (phase < 0 || m_phaseOfRow.at(row) == phase) &&
               (m_foldedText.isEmpty() || m_foldedNames.at(row).contains(m_foldedText));
    };
    QList<int> rows;
    if (narrowing) {
        rows.reserve(m_rows.size());
        for (int row : m_rows) {
            if (matches(row))
                rows.append(row);
        }
    } else {
        const int count = int(m_foldedNames.size());
        rows.reserve(count);
        for (int row = 0; row < count; ++row) {
            if (matches(row))
                rows.append(row);
        }
        // (A narrowed list keeps the order it had.)
        if (isSorted())
            std::sort(rows.begin(), rows.end(), [this](int a, int b) { return sortsBefore(a, b); });
    }
    return rows;
}

// The comparison covers order as well as content, so a new sort order resets the list too, but
// countChanged goes out only if the number of rows differs.
void ListFilterModel::refilter(bool narrowing) {
    QList<int> rows = matchingRows(narrowing);
    // Typing often leaves the rows as they were: then the view keeps its rows and scroll.
    // (std::equal: QList's == hands empty lists' null data to memcmp.)
    if (std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend()))
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
    Q_EMIT refiltered();
}

// The order is what phase indexes mean throughout: phaseIndex() and m_phaseCounts rely on it, so a
// new phase means changing the numbers in phaseIndex() and the initial size of m_phaseCounts as
// well.
const QStringList &ListFilterModel::phases() {
    static const QStringList names{QStringLiteral("Running"), QStringLiteral("Pending"),
                                   QStringLiteral("Succeeded"), QStringLiteral("Failed"),
                                   QStringLiteral("Unknown")};
    return names;
}

int ListFilterModel::phaseIndex(const QString &status) {
    // The first four entries stand in phases() order, so their index is the answer; "error" at
    // index 4 is lowered to 3.
    static const std::array<QLatin1StringView, 5> known{
        QLatin1StringView("running"), QLatin1StringView("pending"), QLatin1StringView("succeeded"),
        QLatin1StringView("failed"), QLatin1StringView("error")};
    for (int i = 0; i < int(known.size()); ++i) {
        if (status.compare(known[i], Qt::CaseInsensitive) == 0)
            return std::min(i, 3); // "error" is counted with Failed
    }
    return 4;
}

// Indexing is in range because m_phaseCounts starts with five zeros and readSource() sizes it by
// phases().
QVariantList ListFilterModel::phaseCountsVariant() const {
    QVariantList list;
    for (int i = 0; i < phases().size(); ++i)
        list.append(QVariantMap{{QStringLiteral("phase"), phases().at(i)},
                                {QStringLiteral("count"), m_phaseCounts.at(i)}});
    return list;
}
