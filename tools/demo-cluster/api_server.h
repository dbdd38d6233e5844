#pragma once

#include "cluster_state.h"
#include "http_server.h"

#include <QDateTime>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class AppsApi;

// The Kubernetes API surface kubectl needs for our commands: discovery, namespaces, pods, pod
// logs, secrets, and the nodes and events that "get" and "describe" show. Every reply is JSON
// (logs: plain text); every failure is a Status object (api_reply.h). Nothing is answered without
// the bearer token: 401, as the API server answers an unauthenticated request.
//
// Followed logs and watches stream (log_follower.h, watch_stream.h): the ApiServer must outlive
// the HTTP server's connections. The routing is in api_server.cpp, the handlers in api_handlers.cpp
// and pod_handlers.cpp.
class ApiServer {
public:
    using Clock = std::function<QDateTime()>;

    // Every request must carry `token` as its bearer token (see the kubeconfig written for it).
    ApiServer(ClusterState &state, Clock clock, QByteArray token);
    ~ApiServer();

    [[nodiscard]] HttpResponse handle(const HttpRequest &request);

    // Where exec runs commands: a directory per pod is made under it on first use. Without
    // one, exec is refused.
    void setScratchRoot(const QString &path) { m_scratchRoot = path; }
    // Whether the metrics API (metrics.k8s.io) is served, and the seed of its figures.
    void setPodMetrics(bool served, quint64 seed) {
        m_metricsServed = served;
        m_metricsSeed = seed;
    }

    // Parsed query string plus what every handler wants to know about it.
    struct Query {
        QUrlQuery items;
        bool table = false; // the client asked for a meta.k8s.io Table
        bool dryRun = false;

        [[nodiscard]] std::optional<QString> value(const char *key) const;
        // The same request narrowed to one object by name (a "get" answered as a list of one).
        [[nodiscard]] Query forName(const QString &name) const;
    };

private:
    [[nodiscard]] bool isAuthorized(const HttpRequest &request) const;
    HttpResponse discovery(const QList<QString> &segments) const;
    HttpResponse listNamespaces(const Query &query) const;
    HttpResponse watchNamespaces(const Query &query);
    HttpResponse getNamespace(const QString &name, const Query &query) const;
    HttpResponse createNamespace(const HttpRequest &request, const Query &query);
    HttpResponse deleteNamespace(const QString &name, const Query &query);
    HttpResponse listPods(const std::optional<QString> &ns, const Query &query) const;
    HttpResponse watchPods(const std::optional<QString> &ns, const Query &query);
    HttpResponse getPod(const QString &ns, const QString &name, const Query &query) const;
    HttpResponse deletePod(const QString &ns, const QString &name, const Query &query);
    HttpResponse podLog(const QString &ns, const QString &name, const Query &query);
    HttpResponse podExec(const QString &ns, const QString &name, const HttpRequest &request,
                         const Query &query);
    HttpResponse podPortForward(const QString &ns, const QString &name, const HttpRequest &request);
    // The checks exec and port-forward share: the pod runs, and the request is an upgrade to
    // SPDY/3.1 with a channel protocol we speak (`protocol` is set to the chosen one).
    std::optional<HttpResponse> refuseStreaming(const PodRecord &pod, const HttpRequest &request,
                                                const QByteArray &wanted,
                                                QByteArray &protocol) const;
    HttpResponse metrics() const;
    HttpResponse podMetrics(const QList<QString> &segments, bool get) const; // pod_metrics.cpp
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
    QByteArray m_token;
    QString m_scratchRoot;
    bool m_metricsServed = true;
    quint64 m_metricsSeed = 1;
    int m_openFollowers = 0; // log followers alive (their connections are open)
    int m_openPodWatches = 0;
    int m_openNamespaceWatches = 0;
    std::unique_ptr<AppsApi> m_apps; // /apis/apps (apps_api.h)
};
