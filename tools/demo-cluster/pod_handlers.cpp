// Pods: list, get, delete, and their logs.
#include "api_reply.h"
#include "api_server.h"
#include "log_generator.h"
#include "selectors.h"
#include "table_output.h"

#include <array>

namespace {

constexpr std::array<SelectableField<PodRecord>, 4> podFields{{
    {"metadata.name", [](const PodRecord &r) { return r.name; }},
    {"metadata.namespace", [](const PodRecord &r) { return r.namespaceName; }},
    {"status.phase", [](const PodRecord &r) { return r.phase; }},
    {"spec.nodeName", [](const PodRecord &r) { return r.nodeName; }},
}};

const QMap<QString, QString> &podLabels(const PodRecord &pod) {
    return pod.labels;
}

} // namespace

HttpResponse ApiServer::listPods(const std::optional<QString> &ns, const Query &query) const {
    const auto selection = selectRecords<PodRecord>(
        m_state.pods(ns), query.value("fieldSelector").value_or(QString()), podFields,
        query.value("labelSelector").value_or(QString()), podLabels);
    if (!selection.error.isEmpty())
        return reply::status(400, selection.error);
    if (query.table)
        return reply::json(table::pods(selection.records, m_clock(), m_state.resourceVersion()));
    return reply::list("PodList", selection.records, m_state.resourceVersion());
}

HttpResponse ApiServer::getPod(const QString &ns, const QString &name, const Query &query) const {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    if (!query.table)
        return reply::json(pod->json);
    return listPods(ns, query.forName(name));
}

HttpResponse ApiServer::deletePod(const QString &ns, const QString &name, const Query &query) {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    if (query.dryRun)
        return reply::json(pod->json);
    // Removed at once (no grace period), so kubectl's wait for the deletion ends immediately.
    return reply::json(m_state.removePod(ns, name)->json);
}

HttpResponse ApiServer::podLog(const QString &ns, const QString &name, const Query &query) const {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    QString container = query.value("container").value_or(QString());
    auto names = [](const QList<ContainerRecord> &list) {
        QStringList out;
        for (const ContainerRecord &c : list)
            out.append(c.name);
        return out.join(QLatin1Char(' '));
    };
    if (container.isEmpty()) {
        // The server never guesses: newer kubectl picks the default container itself, older
        // ones send no name and get this answer.
        if (pod->containers.size() != 1) {
            QString message =
                QStringLiteral("a container name must be specified for pod %1, choose one of: [%2]")
                    .arg(name, names(pod->containers));
            if (!pod->initContainers.isEmpty())
                message += QStringLiteral(" or one of the init containers: [%1]")
                               .arg(names(pod->initContainers));
            return reply::status(400, message);
        }
        container = pod->containers.first().name;
    }
    const ContainerRecord *found = nullptr;
    for (const QList<ContainerRecord> *list : {&pod->containers, &pod->initContainers}) {
        for (const ContainerRecord &c : *list) {
            if (c.name == container)
                found = &c;
        }
    }
    if (!found)
        return reply::status(
            400, QStringLiteral("container %1 is not valid for pod %2").arg(container, name));
    static const QStringList notStarted{
        QStringLiteral("ContainerCreating"), QStringLiteral("PodInitializing"),
        QStringLiteral("ImagePullBackOff"), QStringLiteral("ErrImagePull")};
    if (!pod->reportsContainerStatuses || notStarted.contains(found->waitingReason)) {
        const QString reason = found->waitingReason.isEmpty() ? QStringLiteral("ContainerCreating")
                                                              : found->waitingReason;
        return reply::status(
            400, QStringLiteral("container \"%1\" in pod \"%2\" is waiting to start: %3")
                     .arg(container, name, reason));
    }
    const bool previous = query.value("previous").value_or(QString()) == QLatin1String("true");
    if (previous && found->restartCount == 0) {
        return reply::status(
            400, QStringLiteral("previous terminated container \"%1\" in pod \"%2\" not found")
                     .arg(container, name));
    }
    qint64 tail = -1;
    if (const auto tailText = query.value("tailLines")) {
        bool ok = false;
        tail = tailText->toLongLong(&ok);
        if (!ok || tail < 0)
            return reply::status(
                400,
                QStringLiteral("tailLines: Invalid value: %1: must be greater than or equal to 0")
                    .arg(*tailText));
    }
    QByteArray log = tailLines(renderLog(*pod, *found, m_state.start(), previous), tail);
    if (const auto limitText = query.value("limitBytes")) {
        bool ok = false;
        const qint64 limit = limitText->toLongLong(&ok);
        if (!ok || limit < 1)
            return reply::status(
                400, QStringLiteral("limitBytes: Invalid value: %1: must be greater than 0")
                         .arg(*limitText));
        if (log.size() > limit)
            log.truncate(limit);
    }
    return HttpResponse{200, "text/plain", log};
}
