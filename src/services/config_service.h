#pragma once

#include "models/kube_config.h"
#include "services/config_consent.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>

// A config.yaml found in the directory the application was started in, which the user has not
// agreed to use yet (for this content): a kubeconfig it names may run programs through kubectl
// (credential plugins), and a cloned repository or an unpacked archive can hold one.
struct StartDirectoryConfig {
    QString path;
    // The clusters it names, their kubeconfig paths resolved as they would be used.
    QList<KubeConfig> kubeConfigs;
    std::optional<QString> defaultCluster;
    // Why it cannot be loaded as it stands ("Exception: …"); nothing when it can.
    std::optional<QString> problem;
};

// The store of config.yaml: finds, creates, reads, changes and writes the file. A change builds
// a new AppConfig, writes the whole file from it (atomically) and adopts it only on success.
// A config.yaml in the start directory is used only once the user has agreed to it; one in the
// documents directory, or one the store wrote itself, needs no such word. Relative kubeconfig
// paths are read against the directory of the config.yaml that names them.
class ConfigService {
public:
    using DirectoryProvider = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    // Defaults: QDir::currentPath(), the platform's documents directory and the application's
    // configuration directory (where the files agreed to are remembered). Tests inject temp dirs.
    // An empty documents path means the platform has none.
    explicit ConfigService(DirectoryProvider workingDirectory = {},
                           DirectoryProvider documentsDirectory = {},
                           DirectoryProvider consentDirectory = {});

    // Raises what loading raises; afterwards `config` is present either way, unless a config.yaml
    // of the start directory waits for the user's answer (pendingConsent): then nothing is in
    // force until answerConsent().
    QCoro::Task<> initialize();
    [[nodiscard]] const std::optional<StartDirectoryConfig> &pendingConsent() const {
        return m_pendingConsent;
    }
    // The user's answer about the pending file. Yes: it is remembered for its path and content
    // and loaded; saves go to it. No: the documents directory's config.yaml is read instead
    // (written there with the default content when missing), and the start directory's file is
    // never written. Raises what loading raises; afterwards `config` is present either way.
    QCoro::Task<> answerConsent(bool useStartDirectoryFile);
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

    // The configuration with every relative kubeconfig path read against `directory`. Relative
    // on no platform: a path that starts with '/' or '\\' or a drive letter.
    [[nodiscard]] static AppConfig withPathsResolved(AppConfig config, const QString &directory);

    // Larger files are refused unread (a hand-written config is a few hundred bytes).
    static constexpr qsizetype kMaxFileBytes = 1024 * 1024;
    // The most nodes that aliases may add to a document once expanded.
    static constexpr quint64 kMaxAliasNodes = 100'000;

private:
    // A file's bytes as read, or what reading it raised.
    struct FileRead {
        QString path;
        QByteArray bytes;
        std::exception_ptr failure;
    };

    void loadConfig();
    void loadOwnConfig();
    void useFile(const FileRead &file);
    void writeFile(const QString &path, const QByteArray &bytes) const;
    // Remembers content the store wrote into a file outside the documents directory.
    void agreeToWritten(const QString &path, const QByteArray &bytes) const;
    void keepUnreadableCopy();
    [[nodiscard]] static QString convertToYaml(const QVariantMap &map);
    [[nodiscard]] QString workingPath() const;
    [[nodiscard]] bool isDocumentsFile(const QString &path) const;

    DirectoryProvider m_workingDirectory;
    DirectoryProvider m_documentsDirectory;
    ConfigConsentStore m_consents;
    Clock m_now;
    std::optional<AppConfig> m_config;
    std::optional<QString> m_configPath;
    // An existing file that failed to load; copied aside before it is first rewritten.
    std::optional<QString> m_unreadableFile;
    std::optional<StartDirectoryConfig> m_pendingConsent;
    std::optional<FileRead> m_pendingFile; // the very bytes the question was about
    // The user chose their own configuration over the start directory's file: nothing is ever
    // written there.
    bool m_startFileRefused = false;
};
