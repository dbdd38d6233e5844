#pragma once

#include "cluster_state.h"
#include "http_server.h"

#include <QDateTime>
#include <QJsonObject>

#include <functional>

// The Kubernetes API surface kubectl needs for our commands: discovery, namespaces, pods, pod
// logs, secrets, and the nodes and events that "get" and "describe" show. Every reply is JSON
// (logs: plain text); every failure is a Status object.
class ApiServer {
public:
    using Clock = std::function<QDateTime()>;

    ApiServer(ClusterState &state, Clock clock);

    [[nodiscard]] HttpResponse handle(const HttpRequest &request);

    // A Kubernetes Status object for a failure: reason derived from the code unless given.
    [[nodiscard]] static HttpResponse status(int code, const QString &message,
                                             const QString &reason = {}, const QString &name = {},
                                             const QString &kind = {},
                                             const QString &causeField = {},
                                             const QString &causeMessage = {});

private:
    struct Query;

    HttpResponse discovery(const QList<QString> &segments) const;
    HttpResponse listNamespaces(const Query &query) const;
    HttpResponse getNamespace(const QString &name, const Query &query) const;
    HttpResponse createNamespace(const HttpRequest &request, const Query &query);
    HttpResponse deleteNamespace(const QString &name, const Query &query);
    HttpResponse listPods(const std::optional<QString> &ns, const Query &query) const;
    HttpResponse getPod(const QString &ns, const QString &name, const Query &query) const;
    HttpResponse deletePod(const QString &ns, const QString &name, const Query &query);
    HttpResponse podLog(const QString &ns, const QString &name, const Query &query) const;
    HttpResponse listNodes(const Query &query) const;
    HttpResponse getNode(const QString &name, const Query &query) const;
    HttpResponse listEvents(const std::optional<QString> &ns, const Query &query) const;
    HttpResponse getEvent(const QString &ns, const QString &name, const Query &query) const;
    HttpResponse listSecrets(const std::optional<QString> &ns, const Query &query) const;
    HttpResponse getSecret(const QString &ns, const QString &name, const Query &query) const;
    HttpResponse createSecret(const QString &ns, const HttpRequest &request, const Query &query);
    HttpResponse deleteSecret(const QString &ns, const QString &name, const Query &query);

    ClusterState &m_state;
    Clock m_clock;
};
