/*
 * Connects the four workload kinds to the generic list and watch code, which reaches them through
 * ResourceTraits alone. One partial specialization serves all of them: the kind is a template
 * argument that picks the names, the shelf of records and the change history. Rendering and tables
 * are passed on to functions that work on the common WorkloadRecord base.
 */
#pragma once

#include "resource_traits.h"
#include "table_output.h"
#include "workloads.h"

// Lists and watches of the apps/v1 kinds (collection_api.h), one history per kind.
template <WorkloadKind K> struct ResourceTraits<KindRecord<K>> {
    using Record = KindRecord<K>;
    // Chosen at compile time; it must match the kind that workload_json writes, as bookmarks take
    // theirs from here.
    static constexpr const char *kind = K == WorkloadKind::Deployment    ? "Deployment"
                                        : K == WorkloadKind::ReplicaSet  ? "ReplicaSet"
                                        : K == WorkloadKind::StatefulSet ? "StatefulSet"
                                                                         : "DaemonSet";
    static constexpr const char *listKind = K == WorkloadKind::Deployment    ? "DeploymentList"
                                            : K == WorkloadKind::ReplicaSet  ? "ReplicaSetList"
                                            : K == WorkloadKind::StatefulSet ? "StatefulSetList"
                                                                             : "DaemonSetList";
    static constexpr const char *apiVersion = "apps/v1";
    // Members without surrounding braces: WatchSource::bookmark() pastes them behind the metadata
    // and closes the object itself.
    static constexpr const char *bookmarkBody =
        "\"spec\":{\"selector\":null,\"template\":{\"metadata\":{\"creationTimestamp\":null},"
        "\"spec\":{\"containers\":null}}},\"status\":{}";

    static constexpr std::array<SelectableField<Record>, 2> fields{{
        {"metadata.name", [](const Record &r) { return r.name; }},
        {"metadata.namespace", [](const Record &r) { return r.namespaceName; }},
    }};
    static const QMap<QString, QString> &labels(const Record &r) { return r.labels; }
    static constexpr auto labelsOf = &labels;

    static ObjectKey key(const Record &r) { return {r.namespaceName, r.name}; }
    // No namespace given means the whole cluster, so everything is in scope.
    static bool inScope(const Record &r, const std::optional<QString> &ns) {
        return !ns || r.namespaceName == *ns;
    }
    static QList<std::shared_ptr<const Record>> records(const ClusterState &state,
                                                        const std::optional<QString> &ns) {
        return state.workloads().template records<K>(ns);
    }
    static const ChangeLog<Record> &changes(const ClusterState &state) {
        return state.workloads().template shelf<K>().changes;
    }
    static QByteArray render(const Record &r, qint64 resourceVersion) {
        return workload_json::render(r, resourceVersion);
    }
    static QByteArray table(const QList<const Record *> &records, const QDateTime &now,
                            const ListMeta &meta, bool columns = true) {
        // A list of derived pointers does not convert to a list of base pointers, so they are
        // copied one by one; the records themselves are not.
        QList<const WorkloadRecord *> all;
        all.reserve(records.size());
        for (const Record *r : records)
            all.append(r);
        return table::workloads(K, all, now, meta, columns);
    }
};
