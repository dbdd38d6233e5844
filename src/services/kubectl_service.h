#pragma once

#include "models/command_result.h"
#include "models/kubernetes_resource.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Which log stream of a pod to read. A pod with one container needs no name; with several,
// the container is named (older kubectl refuses to pick one itself).
struct LogOptions {
    std::optional<QString> container; // adds "-c NAME"
    bool previous = false;            // adds "--previous": the crashed instance's log

    friend bool operator==(const LogOptions &, const LogOptions &) = default;
};

// The only place that starts kubectl. Every operation builds its argument list and hands it to
// executeCommand, which puts the common options (--kubeconfig, -n) in front.
class KubectlService {
public:
    using Clock = std::function<QDateTime()>;

    KubectlService();

    // The common options. Only the application state writes them; empty text is a namespace
    // value of its own (it reaches kubectl as "-n" followed by an empty argument).
    [[nodiscard]] const std::optional<QString> &kubeconfigPath() const { return m_kubeconfigPath; }
    void setKubeconfigPath(std::optional<QString> path) { m_kubeconfigPath = std::move(path); }
    [[nodiscard]] const std::optional<QString> &namespaceName() const { return m_namespace; }
    void setNamespaceName(std::optional<QString> ns) { m_namespace = std::move(ns); }

    // The clock that pod ages are measured against (tests fix it).
    void setClock(Clock clock) { m_now = std::move(clock); }

    // Listings: throw Exception("Failed to get …: {error}" / "Failed to parse …: {cause}").
    QCoro::Task<QList<Pod>> getPodsList(std::optional<QString> ns);
    QCoro::Task<QList<Namespace>> getNamespacesList();

    // Cluster operations: never throw; a failure comes back inside the CommandResult.
    QCoro::Task<CommandResult> deletePod(QString podName, QString ns);
    QCoro::Task<CommandResult> getLogs(QString podName, std::optional<QString> ns,
                                       LogOptions options = {});
    QCoro::Task<CommandResult> executeCustomCommand(QString command);
    QCoro::Task<CommandResult> createDockerRegistrySecret(QString name, QString server,
                                                          QString username, QString password,
                                                          QString email, std::optional<QString> ns);
    QCoro::Task<CommandResult> createNamespace(QString name);

    // The words a custom command is split into ("kubectl " stripped, split at spaces only).
    [[nodiscard]] static QStringList customCommandArguments(const QString &command);

    // Turning kubectl's JSON into records, on the raw bytes. Throw Exception with the cause
    // (the caller wraps it). Public so the benchmark measures exactly what the listing runs.
    // A QByteArray with spare capacity (SIMDJSON_PADDING bytes) is parsed in place, others copied.
    [[nodiscard]] static QList<Pod> parsePods(QByteArrayView json, const QDateTime &now);
    [[nodiscard]] static QList<Pod> parsePods(const QByteArray &json, const QDateTime &now);
    [[nodiscard]] static QList<Namespace> parseNamespaces(QByteArrayView json);
    [[nodiscard]] static QList<Namespace> parseNamespaces(const QByteArray &json);

    // Age text of a creation time relative to `now`: "{n}d", "{n}h", "{n}m" or "{n}s"
    // (truncating, negative seconds for times in the future), "Unknown" when absent/unparsable.
    [[nodiscard]] static QString ageAt(const std::optional<QString> &creationTimestamp,
                                       const QDateTime &now);

private:
    struct RawRun;

    // Runs kubectl with the common options and the given arguments; never throws.
    QCoro::Task<CommandResult> executeCommand(QStringList arguments);
    QCoro::Task<RawRun> run(QStringList arguments);
    [[nodiscard]] QStringList commandLine(const QStringList &arguments) const;

    std::optional<QString> m_kubeconfigPath;
    std::optional<QString> m_namespace;
    Clock m_now;
};
