#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

// The log checkpoints of the selected pod: frozen copies of its logs, in the order taken, and
// which of them is on view (-1: the current logs). The tab row shows the rows; the log area
// follows the selected one.
class CheckpointList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the log session")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

public:
    struct Checkpoint {
        QString name;      // "CP {n} (HH:mm:ss)"
        QString logs;      // the logs as they were when it was taken
        QString timestamp; // local time, yyyy-MM-ddTHH:mm:ss.zzz
    };
    enum Role { NameRole = Qt::UserRole + 1, LogsRole, TimestampRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_checkpoints.size()); }
    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    [[nodiscard]] const Checkpoint &at(int index) const { return m_checkpoints.at(index); }
    // The logs of the checkpoint on view; none while the current logs show.
    [[nodiscard]] const QString *selectedLogs() const;

    void append(Checkpoint checkpoint);
    void clear(); // and back to the current logs
    // -1 shows the current logs; an index out of range changes nothing.
    Q_INVOKABLE void select(int index);
    // The checkpoint on view stays on view when one before it goes; removing it shows the
    // current logs.
    Q_INVOKABLE void remove(int index);

Q_SIGNALS:
    void countChanged();
    void selectedIndexChanged();
    // remove() took the last one.
    void lastRemoved();

private:
    QList<Checkpoint> m_checkpoints;
    int m_selectedIndex = -1;
    void setSelectedIndex(int index);
};
