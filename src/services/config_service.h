#pragma once

#include "models/kube_config.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The store of config.yaml: finds, creates, reads, changes and writes the file. A change builds
// a new AppConfig, writes the whole file from it (atomically) and adopts it only on success.
class ConfigService {
public:
    using DirectoryProvider = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    // Defaults: QDir::currentPath() and the platform's documents directory. Tests inject temp
    // dirs. An empty documents path means the platform has none.
    explicit ConfigService(DirectoryProvider workingDirectory = {},
                           DirectoryProvider documentsDirectory = {});

    // Raises what loading raises; afterwards `config` is present either way.
    QCoro::Task<> initialize();
    QCoro::Task<> addKubeConfig(KubeConfig config);
    QCoro::Task<> removeKubeConfig(QString name);
    QCoro::Task<> saveConfig(AppConfig config);

    [[nodiscard]] const std::optional<AppConfig> &config() const { return m_config; }
    [[nodiscard]] const std::optional<QString> &configPath() const { return m_configPath; }

    // The clock that names the copy of an unreadable file (tests fix it).
    void setClock(Clock clock) { m_now = std::move(clock); }

    // The text written when no config.yaml exists anywhere.
    [[nodiscard]] static QString defaultContent();

    // The configuration held by the bytes of a config.yaml, read without touching the file
    // system; throws Exception with the message a load reports (not yet wrapped in "Failed to
    // load configuration"). Reads only the clusters' names and paths and the default cluster;
    // refuses alias cycles, duplicate keys at the root or in a cluster, and inputs over the
    // limits below.
    [[nodiscard]] static AppConfig parseConfig(const QByteArray &bytes);

    // Larger files are refused unread (a hand-written config is a few hundred bytes).
    static constexpr qsizetype kMaxFileBytes = 1024 * 1024;
    // The most nodes that aliases may add to a document once expanded.
    static constexpr quint64 kMaxAliasNodes = 100'000;

private:
    void loadConfig();
    void writeFile(const QString &path, const QByteArray &bytes) const;
    void keepUnreadableCopy();
    [[nodiscard]] static QString convertToYaml(const QVariantMap &map);
    [[nodiscard]] QString workingPath() const;

    DirectoryProvider m_workingDirectory;
    DirectoryProvider m_documentsDirectory;
    Clock m_now;
    std::optional<AppConfig> m_config;
    std::optional<QString> m_configPath;
    // An existing file that failed to load; copied aside before it is first rewritten.
    std::optional<QString> m_unreadableFile;
};
