/*
 * Keeps the workloads and simulates the controllers that bring their pods in line.
 * deriveFromPods() builds the first records from the pods' owners; after that updateSpec() stores
 * a changed spec and enters it in m_rolling, and a timer calls step(), which makes about one pod
 * change per workload and tick until a tick finds nothing to do. Everything stored goes through
 * put(), which renders the JSON and adds to the kind's history. m_starting holds the pods created
 * but not yet running, m_freedNodes the nodes a DaemonSet update has emptied.
 */
#include "workloads.h"

#include <algorithm>

namespace {

// The letters the controllers draw name suffixes and hashes from (no vowels: no words).
constexpr char alphabet[] = "bcdfghjklmnpqrstvwxz2456789";

// Pods of Deployments and ReplicaSets carry their revision in hashLabel, those of StatefulSets and
// DaemonSets in revisionLabel. createPod() and countStatus() must agree on this, or new pods would
// never count as updated.
const QString appLabel = QStringLiteral("app");
const QString hashLabel = QStringLiteral("pod-template-hash");
const QString revisionLabel = QStringLiteral("controller-revision-hash");

QString ordinalName(const QString &set, int ordinal) {
    return set + QLatin1Char('-') + QString::number(ordinal);
}

// The ordinal of a StatefulSet's pod, or -1 when the name is not "<set>-<n>".
int ordinalOf(const QString &set, const QString &pod) {
    // The dash is part of the test, so set "db" does not claim "dbx-1". For "db" the name "db-2"
    // gives 2 and "db-a" gives -1, which sorts below the real ordinals and is never taken for a
    // surplus one.
    if (!pod.startsWith(set + QLatin1Char('-')))
        return -1;
    bool ok = false;
    const int n = pod.mid(set.size() + 1).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// A new pod as the kubelet first reports it: scheduled, its containers being created.
PodRecord freshPod(const PodRecord &from) {
    // The template is a copy of a real pod, so its identity, rendered JSON, version and container
    // history have to go before it can stand for a new one.
    PodRecord pod = from;
    pod.uid.clear();
    pod.json.clear();
    pod.resourceVersion = 0;
    pod.phase = QStringLiteral("Pending");
    pod.reportsContainerStatuses = true;
    for (ContainerRecord &c : pod.containers) {
        c.ready = false;
        c.restartCount = 0;
        c.waitingReason = QStringLiteral("ContainerCreating");
        c.terminated.reset();
        c.lastTerminated.reset();
        c.startedAt = {};
    }
    for (ContainerRecord &c : pod.initContainers) {
        c.restartCount = 0;
        c.lastTerminated.reset();
    }
    return pod;
}

} // namespace

// Wants the Running phase, reported container statuses and every container ready. A running pod
// with an empty container list counts as ready, since all_of holds for an empty range.
bool isReady(const PodRecord &pod) {
    if (pod.phase != QLatin1String("Running") || !pod.reportsContainerStatuses)
        return false;
    return std::all_of(pod.containers.cbegin(), pod.containers.cend(),
                       [](const ContainerRecord &c) { return c.ready; });
}

Workloads::Workloads(ClusterState &state) : m_state(state) {
    // The timer is only set up here; updateSpec() starts it and step() stops it. Replacing one pod
    // of a Deployment takes three ticks (create, start, delete the old one), about 1.2 seconds.
    m_timer.setInterval(400);
    connect(&m_timer, &QTimer::timeout, this, &Workloads::step);
}

// Null when the namespace or the name is unknown. The shelf owns the result and store() puts a new
// object in its place, so do not hold the pointer across a put() of the same workload.
const WorkloadRecord *Workloads::find(WorkloadKind kind, const QString &ns,
                                      const QString &name) const {
    // A generic lambda, because the items of each kind are maps of a different record type.
    const auto lookup = [&](const auto &items) -> const WorkloadRecord * {
        const auto byNamespace = items.find(ns);
        if (byNamespace == items.end())
            return nullptr;
        const auto it = byNamespace->second.find(name);
        return it == byNamespace->second.end() ? nullptr : it->second.get();
    };
    switch (kind) {
    case WorkloadKind::Deployment:
        return lookup(shelf<WorkloadKind::Deployment>().items);
    case WorkloadKind::ReplicaSet:
        return lookup(shelf<WorkloadKind::ReplicaSet>().items);
    case WorkloadKind::StatefulSet:
        return lookup(shelf<WorkloadKind::StatefulSet>().items);
    case WorkloadKind::DaemonSet:
        return lookup(shelf<WorkloadKind::DaemonSet>().items);
    }
    return nullptr;
}

template <WorkloadKind K> void Workloads::store(const WorkloadRecord &record, qint64 version) {
    KindRecord<K> stored;
    // Copies the common part into the kind's own type; that type is what lets each kind have its
    // own shelf and history.
    static_cast<WorkloadRecord &>(stored) = record;
    if (stored.uid.isEmpty())
        stored.uid = m_state.newUid();
    stored.resourceVersion = version;
    // The uid and the version are part of the JSON, so rendering has to come after both are set.
    stored.json = workload_json::render(stored, version);
    auto object = std::make_shared<const KindRecord<K>>(std::move(stored));
    Shelf<K> &where = shelf<K>();
    // operator[] makes an empty slot for a new name, so a null previous object means Added and
    // anything else Modified. The old object goes into the history too: a watch with a filter
    // needs it to tell whether the change made the object enter or leave its view.
    auto previous = std::exchange(where.items[record.namespaceName][record.name], object);
    const ChangeType type = previous ? ChangeType::Modified : ChangeType::Added;
    where.changes.append({version, type, std::move(object), std::move(previous)});
}

// Takes a new resource version each time, even if the record equals the stored one, so callers
// decide whether there is something to store.
void Workloads::put(const WorkloadRecord &record) {
    const qint64 version = m_state.nextResourceVersion();
    switch (record.kind) {
    case WorkloadKind::Deployment:
        store<WorkloadKind::Deployment>(record, version);
        break;
    case WorkloadKind::ReplicaSet:
        store<WorkloadKind::ReplicaSet>(record, version);
        break;
    case WorkloadKind::StatefulSet:
        store<WorkloadKind::StatefulSet>(record, version);
        break;
    case WorkloadKind::DaemonSet:
        store<WorkloadKind::DaemonSet>(record, version);
        break;
    }
    // Comes last, so whoever is notified finds the record and its history entry in place.
    m_state.notifyChanged();
}

// Sets the history of all four kinds to the same version.
void Workloads::startHistory(qint64 resourceVersion) {
    std::apply([&](auto &...shelves) { (shelves.changes.reset(resourceVersion), ...); }, m_shelves);
}

void Workloads::setHistoryCapacity(qsizetype changes) {
    std::apply([&](auto &...shelves) { (shelves.changes.setCapacity(changes), ...); }, m_shelves);
}

// Each call advances m_counter, so an extra call anywhere changes all names made after it.
QString Workloads::suffix(int length) {
    // Deterministic, as the cluster's uids are: the same requests make the same names.
    quint64 h = 0x9e3779b97f4a7c15ull * ++m_counter + 0x5eed;
    QString out;
    for (int i = 0; i < length; ++i) {
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        // The alphabet has 27 letters; the - 1 leaves out the terminating zero, which must not end
        // up in a name.
        out.append(QLatin1Char(alphabet[h % (sizeof(alphabet) - 1)]));
    }
    return out;
}

// Works in two passes: the first groups the pods by owner, the second adds the Deployments, counts
// and stores. Nothing is stored before all pods are seen, so each workload enters with its full
// count.
void Workloads::deriveFromPods() {
    // Deployments from the ReplicaSets their pods name, "<deployment>-<hash>".
    std::map<Key, WorkloadRecord> found;
    for (const PodRecord *pod : m_state.pods(std::nullopt)) {
        if (!pod->owner || pod->owner->apiVersion != QLatin1String("apps/v1"))
            continue;
        const OwnerReference &owner = *pod->owner;
        const QString app = pod->labels.value(appLabel);
        WorkloadKind kind;
        if (owner.kind == QLatin1String("ReplicaSet"))
            kind = WorkloadKind::ReplicaSet;
        else if (owner.kind == QLatin1String("StatefulSet"))
            kind = WorkloadKind::StatefulSet;
        else if (owner.kind == QLatin1String("DaemonSet"))
            kind = WorkloadKind::DaemonSet;
        else
            continue;
        auto [it, added] = found.try_emplace(Key{kind, pod->namespaceName, owner.name});
        WorkloadRecord &w = it->second;
        // The first pod of an owner supplies the names, labels and pod template; later ones only
        // add to the count and may move the creation time back. createPod() clones that template
        // from then on.
        if (added) {
            w.kind = kind;
            w.name = owner.name;
            w.namespaceName = pod->namespaceName;
            w.uid = owner.uid;
            w.created = pod->created;
            w.labels.insert(appLabel, app);
            w.selector.insert(appLabel, app);
            w.podTemplate = *pod;
            w.replicas = 0;
            if (kind == WorkloadKind::ReplicaSet) {
                w.revision = pod->labels.value(hashLabel);
                w.selector.insert(hashLabel, w.revision);
                w.labels.insert(hashLabel, w.revision);
            } else {
                w.revision = pod->labels.value(revisionLabel);
                w.currentRevision = w.revision;
            }
        }
        // A workload is at least as old as its oldest pod, and the pods come in no promised order
        // of age.
        w.created = std::min(w.created, pod->created);
        ++w.replicas;
    }
    for (auto &[key, w] : found) {
        if (w.kind == WorkloadKind::ReplicaSet) {
            // Pods name just their ReplicaSet, so the Deployment's name is cut out of it:
            // "web-front-abc" gives "web-front". Requiring a position above 0 leaves out names
            // without a dash and those that would give an empty name.
            const qsizetype dash = w.name.lastIndexOf(QLatin1Char('-'));
            if (dash > 0) {
                WorkloadRecord d = w;
                d.kind = WorkloadKind::Deployment;
                d.name = w.name.left(dash);
                d.uid = m_state.newUid();
                // One second earlier, because a Deployment exists before the ReplicaSet it makes.
                d.created = w.created.addSecs(-1);
                d.labels.remove(hashLabel);
                // The hash belongs to one revision, while a Deployment's selector has to cover the
                // pods of all its revisions.
                d.selector.remove(hashLabel);
                w.owner = OwnerReference{QStringLiteral("apps/v1"), QStringLiteral("Deployment"),
                                         d.name, d.uid};
                // Counts the ReplicaSet's pods: podsOf(d) would find none yet, since it goes
                // through the stored ReplicaSet, and that is put only below.
                countStatus(d, podsOf(w));
                put(d);
            }
        }
        countStatus(w, podsOf(w));
        put(w);
    }
}

// Matches owners by kind and name within the record's namespace. The pointers belong to the
// cluster state, so fetch the list again after adding, replacing or removing pods.
QList<const PodRecord *> Workloads::podsOf(const WorkloadRecord &record) const {
    QList<const PodRecord *> out;
    const auto owned = [&](const PodRecord &pod, const char *kind, const QString &name) {
        return pod.owner && pod.owner->kind == QLatin1String(kind) && pod.owner->name == name;
    };
    for (const PodRecord *pod : m_state.pods(record.namespaceName)) {
        bool mine = false;
        switch (record.kind) {
        case WorkloadKind::Deployment:
            if (pod->owner && pod->owner->kind == QLatin1String("ReplicaSet")) {
                // A pod does not name its Deployment, so the way leads over its ReplicaSet. A
                // ReplicaSet that is not stored, or has no owner, makes the pod count for no
                // Deployment.
                const WorkloadRecord *rs =
                    find(WorkloadKind::ReplicaSet, record.namespaceName, pod->owner->name);
                mine = rs && rs->owner && rs->owner->name == record.name;
            }
            break;
        case WorkloadKind::ReplicaSet:
            mine = owned(*pod, "ReplicaSet", record.name);
            break;
        case WorkloadKind::StatefulSet:
            mine = owned(*pod, "StatefulSet", record.name);
            break;
        case WorkloadKind::DaemonSet:
            mine = owned(*pod, "DaemonSet", record.name);
            break;
        }
        if (mine)
            out.append(pod);
    }
    return out;
}

// Fills the four status counts from the given pods and leaves the spec, the revisions and
// observedGeneration to the caller.
void Workloads::countStatus(WorkloadRecord &record, const QList<const PodRecord *> &pods) const {
    const QString &label =
        record.kind == WorkloadKind::Deployment || record.kind == WorkloadKind::ReplicaSet
            ? hashLabel
            : revisionLabel;
    record.statusReplicas = int(pods.size());
    record.updatedReplicas = int(std::count_if(pods.cbegin(), pods.cend(), [&](const PodRecord *p) {
        return p->labels.value(label) == record.revision;
    }));
    record.readyReplicas = int(
        std::count_if(pods.cbegin(), pods.cend(), [](const PodRecord *p) { return isReady(*p); }));
    // Ready pods count as available at once; there is no minimum ready time.
    record.availableReplicas = record.readyReplicas;
}

// Returns the stored record after a change, `current` itself when nothing changed, and null for a
// dry run, whose result goes to `preview`. Null is therefore no failure.
const WorkloadRecord *Workloads::updateSpec(const WorkloadRecord &current, int replicas,
                                            const QMap<QString, QString> &templateAnnotations,
                                            bool dryRun, WorkloadRecord *preview) {
    WorkloadRecord next = current;
    const bool templateChanged = templateAnnotations != current.templateAnnotations;
    const bool changed = templateChanged || replicas != current.replicas;
    next.replicas = replicas;
    next.templateAnnotations = templateAnnotations;
    // Goes up by one even if both the replicas and the template changed. Scaling from 3 to 5
    // raises the generation but keeps the revision, so the existing pods stay.
    if (changed)
        ++next.generation;
    if (templateChanged) {
        // A new template is a new revision: a new ReplicaSet hash, a new controller revision.
        switch (current.kind) {
        case WorkloadKind::Deployment:
            next.revision = suffix(10);
            ++next.revisionCount;
            break;
        case WorkloadKind::StatefulSet:
            // A StatefulSet's revision starts with its name and is used whole as the label value;
            // a Deployment's is the bare hash, which replicaSetFor() appends to the name.
            next.revision = current.name + QLatin1Char('-') + suffix(10);
            break;
        default:
            next.revision = suffix(10);
            break;
        }
    }
    if (dryRun) {
        // Rendered at the present version, without taking a new one, and neither stored nor rolled
        // out.
        next.json = workload_json::render(next, m_state.resourceVersion());
        if (preview)
            *preview = next;
        return nullptr;
    }
    // An unchanged spec takes no version, so watches see no event for it.
    if (!changed)
        return &current;
    // observedGeneration is left behind on purpose: until the first tick it is lower than
    // generation, which tells clients that the rollout has not begun.
    put(next);
    m_rolling[Key{next.kind, next.namespaceName, next.name}] = true;
    if (!m_timer.isActive())
        m_timer.start();
    // Looked up again, because put() stored a new object in place of the old one.
    return find(next.kind, next.namespaceName, next.name);
}

// One round over the workloads being rolled out. One that is finished, or whose record or
// namespace is gone, is dropped from m_rolling, and the timer stops when none is left.
void Workloads::step() {
    for (auto it = m_rolling.begin(); it != m_rolling.end();) {
        const WorkloadRecord *record = find(it->first.kind, it->first.ns, it->first.name);
        bool more = false;
        if (record && m_state.findNamespace(record->namespaceName)) {
            switch (record->kind) {
            case WorkloadKind::Deployment:
                // The step functions take the record by value: they change it and put it back, and
                // that replaces the object `record` points to.
                more = stepDeployment(*record);
                break;
            case WorkloadKind::StatefulSet:
                more = stepStatefulSet(*record);
                break;
            case WorkloadKind::DaemonSet:
                more = stepDaemonSet(*record);
                break;
            // ReplicaSets have no steps of their own; stepDeployment() keeps them up to date.
            case WorkloadKind::ReplicaSet:
                break;
            }
        }
        // erase() hands back the next entry, so the loop goes on without touching the removed one.
        it = more ? std::next(it) : m_rolling.erase(it);
    }
    if (m_rolling.empty())
        m_timer.stop();
}

// Turns the first pod found in m_starting into a running one and returns true, or false when none
// waits. Since the step functions call it first and treat true as this tick's action, a new pod
// stays Pending for at least a tick and watches see both states.
bool Workloads::startOne(const QList<const PodRecord *> &pods) {
    for (const PodRecord *pod : pods) {
        const PodKey key{pod->namespaceName, pod->name};
        if (!m_starting.contains(key))
            continue;
        m_starting.remove(key);
        // Changes a copy and hands that over, as the listed pods are const.
        PodRecord running = *pod;
        running.phase = QStringLiteral("Running");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (ContainerRecord &c : running.containers) {
            c.waitingReason.clear();
            c.ready = true;
            c.startedAt = now;
        }
        for (ContainerRecord &c : running.initContainers) {
            // Init containers run to their end before the others start, so they must show as
            // completed once the pod runs.
            c.terminated = Termination{QStringLiteral("Completed"), 0};
            c.ready = false;
        }
        m_state.replacePod(std::move(running));
        return true;
    }
    return false;
}

// Clones the template and gives the pod its name, owner and revision. An empty `node` keeps the
// template's node.
void Workloads::createPod(const WorkloadRecord &record, const QString &name,
                          const QString &revision, const std::optional<OwnerReference> &owner,
                          const QString &node) {
    PodRecord pod = freshPod(record.podTemplate);
    pod.name = name;
    pod.namespaceName = record.namespaceName;
    pod.created = QDateTime::currentDateTimeUtc();
    pod.owner = owner;
    if (record.kind == WorkloadKind::Deployment) {
        // Overwrites the hash the template pod brought along; with the old one the pod would count
        // as outdated and a rollout would not converge.
        pod.labels.insert(hashLabel, revision);
    } else {
        pod.labels.insert(revisionLabel, revision);
        if (record.kind == WorkloadKind::StatefulSet)
            pod.labels.insert(QStringLiteral("statefulset.kubernetes.io/pod-name"), name);
        if (record.kind == WorkloadKind::DaemonSet)
            pod.labels.insert(QStringLiteral("pod-template-generation"),
                              QString::number(record.generation));
    }
    if (!node.isEmpty())
        pod.nodeName = node;
    if (!pod.nodeName.isEmpty()) {
        const NodeRecord *host = m_state.findNode(pod.nodeName);
        if (host)
            pod.hostIP = host->internalIP;
        // The third number is the last digit of the node's name, or 0 if that is no digit; the
        // fourth lies between 100 and 249. A node ending in 2 with the counter at 7 gives 2 and
        // 107.
        pod.podIP = QStringLiteral("10.244.%1.%2")
                        .arg(pod.nodeName.right(1).toInt())
                        .arg(100 + m_counter % 150);
    }
    // Taken before the pod is moved away, and entered in m_starting only if the pod was really
    // added.
    const PodKey key{pod.namespaceName, pod.name};
    if (m_state.addPod(std::move(pod)))
        m_starting.insert(key);
}

void Workloads::deletePod(const PodRecord &pod) {
    // The key is copied first, because the pod may be the very object that removePod() destroys.
    // Callers must not use it afterwards either.
    const PodKey key{pod.namespaceName, pod.name};
    m_starting.remove(key);
    m_state.removePod(key.first, key.second);
}

// Finds the ReplicaSet of a revision or makes it on first use, so calling it on each tick is
// harmless. The reference lasts until that ReplicaSet is put again.
const WorkloadRecord &Workloads::replicaSetFor(const WorkloadRecord &deployment,
                                               const QString &hash) {
    const QString name = deployment.name + QLatin1Char('-') + hash;
    if (const WorkloadRecord *rs = find(WorkloadKind::ReplicaSet, deployment.namespaceName, name))
        return *rs;
    WorkloadRecord rs = deployment;
    rs.kind = WorkloadKind::ReplicaSet;
    rs.name = name;
    rs.uid = m_state.newUid();
    rs.created = QDateTime::currentDateTimeUtc();
    rs.generation = rs.observedGeneration = 1;
    rs.revision = hash;
    rs.labels.insert(hashLabel, hash);
    rs.selector.insert(hashLabel, hash);
    rs.replicas = deployment.replicas;
    rs.owner = OwnerReference{QStringLiteral("apps/v1"), QStringLiteral("Deployment"),
                              deployment.name, deployment.uid};
    // The copy brought the Deployment's counts along, but a new ReplicaSet has no pods yet.
    rs.statusReplicas = rs.updatedReplicas = rs.readyReplicas = rs.availableReplicas = 0;
    put(rs);
    return *find(WorkloadKind::ReplicaSet, deployment.namespaceName, name);
}

// A rolling update with one pod of surge: a new pod first, then an old one goes once the
// new ones run.
bool Workloads::stepDeployment(WorkloadRecord d) {
    // Copies the name and uid out of the ReplicaSet, since the loop at the end may replace the
    // object the reference points to.
    const OwnerReference rsOwner = [&] {
        const WorkloadRecord &rs = replicaSetFor(d, d.revision);
        return OwnerReference{QStringLiteral("apps/v1"), QStringLiteral("ReplicaSet"), rs.name,
                              rs.uid};
    }();
    QList<const PodRecord *> pods = podsOf(d);
    QList<const PodRecord *> current, old;
    for (const PodRecord *pod : pods)
        (pod->owner && pod->owner->name == rsOwner.name ? current : old).append(pod);
    // At most one action a tick, tried in this order. With 3 replicas and a new template: create a
    // fourth pod, start it, delete an old one, and again until 3 new pods are left; then a tick
    // without action ends the rollout.
    bool acted = startOne(current);
    // The limit counts old and new pods together: with 3 replicas a new one is made while there
    // are at most 3 pods, so there are never more than 4 through this step.
    if (!acted && current.size() < d.replicas && pods.size() < d.replicas + 1) {
        createPod(d, rsOwner.name + QLatin1Char('-') + suffix(5), d.revision, rsOwner);
        acted = true;
    }
    const bool newRunning = std::none_of(current.cbegin(), current.cend(), [&](const auto *p) {
        return m_starting.contains({p->namespaceName, p->name});
    });
    if (!acted && !old.isEmpty() && newRunning) {
        // The unready ones first, as the controller does.
        const auto worst = std::min_element(old.cbegin(), old.cend(), [](auto *a, auto *b) {
            // false counts as 0 and sorts first, so the minimum is an unready pod if there is one,
            // otherwise the first in the list.
            return int(isReady(*a)) < int(isReady(*b));
        });
        deletePod(**worst);
        acted = true;
    }
    // Scaling down: reached only when no old pod had to go in this tick.
    if (!acted && current.size() > d.replicas) {
        deletePod(*current.constLast());
        acted = true;
    }
    // The list from the start is out of date after a pod was started, made or deleted, so the
    // status is counted from a new one.
    pods = podsOf(d);
    d.observedGeneration = d.generation;
    d.rollingOut = acted;
    countStatus(d, pods);
    put(d);
    // Each ReplicaSet counts its own pods; the old ones are scaled to what is left of them.
    for (const auto &rs : records<WorkloadKind::ReplicaSet>(d.namespaceName)) {
        if (!rs->owner || rs->owner->name != d.name)
            continue;
        WorkloadRecord next = *rs;
        const QList<const PodRecord *> own = podsOf(next);
        // The current ReplicaSet shows the wanted number, an old one what it has left: halfway
        // through a rollout of 3 that may be 3 and 2. An old one ends at 0 and stays.
        next.replicas = rs->name == rsOwner.name ? d.replicas : int(own.size());
        next.observedGeneration = next.generation;
        countStatus(next, own);
        // Stored only if a count moved; otherwise each tick would send watches an event for every
        // ReplicaSet of the Deployment.
        if (next.replicas != rs->replicas || next.statusReplicas != rs->statusReplicas ||
            next.readyReplicas != rs->readyReplicas)
            put(next);
    }
    return acted;
}

// Ordered: missing ordinals are made from the lowest, extra ones go from the highest, and an
// update replaces the pods from the highest ordinal down, one at a time.
bool Workloads::stepStatefulSet(WorkloadRecord s) {
    const OwnerReference owner{QStringLiteral("apps/v1"), QStringLiteral("StatefulSet"), s.name,
                               s.uid};
    QList<const PodRecord *> pods = podsOf(s);
    bool acted = startOne(pods);
    // Sorted by number, because by name "db-10" would come before "db-2" and the wrong pod would
    // count as the highest.
    std::sort(pods.begin(), pods.end(), [&](auto *a, auto *b) {
        return ordinalOf(s.name, a->name) < ordinalOf(s.name, b->name);
    });
    // With 3 replicas the valid ordinals are 0 to 2, so scaling down from 5 removes 4 first and
    // then 3, a tick each.
    if (!acted && !pods.isEmpty() && ordinalOf(s.name, pods.constLast()->name) >= s.replicas) {
        deletePod(*pods.constLast());
        acted = true;
    }
    // Also brings back a pod the update below removed on an earlier tick: it returns under the
    // same name with the new revision.
    for (int i = 0; !acted && i < s.replicas; ++i) {
        const QString name = ordinalName(s.name, i);
        if (!m_state.findPod(s.namespaceName, name)) {
            createPod(s, name, s.revision, owner);
            acted = true;
        }
    }
    // Reached only when no pod waits to start and no ordinal is missing, which keeps the update to
    // one pod at a time: delete, create, start, then the next lower one.
    for (qsizetype i = pods.size() - 1; !acted && i >= 0; --i) {
        if (pods[i]->labels.value(revisionLabel) != s.revision &&
            ordinalOf(s.name, pods[i]->name) < s.replicas) {
            deletePod(*pods[i]);
            acted = true;
        }
    }
    // The new revision becomes the current one only when a tick had nothing to do, so the two
    // differ as long as the update runs.
    if (!acted)
        s.currentRevision = s.revision;
    s.observedGeneration = s.generation;
    s.rollingOut = acted;
    countStatus(s, podsOf(s));
    put(s);
    return acted;
}

// One node at a time: its old pod goes, then a new one comes up on the same node.
bool Workloads::stepDaemonSet(WorkloadRecord ds) {
    const OwnerReference owner{QStringLiteral("apps/v1"), QStringLiteral("DaemonSet"), ds.name,
                               ds.uid};
    const PodKey key{ds.namespaceName, ds.name};
    const QList<const PodRecord *> pods = podsOf(ds);
    bool acted = startOne(pods);
    if (!acted && pods.size() < ds.replicas) {
        QStringList &freed = m_freedNodes[key];
        // A node emptied by the update is filled first, in the order they were freed; without one
        // the new pod goes where the template pod was.
        const QString node = freed.isEmpty() ? ds.podTemplate.nodeName : freed.takeFirst();
        createPod(ds, ds.name + QLatin1Char('-') + suffix(5), ds.revision, owner, node);
        acted = true;
    }
    // Holds back the next deletion until the replacement runs, so the update has at most one node
    // without its pod.
    const bool allRunning = std::none_of(pods.cbegin(), pods.cend(), [&](const auto *p) {
        return m_starting.contains({p->namespaceName, p->name});
    });
    for (const PodRecord *pod : pods) {
        if (acted || !allRunning)
            break;
        if (pod->labels.value(revisionLabel) != ds.revision) {
            // The node is noted before the pod is deleted, as it cannot be read from the pod after
            // that.
            m_freedNodes[key].append(pod->nodeName);
            deletePod(*pod);
            acted = true;
        }
    }
    // The rollout is over, so no freed node may linger and steer a pod of a later one.
    if (!acted)
        m_freedNodes.remove(key);
    // Stored on the idle tick as well, so the last version watches see has rollingOut false and
    // the final counts.
    ds.observedGeneration = ds.generation;
    ds.rollingOut = acted;
    countStatus(ds, podsOf(ds));
    put(ds);
    return acted;
}
