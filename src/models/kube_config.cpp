/*
 * Converts the cluster configuration to and from nested variant maps. Writing cannot fail on
 * content, while reading checks each value's type and throws at the first one that breaks the
 * rules. An error gains context on its way out: the field check words the cause, the list loop
 * adds the entry's index, and AppConfig::fromMap adds the outermost prefix.
 */
#include "models/kube_config.h"

#include "utils/exception.h"

#include <QHashFunctions>

bool isNullConfigValue(const QVariant &value) {
    // Also accepts the nullptr variant that AppConfig::toMap writes for an unset default cluster,
    // so that value reads back as unset.
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

namespace {

// The text form of a scalar value; lists and maps have none in the file format.
std::optional<QString> scalarText(const QVariant &value) {
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Lists must be refused before the canConvert test, which would accept a QStringList as
    // convertible to text.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariantMap ||
        value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    if (value.canConvert<QString>())
        return value.toString();
    return std::nullopt;
}

// Returns the field's trimmed text: "  dev " gives "dev" and the number 5 gives "5". An absent
// key, a null and blank text all report the same missing field; a list or map gets its own
// message.
QString requiredField(const QVariantMap &map, const QString &key) {
    const auto missing = [&] {
        return Exception(QStringLiteral("Missing or empty \"%1\" field").arg(key));
    };
    const auto it = map.constFind(key);
    if (it == map.cend() || isNullConfigValue(*it))
        throw missing();
    const auto text = scalarText(*it);
    if (!text)
        throw Exception(QStringLiteral("\"%1\" must be a scalar value").arg(key));
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        throw missing();
    return trimmed;
}

} // namespace

QString KubeConfig::toString() const {
    return QStringLiteral("KubeConfig(name: ") + name + QStringLiteral(", path: ") + path +
           QLatin1Char(')');
}

size_t qHash(const KubeConfig &config, size_t seed) noexcept {
    return qHash(config.name, seed) ^ qHash(config.path, seed);
}

QVariantMap KubeConfig::toMap() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("path"), path}};
}

KubeConfig KubeConfig::fromMap(const QVariantMap &map) {
    KubeConfig config;
    config.name = requiredField(map, QStringLiteral("name"));
    config.path = requiredField(map, QStringLiteral("path"));
    return config;
}

QVariantMap AppConfig::toMap() const {
    QVariantList list;
    list.reserve(kubeConfigs.size());
    for (const KubeConfig &config : kubeConfigs)
        list.append(config.toMap());
    // The default-cluster key is written even when unset, with a null value.
    return {{QStringLiteral("kube-configs"), list},
            {QStringLiteral("default-cluster"),
             defaultCluster ? QVariant(*defaultCluster) : QVariant::fromValue(nullptr)}};
}

AppConfig AppConfig::fromMap(const QVariantMap &map) {
    try {
        AppConfig config;
        const auto configs = map.constFind(QStringLiteral("kube-configs"));
        if (configs == map.cend() || isNullConfigValue(*configs))
            throw Exception(QStringLiteral("Missing \"kube-configs\" field in configuration"));
        // A null or absent list is an error, but an empty one passes and gives a configuration
        // without clusters.
        if (configs->typeId() != QMetaType::QVariantList)
            throw Exception(QStringLiteral("\"kube-configs\" must be a list"));
        const QVariantList items = configs->toList();
        config.kubeConfigs.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            try {
                if (items[i].typeId() != QMetaType::QVariantMap)
                    throw Exception(QStringLiteral("kube-configs[%1] must be a map").arg(i));
                config.kubeConfigs.append(KubeConfig::fromMap(items[i].toMap()));
            } catch (...) {
                // The index counts from 0, so a fault in the second entry is reported under
                // kube-configs[1]. The throw leaves the loop, and the outer catch adds its prefix
                // to this text.
                throw Exception(QStringLiteral("Error parsing kube-configs[%1]: ").arg(i) +
                                currentExceptionText());
            }
        }
        const auto defaultCluster = map.constFind(QStringLiteral("default-cluster"));
        // This field is optional: absent or null leaves defaultCluster unset, while a list or map
        // is refused.
        if (defaultCluster != map.cend() && !isNullConfigValue(*defaultCluster)) {
            const auto text = scalarText(*defaultCluster);
            if (!text)
                throw Exception(QStringLiteral("\"default-cluster\" must be a scalar value"));
            config.defaultCluster = *text;
        }
        return config;
    } catch (...) {
        throw Exception(QStringLiteral("Failed to parse AppConfig: ") + currentExceptionText());
    }
}
