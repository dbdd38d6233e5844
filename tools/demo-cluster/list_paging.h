#pragma once

#include "api_reply.h"
#include "api_server.h"
#include "change_log.h"
#include "json_writer.h"
#include "resource_traits.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <variant>

// Where a paged list goes on: the version the list shows and the key of its last object. Sent
// to clients as opaque URL-safe base64 of {"v":"meta.k8s.io/v1","rv":…,"start":"ns/name"}, the
// API server's own shape.
struct ContinueToken {
    // -1: at the latest version, for a token handed out with a 410 once the list's own version
    // was gone (the rest of the list is then not consistent with its start).
    qint64 resourceVersion = 0;
    ObjectKey start;
};

[[nodiscard]] QByteArray encodeContinueToken(const ContinueToken &token);
// nullopt with `error` set when the text is not a token this server made.
[[nodiscard]] std::optional<ContinueToken> decodeContinueToken(const QString &text, QString *error);

// A resourceVersion as a query gives it: nullopt when it is not a version number.
[[nodiscard]] std::optional<qint64> parseResourceVersion(const QString &text);
// The 400 for a resourceVersion that is not one.
[[nodiscard]] HttpResponse invalidResourceVersion(const QString &text);

// What a list request asks: how many, from where, at which version.
struct ListOptions {
    qint64 limit = 0; // 0: all
    std::optional<ContinueToken> continueFrom;
    std::optional<qint64> exactVersion; // resourceVersionMatch=Exact
    std::optional<qint64> notOlderThan; // any other resourceVersion but 0
};

// The options of `query`, or the 400 Status that refuses them.
[[nodiscard]] std::variant<ListOptions, HttpResponse> listOptions(const ApiServer::Query &query);

// 410 Expired, as the API server words it for a version older than its history.
[[nodiscard]] HttpResponse tooOldResourceVersion(qint64 asked, qint64 oldest);
// 410 Expired for a continued list whose version is gone, with a token that goes on at the latest
// version, as the API server answers once it compacted that version away.
[[nodiscard]] HttpResponse continueExpired(const QByteArray &inconsistentToken);
// 504 Timeout for a version the server has not reached.
[[nodiscard]] HttpResponse tooLargeResourceVersion(qint64 asked, qint64 current);

// The objects in scope as they were at `resourceVersion` (the log must cover it), in key order:
// the current ones (`current`, in key order), with every object changed since as it was then.
template <typename Record>
QList<std::shared_ptr<const Record>> recordsAt(const QList<std::shared_ptr<const Record>> &current,
                                               const ChangeLog<Record> &log, qint64 resourceVersion,
                                               const std::optional<QString> &ns) {
    using Traits = ResourceTraits<Record>;
    // For each object changed since: its state at the version (the first change's `previous`;
    // none for an object added since).
    std::map<ObjectKey, std::shared_ptr<const Record>> then;
    for (const Change<Record> &change : log.after(resourceVersion)) {
        const Record &any = *change.object;
        if (Traits::inScope(any, ns))
            then.try_emplace(Traits::key(any), change.previous);
    }
    if (then.empty())
        return current;
    QList<std::shared_ptr<const Record>> out;
    out.reserve(current.size() + qsizetype(then.size()));
    auto old = then.cbegin();
    const auto takeOlder = [&](const ObjectKey *before) {
        for (; old != then.cend() && (!before || old->first < *before); ++old) {
            if (old->second)
                out.append(old->second);
        }
    };
    for (const std::shared_ptr<const Record> &record : current) {
        const ObjectKey key = Traits::key(*record);
        takeOlder(&key);
        if (old != then.cend() && old->first == key) {
            if (old->second)
                out.append(old->second);
            ++old;
            continue;
        }
        out.append(record);
    }
    takeOlder(nullptr);
    return out;
}

// One page of a list, and what its metadata says.
template <typename Record> struct Page {
    QList<std::shared_ptr<const Record>> records; // what the page shows, kept alive
    QList<const Record *> items;
    ListMeta meta;
};

// The page `options` ask for of the objects in scope that pass `filter`, or the Status that
// refuses it: 410 when the version is older than the kept history (with a token that goes on at
// the latest version, for a continued list), 504 when the server has not reached it.
template <typename Record>
std::variant<Page<Record>, HttpResponse>
listPage(const ClusterState &state, const std::optional<QString> &ns, const ListOptions &options,
         const RecordFilter<Record> &filter) {
    using Traits = ResourceTraits<Record>;
    const ChangeLog<Record> &log = Traits::changes(state);
    const qint64 current = state.resourceVersion();
    qint64 version = current;
    std::optional<ObjectKey> after;
    if (options.continueFrom) {
        after = options.continueFrom->start;
        if (options.continueFrom->resourceVersion >= 0) {
            version = options.continueFrom->resourceVersion;
            if (version > current)
                return reply::status(400, QStringLiteral("continue key is not valid: its "
                                                         "resource version is in the future"));
            if (version < log.servableFrom()) {
                return continueExpired(encodeContinueToken({-1, *after}));
            }
        }
    } else if (options.exactVersion) {
        version = *options.exactVersion;
        if (version > current)
            return tooLargeResourceVersion(version, current);
        if (version < log.servableFrom())
            return tooOldResourceVersion(version, log.servableFrom());
    } else if (options.notOlderThan && *options.notOlderThan > current) {
        return tooLargeResourceVersion(*options.notOlderThan, current);
    }

    const QList<std::shared_ptr<const Record>> all =
        version == current ? Traits::records(state, ns)
                           : recordsAt(Traits::records(state, ns), log, version, ns);
    auto first = all.cbegin();
    if (after) {
        first = std::upper_bound(all.cbegin(), all.cend(), *after,
                                 [](const ObjectKey &key, const std::shared_ptr<const Record> &r) {
                                     return key < Traits::key(*r);
                                 });
    }
    Page<Record> page;
    page.meta.resourceVersion = version;
    auto it = first;
    for (; it != all.cend(); ++it) {
        if (options.limit > 0 && page.records.size() == options.limit)
            break;
        if (filter.matches(**it))
            page.records.append(*it);
    }
    page.items.reserve(page.records.size());
    for (const std::shared_ptr<const Record> &record : std::as_const(page.records))
        page.items.append(record.get());
    if (it != all.cend()) {
        // More objects follow. Behind a selector they may not match, so their count is left
        // out, and the last page may come back empty, as from the API server.
        page.meta.continueToken =
            encodeContinueToken({version, Traits::key(*page.records.constLast())});
        if (filter.isEmpty())
            page.meta.remainingItemCount = qint64(all.cend() - it);
    }
    return page;
}
