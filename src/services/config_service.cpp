#include "services/config_service.h"

#include "utils/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <yaml-cpp/yaml.h>

namespace {

const QString kFileName = QStringLiteral("config.yaml");

QString joinPath(const QString &directory) {
    // A forward slash on every platform.
    return directory + QLatin1Char('/') + kFileName;
}

bool fileExists(const QString &path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

// Escapes a value for a YAML double-quoted scalar: backslash, double quote and every
// character YAML does not allow unescaped there (control characters, line breaks), so that
// every name and path reads back unchanged.
QString escapeQuoted(const QString &value) {
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'"':
            out += QStringLiteral("\\\"");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\0':
            out += QStringLiteral("\\0");
            continue;
        default:
            break;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x") +
                   QString::number(uint(u), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else if (u == 0x2028 || u == 0x2029 || u == 0xFEFF || u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool isNullVariant(const QVariant &value) {
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

QVariant toVariant(const YAML::Node &node, bool textKeysRequired);

QVariantMap toVariantMap(const YAML::Node &node, bool textKeysRequired) {
    QVariantMap map;
    for (const auto &entry : node) {
        if (!entry.first.IsScalar()) {
            if (textKeysRequired)
                throw Exception(QStringLiteral("map keys must be texts"));
            continue;
        }
        map.insert(QString::fromStdString(entry.first.Scalar()), toVariant(entry.second, false));
    }
    return map;
}

QVariant toVariant(const YAML::Node &node, bool textKeysRequired) {
    switch (node.Type()) {
    case YAML::NodeType::Scalar:
        return QString::fromStdString(node.Scalar());
    case YAML::NodeType::Sequence: {
        QVariantList list;
        for (const auto &item : node)
            list.append(toVariant(item, false));
        return list;
    }
    case YAML::NodeType::Map:
        return toVariantMap(node, textKeysRequired);
    case YAML::NodeType::Null:
        return QVariant::fromValue(nullptr);
    case YAML::NodeType::Undefined:
        break;
    }
    return {};
}

QString kindOf(const YAML::Node &node) {
    if (node.IsSequence())
        return QStringLiteral("list");
    if (!node.IsScalar())
        return QStringLiteral("unknown");
    if (node.Tag() != "?") // quoted or explicitly tagged
        return QStringLiteral("string");
    static const QRegularExpression number(QStringLiteral(
        R"(^[-+]?(\d[\d_]*|0x[0-9a-fA-F]+|0o[0-7]+|(\d[\d_]*)?\.\d+([eE][-+]?\d+)?|\d+[eE][-+]?\d+|\.inf|\.Inf|\.INF|\.nan|\.NaN|\.NAN)$)"));
    static const QRegularExpression boolean(QStringLiteral("^(true|True|TRUE|false|False|FALSE)$"));
    const QString text = QString::fromStdString(node.Scalar());
    if (number.match(text).hasMatch())
        return QStringLiteral("number");
    if (boolean.match(text).hasMatch())
        return QStringLiteral("boolean");
    return QStringLiteral("string");
}

AppConfig parseConfig(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    if (decoder.hasError())
        throw Exception(QStringLiteral("config.yaml is not valid UTF-8"));
    YAML::Node root;
    try {
        root = YAML::Load(bytes.toStdString());
    } catch (const YAML::Exception &e) {
        throw Exception(QStringLiteral("Invalid YAML: ") + QString::fromStdString(e.what()));
    }
    if (!root.IsDefined() || root.IsNull())
        return AppConfig{}; // empty document, only white space or only comments
    if (!root.IsMap())
        throw Exception(
            QStringLiteral("Config file must contain a YAML map/object at root level. Got: ") +
            kindOf(root));
    QVariantMap map = toVariantMap(root, true);
    // The items are maps of text keys as well.
    const auto configs = root["kube-configs"];
    if (configs.IsSequence()) {
        QVariantList items;
        for (const auto &item : configs)
            items.append(toVariant(item, true));
        map.insert(QStringLiteral("kube-configs"), items);
    }
    return AppConfig::fromMap(map);
}

} // namespace

ConfigService::ConfigService(DirectoryProvider workingDirectory,
                             DirectoryProvider documentsDirectory)
    : m_workingDirectory(workingDirectory ? std::move(workingDirectory)
                                          : DirectoryProvider([] { return QDir::currentPath(); })),
      m_documentsDirectory(
          documentsDirectory ? std::move(documentsDirectory) : DirectoryProvider([] {
              return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
          })),
      m_now([] { return QDateTime::currentDateTime(); }) {}

QString ConfigService::workingPath() const {
    return joinPath(m_workingDirectory());
}

QString ConfigService::defaultContent() {
#ifdef Q_OS_WIN
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = QDir(QDir::homePath()).dirName();
    const QString path =
        QStringLiteral("C:\\\\Users\\\\") + user + QStringLiteral("\\\\.kube\\\\config");
#else
    // Elsewhere the user's own kubeconfig is <home>/.kube/config.
    const QString path = escapeQuoted(QDir::homePath() + QStringLiteral("/.kube/config"));
#endif
    return QStringLiteral("kube-configs:\n  - name: \"default-cluster\"\n    path: \"") + path +
           QStringLiteral("\"\n\n# Optional: default cluster to load at startup\n"
                          "default-cluster: \"default-cluster\"");
}

QCoro::Task<> ConfigService::initialize() {
    loadConfig();
    co_return;
}

void ConfigService::loadConfig() {
    std::optional<QString> existing;
    try {
        const QString p1 = workingPath();
        QByteArray bytes;
        if (fileExists(p1)) {
            existing = p1;
            bytes = readFile(p1);
            m_configPath = p1;
        } else {
            const QString documents = m_documentsDirectory();
            if (documents.isEmpty())
                throw Exception(QStringLiteral("No documents directory"));
            const QString p2 = joinPath(documents);
            if (fileExists(p2)) {
                existing = p2;
                bytes = readFile(p2);
                m_configPath = p2;
            } else {
                bytes = defaultContent().toUtf8();
                writeFile(p1, bytes);
                m_configPath = p1;
            }
        }
        m_config = parseConfig(bytes);
    } catch (...) {
        m_config = AppConfig{};
        if (!m_configPath)
            m_configPath = workingPath();
        if (existing && *existing == *m_configPath)
            m_unreadableFile = existing;
        throw Exception(QStringLiteral("Failed to load configuration: ") + currentExceptionText());
    }
}

QCoro::Task<> ConfigService::addKubeConfig(KubeConfig config) {
    if (!m_config)
        throw Exception(QStringLiteral("AppConfig is not initialized. Cannot add kube config."));
    AppConfig next;
    next.kubeConfigs = m_config->kubeConfigs;
    next.kubeConfigs.append(std::move(config));
    next.defaultCluster = m_config->defaultCluster;
    co_await saveConfig(std::move(next));
}

QCoro::Task<> ConfigService::removeKubeConfig(QString name) {
    if (!m_config)
        co_return;
    AppConfig next;
    for (const KubeConfig &config : m_config->kubeConfigs) {
        if (config.name != name)
            next.kubeConfigs.append(config);
    }
    if (m_config->defaultCluster && *m_config->defaultCluster != name)
        next.defaultCluster = m_config->defaultCluster;
    co_await saveConfig(std::move(next));
}

QCoro::Task<> ConfigService::saveConfig(AppConfig config) {
    if (!m_configPath)
        m_configPath = workingPath();
    try {
        keepUnreadableCopy();
        writeFile(*m_configPath, convertToYaml(config.toMap()).toUtf8());
    } catch (...) {
        throw Exception(QStringLiteral("Failed to save configuration: ") + currentExceptionText());
    }
    m_config = std::move(config);
    co_return;
}

void ConfigService::keepUnreadableCopy() {
    if (!m_unreadableFile || *m_unreadableFile != *m_configPath)
        return;
    if (fileExists(*m_unreadableFile)) {
        const QString base = *m_unreadableFile + QStringLiteral(".unreadable-") +
                             m_now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString target = base;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = base + QLatin1Char('-') + QString::number(n);
        QFile source(*m_unreadableFile);
        if (!source.copy(target))
            throw Exception(QStringLiteral("Cannot keep a copy of %1 before rewriting it: %2")
                                .arg(*m_unreadableFile, source.errorString()));
    }
    m_unreadableFile.reset();
}

void ConfigService::writeFile(const QString &path, const QByteArray &bytes) const {
    // Through a temporary file and a rename: a failed write leaves the old file whole.
    const QFileInfo info(path);
    if (info.exists() && !info.isDir() && !info.isWritable())
        throw Exception(QStringLiteral("Cannot write %1: the file is read-only").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QString ConfigService::convertToYaml(const QVariantMap &map) {
    const auto text = [](const QVariant &value) { return escapeQuoted(value.toString()); };
    QString out;
    const QVariantList configs = map.value(QStringLiteral("kube-configs")).toList();
    if (configs.isEmpty()) {
        out += QStringLiteral("kube-configs: []\n");
    } else {
        out += QStringLiteral("kube-configs:\n");
        for (const QVariant &item : configs) {
            const QVariantMap config = item.toMap();
            out += QStringLiteral("  - name: \"") + text(config.value(QStringLiteral("name"))) +
                   QStringLiteral("\"\n");
            out += QStringLiteral("    path: \"") + text(config.value(QStringLiteral("path"))) +
                   QStringLiteral("\"\n");
        }
    }
    const QVariant defaultCluster = map.value(QStringLiteral("default-cluster"));
    if (!isNullVariant(defaultCluster)) {
        out += QStringLiteral("\n# Optional: default cluster to load at startup\n");
        out +=
            QStringLiteral("default-cluster: \"") + text(defaultCluster) + QStringLiteral("\"\n");
    }
    return out;
}
