#pragma once

#include "cluster_state.h"
#include "json_writer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

enum class WorkloadKind;
struct WorkloadRecord;

// The meta.k8s.io/v1 Table bodies `kubectl get` asks for (Accept: ...;as=Table): columns as the
// real API server describes them, one row per record with its PartialObjectMetadata (kubectl
// --show-labels and -L read labels from there). Ages are taken at `now`. A watch sends the column
// definitions with its first table only (`columns` false after that), as the API server does.
namespace table {

QByteArray namespaces(const QList<const NamespaceRecord *> &records, const QDateTime &now,
                      const ListMeta &meta, bool columns = true);
QByteArray pods(const QList<const PodRecord *> &records, const QDateTime &now, const ListMeta &meta,
                bool columns = true);
QByteArray secrets(const QList<const SecretRecord *> &records, const QDateTime &now,
                   qint64 resourceVersion);
QByteArray nodes(const QList<const NodeRecord *> &records, const QDateTime &now,
                 qint64 resourceVersion);
QByteArray events(const QList<const EventRecord *> &records, const QDateTime &now,
                  qint64 resourceVersion);

// Deployments, ReplicaSets, StatefulSets or DaemonSets (all of `kind`), as `kubectl get` shows
// them.
QByteArray workloads(WorkloadKind kind, const QList<const WorkloadRecord *> &records,
                     const QDateTime &now, const ListMeta &meta, bool columns = true);

} // namespace table
