#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// Records built from kubectl's JSON. `namespace` is a C++ keyword, so the field is
// `namespaceName` here; models and QML expose it under the role/property name "namespace".
struct KubernetesResource {
    QString name;
    QString namespaceName;

    friend bool operator==(const KubernetesResource &, const KubernetesResource &) = default;
};

// A port a container of a pod declares (spec.containers[].ports[]): its container, a number
// from 1 to 65535, its name (may be empty) and its protocol ("TCP" when the pod says none, "UDP"
// or "SCTP").
struct ContainerPort {
    Q_GADGET
    Q_PROPERTY(QString container MEMBER container CONSTANT)
    Q_PROPERTY(int containerPort MEMBER containerPort CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString protocol MEMBER protocol CONSTANT)

public:
    // The ports a container keeps at most: more are not a real pod.
    static constexpr qsizetype kMaxPerContainer = 100;

    QString container;
    int containerPort = 0;
    QString name;
    QString protocol;

    friend bool operator==(const ContainerPort &, const ContainerPort &) = default;
};

// One container of a pod as its status reports it. `state` is "Running", "Waiting",
// "Terminated" or "" (no status yet); `reason` is the waiting or terminated reason, if any.
struct ContainerInfo {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool ready MEMBER ready CONSTANT)
    Q_PROPERTY(qint64 restarts MEMBER restarts CONSTANT)
    Q_PROPERTY(QString state MEMBER state CONSTANT)
    Q_PROPERTY(QString reason MEMBER reason CONSTANT)
    Q_PROPERTY(bool init MEMBER init CONSTANT)
    Q_PROPERTY(QString stateText READ stateText CONSTANT)

public:
    QString name;
    bool ready = false;
    qint64 restarts = 0;
    QString state;
    QString reason;
    bool init = false; // an init container

    // "Running", "Waiting: CrashLoopBackOff", "Terminated: OOMKilled", "Unknown" without status.
    [[nodiscard]] QString stateText() const {
        if (state.isEmpty())
            return QStringLiteral("Unknown");
        return reason.isEmpty() ? state : state + QStringLiteral(": ") + reason;
    }

    friend bool operator==(const ContainerInfo &, const ContainerInfo &) = default;
};

struct Pod : KubernetesResource {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString namespaceName MEMBER namespaceName CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString ready MEMBER ready CONSTANT)
    Q_PROPERTY(qint64 restarts MEMBER restarts CONSTANT)
    Q_PROPERTY(QString age MEMBER age CONSTANT)
    Q_PROPERTY(QVariant hostIP READ hostIPVariant CONSTANT)
    Q_PROPERTY(QVariantList containers READ containersVariant CONSTANT) // ContainerInfo
    Q_PROPERTY(QString defaultContainer MEMBER defaultContainer CONSTANT)
    Q_PROPERTY(QString ownerKind MEMBER ownerKind CONSTANT)
    Q_PROPERTY(QString ownerName MEMBER ownerName CONSTANT)
    Q_PROPERTY(QVariantList ports READ portsVariant CONSTANT) // ContainerPort

public:
    QString status;
    QString ready;
    qint64 restarts = 0;
    QString age;
    // When the pod was made (milliseconds since the epoch), when the cluster says: a live list
    // moves its age on.
    std::optional<qint64> createdMSecs;
    std::optional<QString> hostIP;
    // Init containers first (in their order), then the app containers.
    QList<ContainerInfo> containers;
    // The container kubectl would pick: the default-container annotation when it names an app
    // container, else the first app container; empty when the pod lists none.
    QString defaultContainer;
    // The controller that made the pod (the owner reference marked as controller), such as
    // "ReplicaSet" and "web-7d9f8b6c4"; both empty when no controller owns it.
    QString ownerKind;
    QString ownerName;
    // The ports its containers declare, in the containers' order (numbers checked, at most
    // ContainerPort::kMaxPerContainer a container).
    QList<ContainerPort> ports;

    // null when absent, for QML
    [[nodiscard]] QVariant hostIPVariant() const { return hostIP ? QVariant(*hostIP) : QVariant(); }
    [[nodiscard]] QVariantList containersVariant() const {
        QVariantList list;
        list.reserve(containers.size());
        for (const ContainerInfo &c : containers)
            list.append(QVariant::fromValue(c));
        return list;
    }
    [[nodiscard]] QVariantList portsVariant() const {
        QVariantList list;
        list.reserve(ports.size());
        for (const ContainerPort &port : ports)
            list.append(QVariant::fromValue(port));
        return list;
    }
    // App containers only: these are the ones with logs worth choosing between.
    [[nodiscard]] qsizetype appContainerCount() const {
        qsizetype count = 0;
        for (const ContainerInfo &c : containers)
            count += c.init ? 0 : 1;
        return count;
    }

    friend bool operator==(const Pod &, const Pod &) = default;
};

struct Namespace : KubernetesResource {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)

public:
    friend bool operator==(const Namespace &, const Namespace &) = default;
};

// Moved by memcpy when rows are inserted or removed in a list of tens of thousands.
Q_DECLARE_TYPEINFO(ContainerPort, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ContainerInfo, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Pod, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Namespace, Q_RELOCATABLE_TYPE);

Q_DECLARE_METATYPE(ContainerPort)
Q_DECLARE_METATYPE(ContainerInfo)
Q_DECLARE_METATYPE(Pod)
Q_DECLARE_METATYPE(Namespace)
