#include "services/config_service.h"

#include "utils/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Relative on no platform: a kubeconfig path of a Windows config.yaml stays as it is elsewhere.
bool isRelativeEverywhere(const QString &path) {
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return false;
    return !(path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter());
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // At most one byte past the limit: an oversized file is refused without being held whole.
    QByteArray bytes;
    while (bytes.size() <= ConfigService::kMaxFileBytes) {
        const QByteArray chunk = file.read(ConfigService::kMaxFileBytes + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > ConfigService::kMaxFileBytes)
        throw Exception(QStringLiteral("%1 is larger than 1 MiB (%2 bytes)")
                            .arg(path)
                            .arg(std::max(file.size(), qint64(bytes.size()))));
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

// A key as the configuration compares it: a byte-order mark in front is dropped, as the text
// conversion of every scalar does.
std::string_view keyName(const std::string &text) {
    std::string_view name(text);
    if (name.substr(0, 3) == "\xEF\xBB\xBF")
        name.remove_prefix(3);
    return name;
}

// The YAML reader works on parser events, never on a node graph: it keeps the parts of the
// document that the configuration uses (the root map, the cluster list, the clusters' keys and
// their "name" and "path" values, "default-cluster") and every anchored node, which an alias may
// bring into those parts later. Other values are stepped over. An alias is never copied: it
// points at its anchor's entry, so a cycle or a fan-out of aliases costs nothing to hold, and
// both are refused while the events arrive.
class ConfigReader final : public YAML::EventHandler {
public:
    enum class Kind : quint8 { Null, Scalar, Sequence, Map, Alias, Skipped };

    // One kept node. Containers and skipped values end at `end` (one past their last entry).
    struct Entry {
        Kind kind = Kind::Null;
        bool plain = false; // a scalar without quotes or tag
        int line = 0;
        YAML::anchor_t anchor = 0; // the target of an alias
        size_t end = 0;
        std::string text;
    };

    std::vector<Entry> tape;

    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}

    void OnAnchor(const YAML::Mark &, const std::string &name) override { m_anchorName = name; }

    void OnNull(const YAML::Mark &mark, YAML::anchor_t anchor) override {
        leaf(Kind::Null, mark, anchor, {}, false);
    }
    void OnScalar(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                  const std::string &value) override {
        leaf(Kind::Scalar, mark, anchor, value, tag == "?");
    }
    void OnAlias(const YAML::Mark &mark, YAML::anchor_t anchor) override {
        const auto target = m_anchors.find(anchor);
        if (target == m_anchors.end())
            throw Exception(QStringLiteral("alias at line %1 names no anchor").arg(mark.line + 1));
        const AnchorInfo &info = target->second;
        if (info.open)
            throw Exception(QStringLiteral("alias *%1 at line %2 refers to a node that contains it "
                                           "(a cycle)")
                                .arg(QString::fromStdString(info.name))
                                .arg(mark.line + 1));
        m_aliasNodes = saturatingAdd(m_aliasNodes, info.size);
        if (m_aliasNodes > ConfigService::kMaxAliasNodes)
            throw Exception(
                QStringLiteral("aliases expand to more than %1 nodes (alias *%2 at line %3)")
                    .arg(ConfigService::kMaxAliasNodes)
                    .arg(QString::fromStdString(info.name))
                    .arg(mark.line + 1));
        const Role role = nextRole();
        if (role != Role::Unused || m_anchoredOpen > 0 || parentKept()) {
            Entry entry;
            entry.kind = Kind::Alias;
            entry.line = mark.line + 1;
            entry.anchor = anchor;
            entry.end = tape.size() + 1;
            tape.push_back(std::move(entry));
        }
        const Entry &targetEntry = tape[info.index];
        finishChild(info.size, targetEntry.kind == Kind::Scalar ? &targetEntry.text : nullptr);
    }

    void OnSequenceStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(Kind::Sequence, mark, anchor);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(Kind::Map, mark, anchor);
    }
    void OnMapEnd() override { close(); }

    // The entry an alias stands for (an anchor never sits on an alias, so this ends).
    [[nodiscard]] size_t resolve(size_t index) const {
        while (tape[index].kind == Kind::Alias)
            index = m_anchors.at(tape[index].anchor).index;
        return index;
    }
    [[nodiscard]] size_t next(size_t index) const { return tape[index].end; }

private:
    // Where a node sits, which decides whether the configuration reads it.
    enum class Role : quint8 {
        Root,
        RootKey,
        KubeConfigs,
        DefaultCluster,
        Item,
        ItemKey,
        Field,
        Unused
    };
    enum class Keep : quint8 { Entry, Skipped, Nothing };

    struct Frame {
        Kind kind;
        Role role;
        Keep keep;
        size_t index; // of its entry or skipped entry
        YAML::anchor_t anchor;
        quint64 size = 1; // nodes once aliases are expanded
        bool expectKey = true;
        Role valueRole = Role::Unused;
    };
    struct AnchorInfo {
        size_t index = 0;
        quint64 size = 1;
        bool open = false;
        std::string name;
    };

    static quint64 saturatingAdd(quint64 a, quint64 b) {
        return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max()
                                                           : a + b;
    }

    [[nodiscard]] bool parentKept() const {
        return !m_stack.empty() && m_stack.back().keep == Keep::Entry;
    }

    [[nodiscard]] Role nextRole() const {
        if (m_stack.empty())
            return Role::Root;
        const Frame &parent = m_stack.back();
        switch (parent.role) {
        case Role::Root:
            if (parent.kind != Kind::Map)
                return Role::Unused;
            return parent.expectKey ? Role::RootKey : parent.valueRole;
        case Role::KubeConfigs:
            return parent.kind == Kind::Sequence ? Role::Item : Role::Unused;
        case Role::Item:
            if (parent.kind != Kind::Map)
                return Role::Unused;
            return parent.expectKey ? Role::ItemKey : parent.valueRole;
        default:
            return Role::Unused;
        }
    }

    // Kept whole inside an anchored node, kept when read, else a skipped entry where the parent
    // needs one to stay walkable.
    [[nodiscard]] Keep keepFor(Role role, YAML::anchor_t anchor) const {
        if (role != Role::Unused || anchor != 0 || m_anchoredOpen > 0)
            return Keep::Entry;
        return parentKept() ? Keep::Skipped : Keep::Nothing;
    }

    void registerAnchor(YAML::anchor_t anchor, size_t index, bool open) {
        if (anchor == 0)
            return;
        AnchorInfo &info = m_anchors[anchor];
        info.index = index;
        info.size = 1;
        info.open = open;
        info.name = std::exchange(m_anchorName, {});
    }

    void leaf(Kind kind, const YAML::Mark &mark, YAML::anchor_t anchor, const std::string &value,
              bool plain) {
        const Keep keep = keepFor(nextRole(), anchor);
        registerAnchor(anchor, tape.size(), false);
        if (keep != Keep::Nothing) {
            Entry entry;
            entry.kind = keep == Keep::Entry ? kind : Kind::Skipped;
            entry.line = mark.line + 1;
            entry.end = tape.size() + 1;
            if (keep == Keep::Entry) {
                entry.plain = plain;
                entry.text = value;
            }
            tape.push_back(std::move(entry));
        }
        finishChild(1, kind == Kind::Scalar ? &value : nullptr);
    }

    void open(Kind kind, const YAML::Mark &mark, YAML::anchor_t anchor) {
        const Role role = nextRole();
        const Keep keep = keepFor(role, anchor);
        registerAnchor(anchor, tape.size(), true);
        if (anchor != 0)
            ++m_anchoredOpen;
        m_stack.push_back(Frame{kind, role, keep, tape.size(), anchor});
        if (keep != Keep::Nothing) {
            Entry entry;
            entry.kind = keep == Keep::Entry ? kind : Kind::Skipped;
            entry.line = mark.line + 1;
            tape.push_back(std::move(entry));
        }
    }

    void close() {
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        if (frame.keep != Keep::Nothing)
            tape[frame.index].end = tape.size();
        if (frame.anchor != 0) {
            --m_anchoredOpen;
            AnchorInfo &info = m_anchors[frame.anchor];
            info.open = false;
            info.size = frame.size;
        }
        finishChild(frame.size, nullptr);
    }

    // A node is complete: its size goes to its parent, and a key decides its value's role.
    void finishChild(quint64 size, const std::string *keyText) {
        if (m_stack.empty())
            return;
        Frame &parent = m_stack.back();
        parent.size = saturatingAdd(parent.size, size);
        if (parent.kind != Kind::Map)
            return;
        if (parent.expectKey) {
            parent.valueRole = Role::Unused;
            const std::string_view key = keyText ? keyName(*keyText) : std::string_view();
            if (keyText && parent.role == Role::Root) {
                if (key == "kube-configs")
                    parent.valueRole = Role::KubeConfigs;
                else if (key == "default-cluster")
                    parent.valueRole = Role::DefaultCluster;
            } else if (keyText && parent.role == Role::Item) {
                if (key == "name" || key == "path")
                    parent.valueRole = Role::Field;
            }
        }
        parent.expectKey = !parent.expectKey;
    }

    std::vector<Frame> m_stack;
    std::unordered_map<YAML::anchor_t, AnchorInfo> m_anchors;
    std::string m_anchorName;
    int m_anchoredOpen = 0;
    quint64 m_aliasNodes = 0;
};

QString kindOf(const ConfigReader::Entry &entry) {
    if (entry.kind == ConfigReader::Kind::Sequence)
        return QStringLiteral("list");
    if (entry.kind != ConfigReader::Kind::Scalar)
        return QStringLiteral("unknown");
    if (!entry.plain) // quoted or explicitly tagged
        return QStringLiteral("string");
    static const QRegularExpression number(QStringLiteral(
        R"(^[-+]?(\d[\d_]*|0x[0-9a-fA-F]+|0o[0-7]+|(\d[\d_]*)?\.\d+([eE][-+]?\d+)?|\d+[eE][-+]?\d+|\.inf|\.Inf|\.INF|\.nan|\.NaN|\.NAN)$)"));
    static const QRegularExpression boolean(QStringLiteral("^(true|True|TRUE|false|False|FALSE)$"));
    const QString text = QString::fromStdString(entry.text);
    if (number.match(text).hasMatch())
        return QStringLiteral("number");
    if (boolean.match(text).hasMatch())
        return QStringLiteral("boolean");
    return QStringLiteral("string");
}

// Turns kept entries into the values that the record parsers expect: a text, a null, or an
// empty list or map standing for a container (whose content is never read). Each entry is
// converted and checked once; aliases to it share the result, so a text or a cluster repeated
// through aliases costs no copy.
class ConfigValues {
public:
    explicit ConfigValues(const ConfigReader &reader) : m_reader(reader) {}

    QVariant value(size_t index) {
        index = m_reader.resolve(index);
        const ConfigReader::Entry &entry = m_reader.tape[index];
        switch (entry.kind) {
        case ConfigReader::Kind::Scalar: {
            auto [it, inserted] = m_texts.try_emplace(index);
            if (inserted)
                it->second = QString::fromStdString(entry.text);
            return it->second;
        }
        case ConfigReader::Kind::Null:
            return QVariant::fromValue(nullptr);
        case ConfigReader::Kind::Sequence:
            return QVariantList();
        case ConfigReader::Kind::Map:
            return QVariantMap();
        case ConfigReader::Kind::Alias:
        case ConfigReader::Kind::Skipped:
            break;
        }
        return {};
    }

    // The value entries of the wanted keys of the map at `map` (resolved), after checking that
    // every key is a text met once.
    std::vector<std::pair<std::string_view, size_t>>
    keys(size_t map, std::initializer_list<std::string_view> wanted) const {
        std::vector<std::pair<std::string_view, size_t>> found;
        std::unordered_map<std::string_view, int> seen;
        const size_t end = m_reader.tape[map].end;
        for (size_t key = map + 1; key < end;) {
            const size_t value = m_reader.next(key);
            const ConfigReader::Entry &keyEntry = m_reader.tape[m_reader.resolve(key)];
            if (keyEntry.kind != ConfigReader::Kind::Scalar)
                throw Exception(QStringLiteral("map keys must be texts"));
            const int line = m_reader.tape[key].line;
            const std::string_view text = keyName(keyEntry.text);
            const auto [first, inserted] = seen.try_emplace(text, line);
            if (!inserted) {
                QString name = QString::fromUtf8(text.data(), qsizetype(text.size()));
                if (name.size() > 60)
                    name = name.left(57) + QStringLiteral("...");
                throw Exception(QStringLiteral("duplicate key \"%1\" at line %2 (first at line %3)")
                                    .arg(name)
                                    .arg(line)
                                    .arg(first->second));
            }
            if (value >= end)
                break;
            if (std::find(wanted.begin(), wanted.end(), text) != wanted.end())
                found.emplace_back(text, value);
            key = m_reader.next(value);
        }
        return found;
    }

    // A cluster item's "name" and "path", keys checked as above.
    QVariantMap item(size_t map) {
        const auto cached = m_items.find(map);
        if (cached != m_items.end())
            return cached->second;
        QVariantMap fields;
        for (const auto &[key, value] : keys(map, {"name", "path"}))
            fields.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), this->value(value));
        m_items.emplace(map, fields);
        return fields;
    }

private:
    const ConfigReader &m_reader;
    std::unordered_map<size_t, QString> m_texts;
    std::unordered_map<size_t, QVariantMap> m_items;
};

} // namespace

AppConfig ConfigService::parseConfig(const QByteArray &bytes) {
    if (bytes.size() > kMaxFileBytes)
        throw Exception(
            QStringLiteral("config.yaml is larger than 1 MiB (%1 bytes)").arg(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    if (decoder.hasError())
        throw Exception(QStringLiteral("config.yaml is not valid UTF-8"));

    ConfigReader reader;
    try {
        std::istringstream input(bytes.toStdString());
        YAML::Parser parser(input);
        parser.HandleNextDocument(reader); // only the first document counts
    } catch (const YAML::Exception &e) {
        throw Exception(QStringLiteral("Invalid YAML: ") + QString::fromStdString(e.what()));
    }
    if (reader.tape.empty() || reader.tape.front().kind == ConfigReader::Kind::Null)
        return AppConfig{}; // empty document, only white space or only comments
    const ConfigReader::Entry &root = reader.tape.front();
    if (root.kind != ConfigReader::Kind::Map)
        throw Exception(
            QStringLiteral("Config file must contain a YAML map/object at root level. Got: ") +
            kindOf(root));

    // Keys first, for the whole file and every cluster, then the records.
    ConfigValues values(reader);
    QVariantMap map;
    for (const auto &[key, value] : values.keys(0, {"kube-configs", "default-cluster"})) {
        map.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), values.value(value));
        const size_t list = reader.resolve(value);
        if (key != "kube-configs" || reader.tape[list].kind != ConfigReader::Kind::Sequence)
            continue;
        QVariantList items;
        for (size_t item = list + 1; item < reader.tape[list].end; item = reader.next(item)) {
            const size_t target = reader.resolve(item);
            // Any other item fails the records as "must be a map"; its value is never read.
            if (reader.tape[target].kind == ConfigReader::Kind::Map)
                items.append(values.item(target));
            else
                items.append(QVariant(QVariantList()));
        }
        map.insert(QStringLiteral("kube-configs"), items);
    }
    return AppConfig::fromMap(map);
}

AppConfig ConfigService::withPathsResolved(AppConfig config, const QString &directory) {
    for (KubeConfig &cluster : config.kubeConfigs) {
        if (isRelativeEverywhere(cluster.path))
            cluster.path = QDir::cleanPath(directory + QLatin1Char('/') + cluster.path);
    }
    return config;
}

ConfigService::ConfigService(DirectoryProvider workingDirectory,
                             DirectoryProvider documentsDirectory,
                             DirectoryProvider consentDirectory)
    : m_workingDirectory(workingDirectory ? std::move(workingDirectory)
                                          : DirectoryProvider([] { return QDir::currentPath(); })),
      m_documentsDirectory(
          documentsDirectory ? std::move(documentsDirectory) : DirectoryProvider([] {
              return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
          })),
      m_consents(std::move(consentDirectory)), m_now([] { return QDateTime::currentDateTime(); }) {}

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

bool ConfigService::isDocumentsFile(const QString &path) const {
    const QString documents = m_documentsDirectory();
    if (documents.isEmpty())
        return false;
    const QFileInfo own(joinPath(documents));
    const QFileInfo file(path);
    return own.exists() ? own.canonicalFilePath() == file.canonicalFilePath()
                        : own.absoluteFilePath() == file.absoluteFilePath();
}

void ConfigService::loadConfig() {
    const QString p1 = workingPath();
    if (m_startFileRefused || !fileExists(p1) || isDocumentsFile(p1)) {
        loadOwnConfig();
        return;
    }
    FileRead file{p1, {}, nullptr};
    try {
        file.bytes = readFile(p1);
    } catch (...) {
        file.failure = std::current_exception();
    }
    if (!file.failure && m_consents.isTrusted(p1, file.bytes)) {
        useFile(file);
        return;
    }
    // What the file would bring into force, for the question; nothing of it is used yet.
    StartDirectoryConfig question{p1, {}, std::nullopt, std::nullopt};
    try {
        if (file.failure)
            std::rethrow_exception(file.failure);
        const AppConfig config =
            withPathsResolved(parseConfig(file.bytes), QFileInfo(p1).absolutePath());
        question.kubeConfigs = config.kubeConfigs;
        question.defaultCluster = config.defaultCluster;
    } catch (...) {
        question.problem = currentExceptionText();
    }
    m_pendingConsent = std::move(question);
    m_pendingFile = std::move(file);
}

QCoro::Task<> ConfigService::answerConsent(bool useStartDirectoryFile) {
    if (!m_pendingFile)
        co_return;
    const FileRead file = *std::exchange(m_pendingFile, std::nullopt);
    m_pendingConsent.reset();
    if (!useStartDirectoryFile) {
        m_startFileRefused = true;
        loadOwnConfig();
        co_return;
    }
    if (!file.failure) {
        try {
            m_consents.trust(file.path, file.bytes);
        } catch (...) {
            // Used all the same; the next start asks again.
            qWarning("%s", qPrintable(currentExceptionText()));
        }
    }
    useFile(file);
}

// The file read (or not) is in force from now on, and saves go to it.
void ConfigService::useFile(const FileRead &file) {
    m_configPath = file.path;
    try {
        if (file.failure)
            std::rethrow_exception(file.failure);
        m_config = withPathsResolved(parseConfig(file.bytes), QFileInfo(file.path).absolutePath());
    } catch (...) {
        m_config = AppConfig{};
        m_unreadableFile = file.path;
        throw Exception(QStringLiteral("Failed to load configuration: ") + currentExceptionText());
    }
}

// The documents directory's config.yaml, or a new one with the default content: in the start
// directory as usual, in the documents directory once the start directory's file was refused.
void ConfigService::loadOwnConfig() {
    std::optional<QString> existing;
    try {
        QByteArray bytes;
        const QString documents = m_documentsDirectory();
        if (documents.isEmpty())
            throw Exception(QStringLiteral("No documents directory"));
        const QString p2 = joinPath(documents);
        if (fileExists(p2)) {
            existing = p2;
            bytes = readFile(p2);
            m_configPath = p2;
        } else {
            const QString target = m_startFileRefused ? p2 : workingPath();
            bytes = defaultContent().toUtf8();
            writeFile(target, bytes);
            m_configPath = target;
            agreeToWritten(target, bytes);
        }
        m_config = withPathsResolved(parseConfig(bytes), QFileInfo(*m_configPath).absolutePath());
    } catch (...) {
        m_config = AppConfig{};
        if (!m_configPath && !m_startFileRefused)
            m_configPath = workingPath();
        if (existing && existing == m_configPath)
            m_unreadableFile = existing;
        throw Exception(QStringLiteral("Failed to load configuration: ") + currentExceptionText());
    }
}

void ConfigService::agreeToWritten(const QString &path, const QByteArray &bytes) const {
    if (isDocumentsFile(path))
        return;
    try {
        m_consents.trust(path, bytes);
    } catch (...) {
        // The file is written all the same; the next start asks about it.
        qWarning("%s", qPrintable(currentExceptionText()));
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
    // Never into a start directory's config.yaml that the user chose not to use.
    if (!m_configPath && m_startFileRefused)
        throw Exception(QStringLiteral("Failed to save configuration: Exception: No documents "
                                       "directory"));
    if (!m_configPath)
        m_configPath = workingPath();
    const QByteArray bytes = convertToYaml(config.toMap()).toUtf8();
    try {
        keepUnreadableCopy();
        writeFile(*m_configPath, bytes);
    } catch (...) {
        throw Exception(QStringLiteral("Failed to save configuration: ") + currentExceptionText());
    }
    agreeToWritten(*m_configPath, bytes);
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
    if (!isNullConfigValue(defaultCluster)) {
        out += QStringLiteral("\n# Optional: default cluster to load at startup\n");
        out +=
            QStringLiteral("default-cluster: \"") + text(defaultCluster) + QStringLiteral("\"\n");
    }
    return out;
}
