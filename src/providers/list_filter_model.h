#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <limits>

// A filtered view of a list model whose rows have a "name" role (pods, namespaces): a
// case-insensitive substring of the name and, when the source has a "status" role, one phase.
// Each filter change rebuilds the row vector and resets once: a view takes one reset far better
// than thousands of scattered row removals, and a keystroke stays a single pass over the names.
// Row changes of the source (a quiet reload) pass on as row changes.
// The rows can be sorted by a number role (descending or not; rows without a value last, ties in
// the source's order); the order holds under the source's row changes: an inserted or changed
// row goes to its place with a row insert or move, never a reset, so a view keeps its rows.
class ListFilterModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY
                   sourceModelChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterChanged)
    // "" or one of phases(); statuses outside the four known phases count as "Unknown".
    Q_PROPERTY(QString phase READ phase WRITE setPhase NOTIFY filterChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY filterChanged)
    // The role (by name) whose numbers order the rows; "" keeps the source's order.
    Q_PROPERTY(QString sortRole READ sortRole WRITE setSortRole NOTIFY sortChanged)
    Q_PROPERTY(bool sortDescending READ sortDescending WRITE setSortDescending NOTIFY sortChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY countChanged)
    // Over the whole source, in phases() order: [{phase, count}].
    Q_PROPERTY(QVariantList phaseCounts READ phaseCountsVariant NOTIFY phaseCountsChanged)
    // phases(), for views that keep an item per phase while the counts change.
    Q_PROPERTY(QStringList phases READ phases CONSTANT)

public:
    explicit ListFilterModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QAbstractItemModel *sourceModel() const { return m_source; }
    void setSourceModel(QAbstractItemModel *source);
    [[nodiscard]] const QString &filterText() const { return m_text; }
    void setFilterText(const QString &text);
    [[nodiscard]] const QString &phase() const { return m_phase; }
    void setPhase(const QString &phase);
    [[nodiscard]] bool isActive() const { return !m_text.isEmpty() || !m_phase.isEmpty(); }
    [[nodiscard]] const QString &sortRole() const { return m_sortRole; }
    void setSortRole(const QString &role);
    [[nodiscard]] bool sortDescending() const { return m_sortDescending; }
    void setSortDescending(bool descending);

    [[nodiscard]] int sourceCount() const;

    // The source row shown at `row`, -1 when out of range.
    [[nodiscard]] Q_INVOKABLE int sourceRow(int row) const;
    // The first shown row whose name is exactly `name`, -1 when none is shown.
    [[nodiscard]] Q_INVOKABLE int rowOfName(const QString &name) const;
    // Filters to `phase`, or clears the phase when it is the one already set.
    Q_INVOKABLE void togglePhase(const QString &phase);

    // Running, Pending, Succeeded, Failed, Unknown.
    [[nodiscard]] static const QStringList &phases();
    // Index into phases() of the phase a status counts as (case-insensitive; "Error" shares
    // Failed's red, anything unrecognised is Unknown).
    [[nodiscard]] static int phaseIndex(const QString &status);
    [[nodiscard]] const QList<int> &phaseCounts() const { return m_phaseCounts; }
    [[nodiscard]] QVariantList phaseCountsVariant() const;

Q_SIGNALS:
    void sourceModelChanged();
    void filterChanged();
    void sortChanged();
    void countChanged();
    void phaseCountsChanged();
    // A filter change gave other rows (after the reset): views go to the first match.
    void refiltered();

private:
    void rebuild();    // after any change of the source: read it again, filter, one reset
    void readSource(); // names, phases and counts, once per source change
    void refilter(bool narrowing);
    [[nodiscard]] QList<int> matchingRows(bool narrowing) const;
    [[nodiscard]] bool matches(int sourceRow) const;
    // Fine changes of the source, passed on as row changes.
    void sourceInserted(int first, int last);
    void sourceRemoved(int first, int last);
    // `roles` as the source's dataChanged gives them (empty: any).
    void sourceChanged(int first, int last, const QList<int> &roles);
    // Sorted: whether source row `a` goes before `b`, and where `row` belongs among m_rows.
    [[nodiscard]] bool sortsBefore(int a, int b) const;
    [[nodiscard]] qsizetype sortedPlace(int row) const;
    [[nodiscard]] bool isSorted() const { return m_sortRoleId >= 0; }
    [[nodiscard]] qsizetype positionOf(int sourceRow) const;
    // One layout change: the rows in order again after the sort values of the source rows
    // `moved` changed; persistent indexes kept.
    void resort(const QList<int> &moved);
    void readSortValues();
    // Reads one source row into the per-row caches (replacing or inserting), counting phases.
    void readRow(int sourceRow, QList<int> &counts, bool replace);
    void setCounts(QList<int> counts, qsizetype rowsBefore);

    QPointer<QAbstractItemModel> m_source;
    int m_nameRole = -1; // the source's "name" and "status" roles, -1 where it has none
    int m_statusRole = -1;
    // Per source row, read once per source change so a keystroke touches no QVariant:
    // the case-folded name and the phase index (-1 without a status role).
    QStringList m_foldedNames;
    QList<qint8> m_phaseOfRow;
    QString m_text;
    QString m_foldedText;
    QString m_phase;
    int m_phaseFilter = -1; // index of m_phase in phases(), -1 for any
    QList<int> m_rows;
    QString m_sortRole;
    int m_sortRoleId = -1; // of m_sortRole in the source; -1: the source's order
    bool m_sortDescending = false;
    QList<qint64> m_sortValues; // per source row while sorted; kNoValue where the role is null
    static constexpr qint64 kNoValue = std::numeric_limits<qint64>::min();
    QList<int> m_phaseCounts = QList<int>(5, 0);
    bool m_resetting = false; // between the source's aboutToReset and reset
    // Fine changes come in bursts (a live list's batch): their count notifications go out once,
    // after the burst, so the phase bar and the header are evaluated once per batch, not per row.
    bool m_countsChanged = false;
    bool m_countChanged = false;
    bool m_notifyQueued = false;
    void notifyCounts();
};
