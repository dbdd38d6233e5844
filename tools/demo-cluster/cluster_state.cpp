#include "cluster_state.h"

bool ClusterState::addNamespace(const QString &name, const QDateTime &created) {
    if (m_namespaces.contains(name))
        return false;
    NamespaceRecord record{name, newUid(), created, {}};
    record.json = resource_json::renderNamespace(record, ++m_resourceVersion);
    m_namespaces.emplace(name, std::move(record));
    return true;
}

bool ClusterState::addPod(PodRecord pod) {
    auto &inNamespace = m_pods[pod.namespaceName];
    if (inNamespace.contains(pod.name))
        return false;
    if (pod.uid.isEmpty())
        pod.uid = newUid();
    pod.json = resource_json::renderPod(pod, ++m_resourceVersion);
    const QString name = pod.name;
    inNamespace.emplace(name, std::move(pod));
    return true;
}

bool ClusterState::addSecret(SecretRecord secret) {
    auto &inNamespace = m_secrets[secret.namespaceName];
    if (inNamespace.contains(secret.name))
        return false;
    if (secret.uid.isEmpty())
        secret.uid = newUid();
    secret.json = resource_json::renderSecret(secret, ++m_resourceVersion);
    const QString name = secret.name;
    inNamespace.emplace(name, std::move(secret));
    return true;
}

bool ClusterState::addNode(NodeRecord node) {
    if (m_nodes.contains(node.name))
        return false;
    if (node.uid.isEmpty())
        node.uid = newUid();
    node.json = resource_json::renderNode(node, ++m_resourceVersion);
    const QString name = node.name;
    m_nodes.emplace(name, std::move(node));
    return true;
}

void ClusterState::addEvent(EventRecord event) {
    if (event.uid.isEmpty())
        event.uid = newUid();
    if (event.name.isEmpty()) {
        // The API server's form: the object's name, a dot, a hex timestamp-like suffix.
        event.name =
            QStringLiteral("%1.%2")
                .arg(event.objectName)
                .arg(quint64(event.firstTimestamp.toMSecsSinceEpoch()) * 1000000ull + m_uidCounter,
                     16, 16, QLatin1Char('0'));
    }
    event.json = resource_json::renderEvent(event, ++m_resourceVersion);
    const QString name = event.name;
    m_events[event.namespaceName].insert_or_assign(name, std::move(event));
}

std::optional<PodRecord> ClusterState::removePod(const QString &ns, const QString &name) {
    const auto byNamespace = m_pods.find(ns);
    if (byNamespace == m_pods.end())
        return std::nullopt;
    const auto it = byNamespace->second.find(name);
    if (it == byNamespace->second.end())
        return std::nullopt;
    PodRecord removed = std::move(it->second);
    byNamespace->second.erase(it);
    ++m_resourceVersion;
    return removed;
}

std::optional<SecretRecord> ClusterState::removeSecret(const QString &ns, const QString &name) {
    const auto byNamespace = m_secrets.find(ns);
    if (byNamespace == m_secrets.end())
        return std::nullopt;
    const auto it = byNamespace->second.find(name);
    if (it == byNamespace->second.end())
        return std::nullopt;
    SecretRecord removed = std::move(it->second);
    byNamespace->second.erase(it);
    ++m_resourceVersion;
    return removed;
}

std::optional<NamespaceRecord> ClusterState::removeNamespace(const QString &name) {
    const auto it = m_namespaces.find(name);
    if (it == m_namespaces.end())
        return std::nullopt;
    NamespaceRecord removed = std::move(it->second);
    m_namespaces.erase(it);
    m_pods.erase(name);
    m_secrets.erase(name);
    m_events.erase(name);
    ++m_resourceVersion;
    return removed;
}

const NamespaceRecord *ClusterState::findNamespace(const QString &name) const {
    const auto it = m_namespaces.find(name);
    return it == m_namespaces.end() ? nullptr : &it->second;
}

const PodRecord *ClusterState::findPod(const QString &ns, const QString &name) const {
    const auto byNamespace = m_pods.find(ns);
    if (byNamespace == m_pods.end())
        return nullptr;
    const auto it = byNamespace->second.find(name);
    return it == byNamespace->second.end() ? nullptr : &it->second;
}

const SecretRecord *ClusterState::findSecret(const QString &ns, const QString &name) const {
    const auto byNamespace = m_secrets.find(ns);
    if (byNamespace == m_secrets.end())
        return nullptr;
    const auto it = byNamespace->second.find(name);
    return it == byNamespace->second.end() ? nullptr : &it->second;
}

namespace {
template <typename Record>
QList<const Record *> collect(const std::map<QString, std::map<QString, Record>> &all,
                              const std::optional<QString> &ns) {
    QList<const Record *> out;
    for (const auto &[namespaceName, records] : all) {
        if (ns && namespaceName != *ns)
            continue;
        for (const auto &[name, record] : records)
            out.append(&record);
    }
    return out;
}
} // namespace

QList<const PodRecord *> ClusterState::pods(const std::optional<QString> &ns) const {
    return collect(m_pods, ns);
}

QList<const SecretRecord *> ClusterState::secrets(const std::optional<QString> &ns) const {
    return collect(m_secrets, ns);
}

QList<const NamespaceRecord *> ClusterState::namespaces() const {
    QList<const NamespaceRecord *> out;
    for (const auto &[name, record] : m_namespaces)
        out.append(&record);
    return out;
}

QList<const NodeRecord *> ClusterState::nodes() const {
    QList<const NodeRecord *> out;
    for (const auto &[name, record] : m_nodes)
        out.append(&record);
    return out;
}

const NodeRecord *ClusterState::findNode(const QString &name) const {
    const auto it = m_nodes.find(name);
    return it == m_nodes.end() ? nullptr : &it->second;
}

QList<const EventRecord *> ClusterState::events(const std::optional<QString> &ns) const {
    return collect(m_events, ns);
}

const EventRecord *ClusterState::findEvent(const QString &ns, const QString &name) const {
    const auto byNamespace = m_events.find(ns);
    if (byNamespace == m_events.end())
        return nullptr;
    const auto it = byNamespace->second.find(name);
    return it == byNamespace->second.end() ? nullptr : &it->second;
}

QString ClusterState::newUid() {
    // Deterministic, UUID-shaped: runs are reproducible and no random source is needed.
    const quint64 n = ++m_uidCounter;
    return QStringLiteral("de30c1a5-0000-4000-8000-%1").arg(n, 12, 16, QLatin1Char('0'));
}
