#include "providers/list_filter_model.h"

#include <algorithm>
#include <array>

namespace {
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

int ListFilterModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ListFilterModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        !m_source || m_resetting)
        return {};
    return m_source->data(m_source->index(m_rows.at(index.row()), 0), role);
}

QHash<int, QByteArray> ListFilterModel::roleNames() const {
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>{};
}

void ListFilterModel::setSourceModel(QAbstractItemModel *source) {
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            beginResetModel();
            m_resetting = true;
        });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_resetting = false;
            const int before = int(m_rows.size());
            readSource();
            m_rows = matchingRows(false);
            endResetModel();
            if (m_rows.size() != before)
                Q_EMIT countChanged();
        });
        // The lists are replaced wholesale; a finer change is taken as a new list all the same.
        connect(source, &QAbstractItemModel::rowsInserted, this, &ListFilterModel::rebuild);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &ListFilterModel::rebuild);
        connect(source, &QAbstractItemModel::rowsMoved, this, &ListFilterModel::rebuild);
        connect(source, &QAbstractItemModel::layoutChanged, this, &ListFilterModel::rebuild);
        connect(source, &QAbstractItemModel::dataChanged, this, &ListFilterModel::rebuild);
        // The QPointer is already null when this arrives: drop what was read from it.
        connect(source, &QObject::destroyed, this, &ListFilterModel::rebuild);
    }
    rebuild();
    Q_EMIT sourceModelChanged();
}

void ListFilterModel::rebuild() {
    beginResetModel();
    m_resetting = false;
    readSource();
    m_rows = matchingRows(false);
    endResetModel();
    Q_EMIT countChanged();
}

void ListFilterModel::readSource() {
    QList<int> counts(int(phases().size()), 0);
    m_foldedNames.clear();
    m_phaseOfRow.clear();
    if (m_source) {
        const int rows = m_source->rowCount();
        const int nameRole = roleNamed(*m_source, "name");
        const int statusRole = roleNamed(*m_source, "status");
        m_foldedNames.reserve(rows);
        if (statusRole >= 0)
            m_phaseOfRow.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = m_source->index(row, 0);
            m_foldedNames.append(index.data(nameRole).toString().toCaseFolded());
            if (statusRole >= 0) {
                const int phase = phaseIndex(index.data(statusRole).toString());
                m_phaseOfRow.append(qint8(phase));
                ++counts[phase];
            }
        }
    }
    if (counts != m_phaseCounts) {
        m_phaseCounts = std::move(counts);
        Q_EMIT phaseCountsChanged();
    }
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
    Q_EMIT filterChanged();
    refilter(narrowing);
}

void ListFilterModel::setPhase(const QString &phase) {
    const int index = int(phases().indexOf(phase));
    const QString normalized = index >= 0 ? phases().at(index) : QString();
    if (normalized == m_phase)
        return;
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
    }
    return rows;
}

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
}

const QStringList &ListFilterModel::phases() {
    static const QStringList names{QStringLiteral("Running"), QStringLiteral("Pending"),
                                   QStringLiteral("Succeeded"), QStringLiteral("Failed"),
                                   QStringLiteral("Unknown")};
    return names;
}

int ListFilterModel::phaseIndex(const QString &status) {
    static const std::array<QLatin1StringView, 5> known{
        QLatin1StringView("running"), QLatin1StringView("pending"), QLatin1StringView("succeeded"),
        QLatin1StringView("failed"), QLatin1StringView("error")};
    for (int i = 0; i < int(known.size()); ++i) {
        if (status.compare(known[i], Qt::CaseInsensitive) == 0)
            return std::min(i, 3); // "error" is counted with Failed
    }
    return 4;
}

QVariantList ListFilterModel::phaseCountsVariant() const {
    QVariantList list;
    for (int i = 0; i < phases().size(); ++i)
        list.append(QVariantMap{{QStringLiteral("phase"), phases().at(i)},
                                {QStringLiteral("count"), m_phaseCounts.at(i)}});
    return list;
}
