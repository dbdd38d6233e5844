/*
 * Holds namespaces, pods, secrets, nodes and events in maps ordered by name, and stamps them from
 * one resourceVersion counter that all these kinds share. A successful add, replacement or removal
 * raises the counter, and a stored record carries JSON rendered at its version, so reads need no
 * rendering. Pods and namespaces are immutable shared records: a change swaps in a new one,
 * appends old and new to that kind's change log, then emits changed(). Secrets, nodes and events
 * are held by value and have neither log nor signal here. Seed the state first, then call
 * startHistory() to set where watches may begin.
 */
#include "cluster_state.h"

#include "workloads.h"

#include <type_traits>
#include <utility>

namespace {

// Renders a record as of `version`.
void stamp(PodRecord &pod, qint64 version) {
    // The JSON is a snapshot of the fields, so stamping comes after every other edit, the uid
    // included; a field set later would be missing from what clients read.
    pod.resourceVersion = version;
    pod.json = resource_json::renderPod(pod, version);
}

void stamp(NamespaceRecord &ns, qint64 version) {
    ns.resourceVersion = version;
    ns.json = resource_json::renderNamespace(ns, version);
}

} // namespace

// Workloads is handed a reference to a ClusterState that is still under construction.
ClusterState::ClusterState(QDateTime start)
    : m_start(std::move(start)), m_workloads(std::make_unique<Workloads>(*this)) {}

// Destroying the unique_ptr needs the complete Workloads type, which workloads.h provides here.
ClusterState::~ClusterState() = default;

bool ClusterState::addNamespace(const QString &name, const QDateTime &created) {
    if (m_namespaces.contains(name))
        return false;
    NamespaceRecord record{name, newUid(), created, {}};
    // Taken only after the duplicate check, so a refused add uses up no version.
    const qint64 version = ++m_resourceVersion;
    stamp(record, version);
    auto stored = std::make_shared<const NamespaceRecord>(std::move(record));
    m_namespaces.emplace(name, stored);
    m_namespaceChanges.append({version, ChangeType::Added, std::move(stored), nullptr});
    // Emitted last, so a directly connected slot already finds both the map and the log up to
    // date.
    Q_EMIT changed();
    return true;
}

// Refuses a name already taken in the namespace. Whether the namespace itself exists is not looked
// up here; Churn::create does that before it builds the pod.
bool ClusterState::addPod(PodRecord pod) {
    auto &inNamespace = m_pods[pod.namespaceName];
    if (inNamespace.contains(pod.name))
        return false;
    if (pod.uid.isEmpty())
        pod.uid = newUid();
    const qint64 version = ++m_resourceVersion;
    stamp(pod, version);
    // Copied because the pod, name included, is moved into the shared record before the map needs
    // its key.
    const QString name = pod.name;
    auto stored = std::make_shared<const PodRecord>(std::move(pod));
    inNamespace.emplace(name, stored);
    m_podChanges.append({version, ChangeType::Added, std::move(stored), nullptr});
    Q_EMIT changed();
    return true;
}

bool ClusterState::replacePod(PodRecord pod) {
    const auto byNamespace = m_pods.find(pod.namespaceName);
    if (byNamespace == m_pods.end())
        return false;
    const auto it = byNamespace->second.find(pod.name);
    // The uid must match too: a pod deleted and created again under the same name is another
    // object, and an edited copy of the first must not overwrite it.
    if (it == byNamespace->second.end() || it->second->uid != pod.uid)
        return false;
    const qint64 version = ++m_resourceVersion;
    stamp(pod, version);
    // The old record is not altered, so whoever still shares it keeps a consistent view; the log
    // entry takes it as the state before the change.
    auto previous = std::exchange(it->second, std::make_shared<const PodRecord>(std::move(pod)));
    m_podChanges.append({version, ChangeType::Modified, it->second, std::move(previous)});
    Q_EMIT changed();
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
    // Milliseconds become nanoseconds, which leaves the low digits for the uid counter. A first
    // timestamp of 1000 ms with the counter at 5 gives the suffix 000000e8d4a51005.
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
    // Unlike the other adds, an event whose name exists replaces the stored one.
    m_events[event.namespaceName].insert_or_assign(name, std::move(event));
}

std::shared_ptr<const PodRecord> ClusterState::removePod(const QString &ns, const QString &name) {
    const auto byNamespace = m_pods.find(ns);
    if (byNamespace == m_pods.end())
        return nullptr;
    const auto it = byNamespace->second.find(name);
    if (it == byNamespace->second.end())
        return nullptr;
    // Taken out of the map before the erase, which would otherwise drop the map's hold on the
    // record while it is still to be copied.
    std::shared_ptr<const PodRecord> previous = std::move(it->second);
    byNamespace->second.erase(it);
    const qint64 version = ++m_resourceVersion;
    // The deletion gets its own version and rendering on a copy, so a watch can resume after it;
    // the last live record stays as it was and is logged as the previous one.
    PodRecord deleted = *previous;
    stamp(deleted, version);
    auto object = std::make_shared<const PodRecord>(std::move(deleted));
    m_podChanges.append({version, ChangeType::Deleted, object, std::move(previous)});
    Q_EMIT changed();
    return object;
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
    // Nothing is logged, but the version still moves on, so the state without the secret has a
    // newer one.
    ++m_resourceVersion;
    return removed;
}

std::shared_ptr<const NamespaceRecord> ClusterState::removeNamespace(const QString &name) {
    const auto it = m_namespaces.find(name);
    if (it == m_namespaces.end())
        return nullptr;
    if (const auto pods = m_pods.find(name); pods != m_pods.end()) {
        // The names are copied first because removePod() erases from the very map this loop walks.
        QStringList names;
        for (const auto &[podName, pod] : pods->second)
            names.append(podName);
        // Pods go before their namespace, each with its own version and signal. With the counter
        // at 40 and two pods, they are deleted at 41 and 42 and the namespace at 43.
        for (const QString &podName : std::as_const(names))
            removePod(name, podName);
        m_pods.erase(name);
    }
    std::shared_ptr<const NamespaceRecord> previous = std::move(it->second);
    m_namespaces.erase(it);
    m_secrets.erase(name);
    m_events.erase(name);
    const qint64 version = ++m_resourceVersion;
    NamespaceRecord deleted = *previous;
    stamp(deleted, version);
    auto object = std::make_shared<const NamespaceRecord>(std::move(deleted));
    m_namespaceChanges.append({version, ChangeType::Deleted, object, std::move(previous)});
    Q_EMIT changed();
    return object;
}

// Forgets the changes logged so far. After seeding up to version 120, servableFrom() is 120, and a
// watch starting there sees only what follows.
void ClusterState::startHistory() {
    m_podChanges.reset(m_resourceVersion);
    m_namespaceChanges.reset(m_resourceVersion);
    m_workloads->startHistory(m_resourceVersion);
}

// Shrinking drops the oldest changes at once. With 5 to 9 logged and a capacity of 3, changes 5
// and 6 go and servableFrom() becomes 6. The log keeps at least one.
void ClusterState::setHistoryCapacity(qsizetype changes) {
    m_podChanges.setCapacity(changes);
    m_namespaceChanges.setCapacity(changes);
    m_workloads->setHistoryCapacity(changes);
}

const NamespaceRecord *ClusterState::findNamespace(const QString &name) const {
    const auto it = m_namespaces.find(name);
    return it == m_namespaces.end() ? nullptr : it->second.get();
}

// The pointer is borrowed. Replacing or removing the pod takes its record out of the map, so copy
// what must outlive such a call, as Churn::modify does.
const PodRecord *ClusterState::findPod(const QString &ns, const QString &name) const {
    const auto byNamespace = m_pods.find(ns);
    if (byNamespace == m_pods.end())
        return nullptr;
    const auto it = byNamespace->second.find(name);
    return it == byNamespace->second.end() ? nullptr : it->second.get();
}

const SecretRecord *ClusterState::findSecret(const QString &ns, const QString &name) const {
    const auto byNamespace = m_secrets.find(ns);
    if (byNamespace == m_secrets.end())
        return nullptr;
    const auto it = byNamespace->second.find(name);
    return it == byNamespace->second.end() ? nullptr : &it->second;
}

namespace {

// The records of one namespace, or of all, in API order; stored as they are or shared.
template <typename Record, typename Stored>
QList<const Record *> collect(const std::map<QString, std::map<QString, Stored>> &all,
                              const std::optional<QString> &ns) {
    // Ordered by namespace, then name, as the maps are. An unknown namespace gives an empty list.
    QList<const Record *> out;
    for (const auto &[namespaceName, records] : all) {
        if (ns && namespaceName != *ns)
            continue;
        for (const auto &[name, record] : records) {
            if constexpr (std::is_same_v<Stored, Record>)
                out.append(&record);
            else
                out.append(record.get());
        }
    }
    return out;
}

} // namespace

QList<const PodRecord *> ClusterState::pods(const std::optional<QString> &ns) const {
    return collect<PodRecord>(m_pods, ns);
}

// The list shares ownership, so its records stay valid and unchanged while the cluster moves on.
QList<std::shared_ptr<const PodRecord>>
ClusterState::podRecords(const std::optional<QString> &ns) const {
    QList<std::shared_ptr<const PodRecord>> out;
    const auto add = [&out](const std::map<QString, std::shared_ptr<const PodRecord>> &pods) {
        for (const auto &[name, pod] : pods)
            out.append(pod);
    };
    if (ns) {
        if (const auto it = m_pods.find(*ns); it != m_pods.end())
            add(it->second);
        return out;
    }
    for (const auto &[namespaceName, pods] : m_pods)
        add(pods);
    return out;
}

QList<const SecretRecord *> ClusterState::secrets(const std::optional<QString> &ns) const {
    return collect<SecretRecord>(m_secrets, ns);
}

QList<const NamespaceRecord *> ClusterState::namespaces() const {
    QList<const NamespaceRecord *> out;
    for (const auto &[name, record] : m_namespaces)
        out.append(record.get());
    return out;
}

QList<std::shared_ptr<const NamespaceRecord>> ClusterState::namespaceRecords() const {
    QList<std::shared_ptr<const NamespaceRecord>> out;
    for (const auto &[name, record] : m_namespaces)
        out.append(record);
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
    return collect<EventRecord>(m_events, ns);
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
    // The counter is padded to 12 hex digits: 26 ends in 00000000001a. The owner uids built in
    // Churn::create have 9000 where these have 8000, so the two never collide.
    return QStringLiteral("de30c1a5-0000-4000-8000-%1").arg(n, 12, 16, QLatin1Char('0'));
}
