// Pods: list, get, delete, and their logs.
#include "api_reply.h"
#include "api_server.h"
#include "collection_api.h"
#include "log_follower.h"
#include "log_generator.h"
#include "selectors.h"
#include "streamed_log.h"
#include "table_output.h"

#include <array>

// Answers the requests about pods. Lists and watches are left to the shared collection templates;
// the other handlers first look the pod up in m_state and reply 404 if it is not there. podLog()
// then settles on one container, checks the parameters and takes one of two routes. Either a
// StreamedLogSender carries the whole reply, or the log is rendered in memory, cut down to what
// was asked, and given a LogFollower if more lines may come.
HttpResponse ApiServer::listPods(const std::optional<QString> &ns, const Query &query) const {
    return collection::list<PodRecord>(m_state, ns, query, m_clock());
}

// Passes the clock itself where listPods() passes one reading of it, since a watch goes on after
// this call has returned.
HttpResponse ApiServer::watchPods(const std::optional<QString> &ns, const Query &query) {
    return collection::watch<PodRecord>(m_state, ns, query, m_clock, m_openPodWatches);
}

// A table is made by listPods() with the query narrowed to this name, so a single pod gets the
// same columns as a list. Otherwise the stored JSON is sent as it is.
HttpResponse ApiServer::getPod(const QString &ns, const QString &name, const Query &query) const {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    if (!query.table)
        return reply::json(pod->json);
    return listPods(ns, query.forName(name));
}

// The lookup comes first because the result of removePod() is dereferenced unchecked. A dry run
// sends the pod's JSON and leaves the state alone. After the removal `pod` must not be used; the
// reply is built from the record removePod() returns.
HttpResponse ApiServer::deletePod(const QString &ns, const QString &name, const Query &query) {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    if (query.dryRun)
        return reply::json(pod->json);
    // Removed at once (no grace period), so kubectl's wait for the deletion ends immediately.
    return reply::json(m_state.removePod(ns, name)->json);
}

// The checks run from the pod to the container, its state and then the parameters, all before any
// log is made. Only a missing pod gives 404; the other refusals are 400.
HttpResponse ApiServer::podLog(const QString &ns, const QString &name, const Query &query) {
    const PodRecord *pod = m_state.findPod(ns, name);
    if (!pod)
        return reply::notFound(QStringLiteral("pods"), name);
    // A missing parameter and an empty one are treated alike: no container was named.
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
        // Init containers do not count here: a pod with one container and two init containers
        // still gets its one container.
        container = pod->containers.first().name;
    }
    const ContainerRecord *found = nullptr;
    bool isInit = false;
    for (const QList<ContainerRecord> *list : {&pod->containers, &pod->initContainers}) {
        for (const ContainerRecord &c : *list) {
            if (c.name == container) {
                found = &c;
                // Comparing addresses tells which list the match came from. An init container's
                // log is never streamed, growing or followed below.
                isInit = list == &pod->initContainers;
            }
        }
    }
    if (!found)
        return reply::status(
            400, QStringLiteral("container %1 is not valid for pod %2").arg(container, name));
    // Waiting reasons of containers that have not run yet. Others, such as CrashLoopBackOff, pass,
    // since that container has run and has a log.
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
    // Only the exact text "true" counts; a missing parameter, "1" or "True" is false.
    auto flag = [&query](const char *key) {
        return query.value(key).value_or(QString()) == QLatin1String("true");
    };
    const bool previous = flag("previous");
    // Without a restart there is no earlier instance whose log could be shown.
    if (previous && found->restartCount == 0) {
        return reply::status(
            400, QStringLiteral("previous terminated container \"%1\" in pod \"%2\" not found")
                     .arg(container, name));
    }
    LogSelection selection;
    selection.timestamps = flag("timestamps");
    if (const auto tailText = query.value("tailLines")) {
        bool ok = false;
        selection.tailLines = tailText->toLongLong(&ok);
        // Negative numbers must be refused here because LogSelection reads them as "all lines". 0
        // is valid and selects none.
        if (!ok || selection.tailLines < 0)
            return reply::status(
                400,
                QStringLiteral("tailLines: Invalid value: %1: must be greater than or equal to 0")
                    .arg(*tailText));
    }
    // Read once and used for sinceSeconds, the rendering and the follower's first line, so that
    // all three agree on what has been written.
    const QDateTime now = m_clock();
    // If both are given, sinceSeconds wins and sinceTime is not even parsed.
    if (const auto sinceText = query.value("sinceSeconds")) {
        bool ok = false;
        const qint64 seconds = sinceText->toLongLong(&ok);
        if (!ok || seconds < 1)
            return reply::status(
                400, QStringLiteral("sinceSeconds: Invalid value: %1: must be greater than 0")
                         .arg(*sinceText));
        selection.sinceNanos = nanosSecondsBefore(now, seconds);
    } else if (const auto sinceTime = query.value("sinceTime")) {
        const QDateTime since = QDateTime::fromString(*sinceTime, Qt::ISODateWithMs);
        if (!since.isValid())
            return reply::status(
                400, QStringLiteral("sinceTime: Invalid value: \"%1\": not an RFC 3339 time")
                         .arg(*sinceTime));
        selection.sinceNanos = nanosFromMSecs(since.toMSecsSinceEpoch());
    }
    std::optional<qint64> limit;
    if (const auto limitText = query.value("limitBytes")) {
        bool ok = false;
        limit = limitText->toLongLong(&ok);
        if (!ok || *limit < 1)
            return reply::status(
                400, QStringLiteral("limitBytes: Invalid value: %1: must be greater than 0")
                         .arg(*limitText));
    }

    // This route returns before renderLog() is reached, so such a log is never built in memory as
    // a whole.
    if (pod->streamedLogLines > 0 && !previous && !isInit) {
        StreamedLogSender::Options options;
        options.to = pod->streamedLogLines;
        if (selection.sinceNanos)
            options.from = streamedlog::firstLineFrom(*pod, m_state.start(), *selection.sinceNanos);
        // Keeps the order of LogSelection, time first and then tail. With 1000 lines and
        // tailLines=10 the tail starts at 990; if the time already moved the start to 995, that
        // stays and 5 lines are sent. A tail longer than the log gives a negative start, which
        // max() discards.
        if (selection.tailLines >= 0)
            options.from = std::max(options.from, options.to - selection.tailLines);
        options.timestamps = selection.timestamps;
        options.follow = flag("follow");
        options.bytesLeft = limit;
        HttpResponse response{200, "text/plain", {}};
        response.stream = new StreamedLogSender(*pod, m_state.start(), options);
        return response;
    }

    // A fixed log is the same at every request (made as of the server's start); a growing one
    // holds what was written until now.
    const bool growing = pod->lineIntervalMs > 0 && !previous && !isInit;
    const QDateTime logTime = growing ? now : m_state.start();
    QByteArray log = selectLines(renderLog(*pod, *found, logTime, previous), selection);
    // Counts the bytes as sent, time prefixes included, and may cut in the middle of a line.
    if (limit && log.size() > *limit)
        log.truncate(*limit);
    HttpResponse response{200, "text/plain", log};

    // Only a running container's log goes on; an ended one's follow ends with what it has.
    const bool running = pod->phase == QLatin1String("Running") && !isInit &&
                         found->waitingReason.isEmpty() && !found->terminated;
    // A limit that is already used up leaves nothing to follow, so the reply ends here.
    if (flag("follow") && !previous && running && (!limit || log.size() < *limit)) {
        LogFollower::Options options;
        // Given by name because `found` points into the pod's record, which may be deleted while
        // the follower is still running.
        options.containerName = found->name;
        // Counted at the same `now` as the log above, so the follower starts with the first line
        // not yet rendered: none is repeated or skipped.
        options.nextLine = growing ? growingLineCount(*pod, *found, now) : 0;
        options.timestamps = selection.timestamps;
        // With limitBytes=100 and 60 bytes in the log so far, the follower may send 40 more.
        if (limit)
            options.bytesLeft = *limit - log.size();
        response.stream = new LogFollower(m_state, *pod, options, m_clock, m_openFollowers);
    }
    return response;
}
