/*
 * Maps a record type to constants and static functions that have the same names for both types, so
 * a template can list, filter, order and render either through ResourceTraits<Record>. Reading is
 * passed on to ClusterState and rendering to resource_json and the table namespace. Nothing here
 * holds state, and using a type that has no specialization fails to compile.
 */
#pragma once

#include "cluster_state.h"
#include "selectors.h"
#include "table_output.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

// What lists and watches need to know of the kinds they serve (pods and namespaces): names,
// selectable fields, where the records and their changes are, how a record is rendered, and its
// key, which orders a listing (namespace, then name) and says where a page continues.
template <typename Record> struct ResourceTraits;

using ObjectKey = std::pair<QString, QString>; // namespace (empty: cluster-scoped), name

template <> struct ResourceTraits<PodRecord> {
    static constexpr const char *kind = "Pod";
    static constexpr const char *listKind = "PodList";
    static constexpr const char *apiVersion = "v1";
    // The empty object a BOOKMARK event carries, as the API server writes it.
    static constexpr const char *bookmarkBody = "\"spec\":{\"containers\":null},\"status\":{}";

    // The size is written out, so a further entry does not compile until the number is raised.
    static constexpr std::array<SelectableField<PodRecord>, 4> fields{{
        {"metadata.name", [](const PodRecord &r) { return r.name; }},
        {"metadata.namespace", [](const PodRecord &r) { return r.namespaceName; }},
        {"status.phase", [](const PodRecord &r) { return r.phase; }},
        {"spec.nodeName", [](const PodRecord &r) { return r.nodeName; }},
    }};
    static const QMap<QString, QString> &labels(const PodRecord &pod) { return pod.labels; }
    static constexpr auto labelsOf = &labels;

    // Pairs compare the first part, then the second, as strings: pods in app-10 come before those
    // in app-9, because '1' sorts before '9'.
    static ObjectKey key(const PodRecord &pod) { return {pod.namespaceName, pod.name}; }
    // No value means all namespaces. An empty string is a value, and matches only pods whose
    // namespace is empty.
    static bool inScope(const PodRecord &pod, const std::optional<QString> &ns) {
        return !ns || pod.namespaceName == *ns;
    }
    static QList<std::shared_ptr<const PodRecord>> records(const ClusterState &state,
                                                           const std::optional<QString> &ns) {
        return state.podRecords(ns);
    }
    static const ChangeLog<PodRecord> &changes(const ClusterState &state) {
        return state.podChanges();
    }
    static QByteArray render(const PodRecord &pod, qint64 resourceVersion) {
        return resource_json::renderPod(pod, resourceVersion);
    }
    // The records are raw pointers and must stay alive during the call. Before :: only namespaces
    // and types are looked up, so this method does not hide the namespace of the same name.
    static QByteArray table(const QList<const PodRecord *> &records, const QDateTime &now,
                            const ListMeta &meta, bool columns = true) {
        return table::pods(records, now, meta, columns);
    }
};

template <> struct ResourceTraits<NamespaceRecord> {
    static constexpr const char *kind = "Namespace";
    static constexpr const char *listKind = "NamespaceList";
    static constexpr const char *apiVersion = "v1";
    static constexpr const char *bookmarkBody = "\"spec\":{},\"status\":{}";

    // The phase is a constant, so status.phase=Active selects each namespace and any other value
    // none.
    static constexpr std::array<SelectableField<NamespaceRecord>, 2> fields{{
        {"metadata.name", [](const NamespaceRecord &r) { return r.name; }},
        {"status.phase", [](const NamespaceRecord &) { return QStringLiteral("Active"); }},
    }};
    // The type is spelled out because auto would deduce std::nullptr_t here instead of the
    // accessor's type.
    static constexpr RecordFilter<NamespaceRecord>::LabelsOf labelsOf = nullptr;

    static ObjectKey key(const NamespaceRecord &ns) { return {QString(), ns.name}; }
    // Namespaces are cluster-scoped, so a requested namespace excludes none of them, here or in
    // records().
    static bool inScope(const NamespaceRecord &, const std::optional<QString> &) { return true; }
    static QList<std::shared_ptr<const NamespaceRecord>> records(const ClusterState &state,
                                                                 const std::optional<QString> &) {
        return state.namespaceRecords();
    }
    static const ChangeLog<NamespaceRecord> &changes(const ClusterState &state) {
        return state.namespaceChanges();
    }
    static QByteArray render(const NamespaceRecord &ns, qint64 resourceVersion) {
        return resource_json::renderNamespace(ns, resourceVersion);
    }
    static QByteArray table(const QList<const NamespaceRecord *> &records, const QDateTime &now,
                            const ListMeta &meta, bool columns = true) {
        return table::namespaces(records, now, meta, columns);
    }
};
