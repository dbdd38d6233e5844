/*
 * Holds log checkpoints as a flat list model with at most one selected; a selected index of -1
 * means none. Each change of rows is wrapped in the model's begin and end calls, and countChanged
 * follows once the rows are settled. Selection changes go through setSelectedIndex, which signals
 * real changes only, except that remove shifts the index itself, in step with the rows.
 */
#include "logs/checkpoint_list.h"

int CheckpointList::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant CheckpointList::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Checkpoint &checkpoint = m_checkpoints.at(index.row());
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return checkpoint.name;
    case LogsRole:
        return checkpoint.logs;
    case TimestampRole:
        return checkpoint.timestamp;
    default:
        return {};
    }
}

QHash<int, QByteArray> CheckpointList::roleNames() const {
    return {{NameRole, "name"}, {LogsRole, "logs"}, {TimestampRole, "timestamp"}};
}

// Points into the list itself, so use it at once: adding or removing checkpoints can invalidate
// it. Null when nothing is selected.
const QString *CheckpointList::selectedLogs() const {
    if (m_selectedIndex < 0 || m_selectedIndex >= m_checkpoints.size())
        return nullptr;
    return &m_checkpoints[m_selectedIndex].logs;
}

void CheckpointList::append(Checkpoint checkpoint) {
    const int row = count();
    beginInsertRows({}, row, row);
    m_checkpoints.append(std::move(checkpoint));
    endInsertRows();
    Q_EMIT countChanged();
}

void CheckpointList::clear() {
    setSelectedIndex(-1);
    if (m_checkpoints.isEmpty())
        return;
    beginResetModel();
    m_checkpoints.clear();
    endResetModel();
    Q_EMIT countChanged();
}

// -1 is accepted and clears the selection; other indexes out of range are ignored.
void CheckpointList::select(int index) {
    if (index < -1 || index >= count())
        return;
    setSelectedIndex(index);
}

void CheckpointList::remove(int index) {
    if (index < 0 || index >= count())
        return;
    // The selection moves first, so that nobody reads a selected index past the end.
    if (m_selectedIndex == index)
        setSelectedIndex(-1);
    // The same checkpoint stays on view when one before it goes; only its row moves, and it
    // moves with the rows, so the selection never points at another checkpoint.
    const bool moves = index < m_selectedIndex;
    // With row 3 selected, removing row 1 makes the selection 2 before views hear that the rows
    // are gone. lastRemoved comes last, and clear() does not emit it.
    beginRemoveRows({}, index, index);
    m_checkpoints.removeAt(index);
    if (moves)
        --m_selectedIndex;
    endRemoveRows();
    if (moves)
        Q_EMIT selectedIndexChanged();
    Q_EMIT countChanged();
    if (m_checkpoints.isEmpty())
        Q_EMIT lastRemoved();
}

void CheckpointList::setSelectedIndex(int index) {
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}
