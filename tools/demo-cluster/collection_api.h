#pragma once

#include "api_reply.h"
#include "api_server.h"
#include "list_paging.h"
#include "resource_traits.h"
#include "watch_stream.h"

#include <QRandomGenerator>

#include <variant>

// Lists and watches of the kinds that have them (pods and namespaces), as the API server serves
// them: lists in pages at one version, watches from a version with the changes since.
namespace collection {

template <typename Record> using Traits = ResourceTraits<Record>;

template <typename Record> RecordFilter<Record> filterOf(const ApiServer::Query &query) {
    return RecordFilter<Record>(
        query.value("fieldSelector").value_or(QString()), Traits<Record>::fields,
        query.value("labelSelector").value_or(QString()), Traits<Record>::labelsOf);
}

// A query flag as the API server reads booleans.
inline bool isTrue(const std::optional<QString> &value) {
    static const QStringList yes{QStringLiteral("1"),    QStringLiteral("t"),
                                 QStringLiteral("T"),    QStringLiteral("true"),
                                 QStringLiteral("TRUE"), QStringLiteral("True")};
    return value && yes.contains(*value);
}

// A page of a list (all of it without `limit`), as JSON or as a table.
template <typename Record>
HttpResponse list(const ClusterState &state, const std::optional<QString> &ns,
                  const ApiServer::Query &query, const QDateTime &now) {
    const RecordFilter<Record> filter = filterOf<Record>(query);
    if (!filter.error().isEmpty())
        return reply::status(400, filter.error());
    const auto options = listOptions(query);
    if (const auto *error = std::get_if<HttpResponse>(&options))
        return *error;
    const auto page = listPage<Record>(state, ns, std::get<ListOptions>(options), filter);
    if (const auto *error = std::get_if<HttpResponse>(&page))
        return *error;
    const Page<Record> &shown = std::get<Page<Record>>(page);
    if (query.table)
        return reply::json(Traits<Record>::table(shown.items, now, shown.meta));
    return reply::list(Traits<Record>::listKind, shown.items, shown.meta,
                       Traits<Record>::apiVersion);
}

// A watch: without a version (or "0"), the objects as they are now as ADDED events, then the
// changes; from a version, the changes after it, or one ERROR event when it is gone (410) or
// not reached yet (504).
template <typename Record>
HttpResponse watch(const ClusterState &state, const std::optional<QString> &ns,
                   const ApiServer::Query &query, std::function<QDateTime()> clock,
                   int &openWatches) {
    RecordFilter<Record> filter = filterOf<Record>(query);
    if (!filter.error().isEmpty())
        return reply::status(400, filter.error());
    const QString versionText = query.value("resourceVersion").value_or(QString());
    std::optional<qint64> version;
    if (!versionText.isEmpty()) {
        version = parseResourceVersion(versionText);
        if (!version)
            return invalidResourceVersion(versionText);
    }
    WatchStream::Options options;
    options.bookmarks = isTrue(query.value("allowWatchBookmarks"));
    const QString timeoutText = query.value("timeoutSeconds").value_or(QString());
    qint64 timeoutSeconds = 0;
    if (!timeoutText.isEmpty()) {
        bool ok = false;
        timeoutSeconds = timeoutText.toLongLong(&ok);
        if (!ok || timeoutSeconds < 0)
            return reply::status(400, QStringLiteral("timeoutSeconds: Invalid value: \"%1\": "
                                                     "must be a non-negative number")
                                          .arg(timeoutText));
    }
    // Without one, a watch lasts what the API server gives it: between 30 and 60 minutes.
    if (timeoutSeconds == 0)
        timeoutSeconds = 1800 + QRandomGenerator::global()->bounded(1800);
    options.timeoutMs = std::min<qint64>(timeoutSeconds, 24 * 3600) * 1000;

    const ChangeLog<Record> &log = Traits<Record>::changes(state);
    const qint64 current = state.resourceVersion();
    qint64 from = current;
    QList<std::shared_ptr<const Record>> initial;
    QByteArray error;
    const auto errorEvent = [](const HttpResponse &status) {
        return "{\"type\":\"ERROR\",\"object\":" + status.body + "}\n";
    };
    if (!version || *version == 0)
        initial = Traits<Record>::records(state, ns);
    else if (*version < log.servableFrom())
        error = errorEvent(tooOldResourceVersion(*version, log.servableFrom()));
    else if (*version > current)
        error = errorEvent(tooLargeResourceVersion(*version, current));
    else
        from = *version;

    typename WatchSource<Record>::Scope scope{ns, std::move(filter), query.table, std::move(clock)};
    auto source =
        std::make_unique<WatchSource<Record>>(state, std::move(scope), from, std::move(initial));
    HttpResponse response{200, "application/json", {}};
    response.stream =
        new WatchStream(state, std::move(source), options, std::move(error), openWatches);
    return response;
}

} // namespace collection
