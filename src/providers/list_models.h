#pragma once

#include "models/kubernetes_resource.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// Pods as shown by the pod list. Replaced wholesale by a load; a quiet reload updates the rows.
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
    [[nodiscard]] const QList<Pod> &pods() const { return m_pods; }

Q_SIGNALS:
    void countChanged();

private:
    QList<Pod> m_pods;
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
