#pragma once

#include "api_server.h"
#include "workloads.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The apps/v1 group: discovery, lists, gets and watches of Deployments, ReplicaSets,
// StatefulSets and DaemonSets, patches of the workloads (kubectl rollout restart) and their scale
// subresource (kubectl scale). Only spec.replicas and the pod template's annotations are kept from
// a change; what the controllers then do is in workloads.h.
class AppsApi {
public:
    AppsApi(ClusterState &state, ApiServer::Clock clock);

    // A request under /apis (`segments` begin with "apis").
    [[nodiscard]] HttpResponse handle(const HttpRequest &request, QList<QString> segments,
                                      const ApiServer::Query &query, bool watch);
    // The open watches, for /metrics.
    [[nodiscard]] int openWatches() const { return m_openWatches; }

private:
    HttpResponse collection(WorkloadKind kind, const std::optional<QString> &ns,
                            const ApiServer::Query &query, bool watch);
    HttpResponse object(WorkloadKind kind, const QString &ns, const QString &name,
                        const HttpRequest &request, const ApiServer::Query &query, bool watch);
    HttpResponse scale(WorkloadKind kind, const QString &ns, const QString &name,
                       const HttpRequest &request, const ApiServer::Query &query);
    HttpResponse patch(const WorkloadRecord &current, const HttpRequest &request,
                       const ApiServer::Query &query);

    ClusterState &m_state;
    ApiServer::Clock m_clock;
    int m_openWatches = 0;
};
