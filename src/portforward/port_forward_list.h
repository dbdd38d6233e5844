#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class KubectlService;
class PortForward;

// The forwards the user started, newest last, for as long as their cluster is selected: a change
// of the selected pod or namespace leaves them running; stopAll() (a cluster change, quit) ends
// them all. A row stays after its forward failed, with kubectl's words, until it is stopped.
class PortForwardList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        PodRole = Qt::UserRole + 1,
        NamespaceRole, // role name "namespace"
        RemotePortRole,
        LocalPortRole, // 0 until kubectl reported it
        AddressRole,   // "127.0.0.1:PORT" while active, else empty
        StateRole,     // PortForward::State, role name "forwardState" (an item has a "state")
        ErrorTextRole,
        ForwardRole, // the PortForward
    };
    Q_ENUM(Roles)

    // Whether a forward may start now (a cluster is selected, the application is not quitting).
    using Allowed = std::function<bool()>;

    // The service must outlive the list.
    explicit PortForwardList(KubectlService &service, Allowed allowed = {},
                             QObject *parent = nullptr);
    ~PortForwardList() override;

    // Starts a forward of `localPort` (absent: any free one) to the pod's `remotePort` and adds
    // its row; nothing (null) when forwards are not allowed now. A forward refused by its
    // names or ports is a row that failed at once, saying why.
    PortForward *forward(const QString &pod, const QString &ns, std::optional<int> localPort,
                         int remotePort);
    // The same for QML: `localPort` null or undefined for any free port.
    Q_INVOKABLE PortForward *forward(const QString &pod, const QString &ns,
                                     const QVariant &localPort, int remotePort);
    // Ends the forward of a row (if it still runs) and removes the row.
    Q_INVOKABLE void stop(int row);
    // Ends every forward and removes every row.
    void stopAll();

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] PortForward *at(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void forwardChanged(PortForward *forward);
    static void dispose(PortForward *forward);

    KubectlService *m_service;
    Allowed m_allowed;
    std::vector<PortForward *> m_rows; // children of the list
};
