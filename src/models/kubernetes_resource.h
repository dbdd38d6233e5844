#pragma once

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

struct Pod : KubernetesResource {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString namespaceName MEMBER namespaceName CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString ready MEMBER ready CONSTANT)
    Q_PROPERTY(qint64 restarts MEMBER restarts CONSTANT)
    Q_PROPERTY(QString age MEMBER age CONSTANT)
    Q_PROPERTY(QVariant hostIP READ hostIPVariant CONSTANT)

public:
    QString status;
    QString ready;
    qint64 restarts = 0;
    QString age;
    std::optional<QString> hostIP;

    // null when absent, for QML
    [[nodiscard]] QVariant hostIPVariant() const { return hostIP ? QVariant(*hostIP) : QVariant(); }

    friend bool operator==(const Pod &, const Pod &) = default;
};

struct Namespace : KubernetesResource {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)

public:
    friend bool operator==(const Namespace &, const Namespace &) = default;
};

Q_DECLARE_METATYPE(Pod)
Q_DECLARE_METATYPE(Namespace)
