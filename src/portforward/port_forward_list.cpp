/*
 * Presents port forwards as rows of a list model and ties each row to one kubectl run. A new
 * forward is connected and gets its row before it starts, so its first change already finds a row
 * to refresh. On removal the forward is disconnected and its row taken out before its run is
 * stopped, so nothing it reports while ending reaches the model.
 */
#include "portforward/port_forward_list.h"

#include "portforward/port_forward.h"

#include <algorithm>

PortForwardList::PortForwardList(KubectlService &service, Allowed allowed, QObject *parent)
    : QAbstractListModel(parent), m_service(&service), m_allowed(std::move(allowed)) {}

PortForwardList::~PortForwardList() {
    // The forwards are children: their kubectl runs end with them.
    for (PortForward *forward : m_rows)
        forward->disconnect(this);
}

PortForward *PortForwardList::forward(const QString &pod, const QString &ns,
                                      std::optional<int> localPort, int remotePort) {
    if (m_allowed && !m_allowed())
        return nullptr;
    auto *forward = new PortForward(*m_service, pod, ns, localPort, remotePort, this);
    // Connected before start(), because a refused forward can report its failure inside that call.
    connect(forward, &PortForward::changed, this, [this, forward] { forwardChanged(forward); });
    const int row = count();
    beginInsertRows({}, row, row);
    m_rows.push_back(forward);
    endInsertRows();
    Q_EMIT countChanged();
    forward->start();
    return forward;
}

PortForward *PortForwardList::forward(const QString &pod, const QString &ns,
                                      const QVariant &localPort, int remotePort) {
    std::optional<int> local;
    // Undefined arrives as an invalid QVariant and null as a null one; both leave the local port
    // absent.
    if (localPort.isValid() && !localPort.isNull()) {
        bool isNumber = false;
        const int value = localPort.toInt(&isNumber);
        // Not a number: 0, which the service refuses as a port.
        local = isNumber ? value : 0;
    }
    return forward(pod, ns, local, remotePort);
}

// stop() does nothing for a forward that has already ended, so rows that failed go through here
// too.
void PortForwardList::dispose(PortForward *forward) {
    // Deleted later: a QML delegate may still read it in this turn. Its run ends now.
    forward->stop();
    forward->deleteLater();
}

void PortForwardList::stop(int row) {
    if (row < 0 || row >= count())
        return;
    PortForward *forward = m_rows[size_t(row)];
    forward->disconnect(this);
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    Q_EMIT countChanged();
    dispose(forward);
}

void PortForwardList::stopAll() {
    if (m_rows.empty())
        return;
    beginResetModel();
    // m_rows is emptied first, so listeners of the signals see a count of 0 and cannot alter the
    // list walked below.
    std::vector<PortForward *> rows = std::exchange(m_rows, {});
    endResetModel();
    Q_EMIT countChanged();
    for (PortForward *forward : rows) {
        forward->disconnect(this);
        dispose(forward);
    }
}

PortForward *PortForwardList::at(int row) const {
    return row >= 0 && row < count() ? m_rows[size_t(row)] : nullptr;
}

void PortForwardList::forwardChanged(PortForward *forward) {
    // The row is looked up anew on each change, since removals shift it: stopping row 0 of three
    // moves the last forward from row 2 to row 1.
    const auto found = std::find(m_rows.cbegin(), m_rows.cend(), forward);
    if (found == m_rows.cend())
        return;
    const QModelIndex index = createIndex(int(found - m_rows.cbegin()), 0);
    // The pod, namespace and remote port are fixed when the forward is made, so their roles are
    // left out.
    Q_EMIT dataChanged(index, index, {LocalPortRole, AddressRole, StateRole, ErrorTextRole});
}

int PortForwardList::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PortForwardList::data(const QModelIndex &index, int role) const {
    // Callers must pass a valid top-level index; the assertion tests this in debug builds only.
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const PortForward *forward = m_rows[size_t(index.row())];
    switch (role) {
    case PodRole:
        return forward->pod();
    case NamespaceRole:
        return forward->namespaceName();
    case RemotePortRole:
        return forward->remotePort();
    case LocalPortRole:
        return forward->localPort();
    case AddressRole:
        return forward->address();
    case StateRole:
        return int(forward->state());
    case ErrorTextRole:
        return forward->errorText();
    case ForwardRole:
        return QVariant::fromValue(const_cast<PortForward *>(forward));
    default:
        return {};
    }
}

QHash<int, QByteArray> PortForwardList::roleNames() const {
    return {{PodRole, "pod"},
            {NamespaceRole, "namespace"},
            {RemotePortRole, "remotePort"},
            {LocalPortRole, "localPort"},
            {AddressRole, "address"},
            {StateRole, "forwardState"},
            {ErrorTextRole, "errorText"},
            {ForwardRole, "forward"}};
}
