#include "providers/list_models.h"

#include <algorithm>

int PodListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_pods.size());
}

QVariant PodListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Pod &pod = m_pods.at(index.row());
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
    default:
        return {};
    }
}

QHash<int, QByteArray> PodListModel::roleNames() const {
    return {{NameRole, "name"},    {NamespaceRole, "namespace"}, {StatusRole, "status"},
            {ReadyRole, "ready"},  {RestartsRole, "restarts"},   {AgeRole, "age"},
            {HostIPRole, "hostIP"}};
}

void PodListModel::reset(const QList<Pod> &pods) {
    const bool countChanges = pods.size() != m_pods.size();
    beginResetModel();
    m_pods = pods;
    endResetModel();
    if (countChanges)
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
        if (!systemNamespaces().contains(ns.name))
            names.append(ns.name);
    }
    if (!names.contains(defaultName))
        names.prepend(defaultName);
    // "default" first, the rest by UTF-16 code units (QString's operator< compares exactly so).
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        if (a == defaultName)
            return b != defaultName;
        if (b == defaultName)
            return false;
        return a < b;
    });
    return names;
}
