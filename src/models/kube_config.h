#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// One configured cluster: a display name and the kubeconfig file handed to kubectl.
struct KubeConfig {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString path MEMBER path CONSTANT)

public:
    QString name;
    QString path;

    // "KubeConfig(name: {name}, path: {path})"
    [[nodiscard]] Q_INVOKABLE QString toString() const;

    // {"name": name, "path": path}
    [[nodiscard]] QVariantMap toMap() const;
    // Reads "name" and "path" (any scalar, taken as trimmed text, must not be empty).
    // Map values: a QString (or other scalar), a null QVariant for YAML null, QVariantList,
    // QVariantMap. Throws Exception on content that breaks the rules.
    [[nodiscard]] static KubeConfig fromMap(const QVariantMap &map);

    friend bool operator==(const KubeConfig &, const KubeConfig &) = default;
};

// qHash: hash(name) ^ hash(path), so equal records hash alike.
[[nodiscard]] size_t qHash(const KubeConfig &config, size_t seed = 0) noexcept;

// The whole configuration: clusters in file order and the optional default cluster's name.
struct AppConfig {
    QList<KubeConfig> kubeConfigs;
    std::optional<QString> defaultCluster;

    // {"kube-configs": [each toMap], "default-cluster": text or null}
    [[nodiscard]] QVariantMap toMap() const;
    // Throws Exception("Failed to parse AppConfig: …") on content that breaks the rules.
    [[nodiscard]] static AppConfig fromMap(const QVariantMap &map);

    friend bool operator==(const AppConfig &, const AppConfig &) = default;
};

// A configuration value that stands for nothing: absent, null, or YAML's null.
[[nodiscard]] bool isNullConfigValue(const QVariant &value);

Q_DECLARE_METATYPE(KubeConfig)
