#pragma once

#include "models/kubernetes_resource.h"
#include "models/pod_event.h"
#include "models/pod_metrics.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace simdjson::dom {
class object;
}

// What a parse on a worker gave, or why it failed (the failure's text).
template <typename Items> struct WorkerParse {
    Items items;
    std::optional<QString> failure;
};
// A pod's events the same way (KubectlService::parsePodEvents: the newest ones, bounded).
QFuture<WorkerParse<PodEvents>> parsePodEventsInBackground(QByteArray json, QDateTime now);
// Pod usage the same way (KubectlService::parsePodMetrics).
QFuture<WorkerParse<SharedPodUsage>> parsePodMetricsInBackground(QByteArray json);

// What a list says of itself (its "metadata"): where the next page starts (empty: this was the
// last), how many items the server counts after this page (when it says), and its version.
struct ListMeta {
    QString continueToken;
    std::optional<qint64> remainingItemCount;
    QString resourceVersion;

    friend bool operator==(const ListMeta &, const ListMeta &) = default;
};
// One page of a listing read straight from the API server.
template <typename T> struct ListPage {
    QList<T> items;
    ListMeta meta;
};
// One page read into its records (as KubectlService::parsePods and parseNamespaces read them, with
// their failures) and the list's own metadata, in the one reading of the bytes. The metadata is
// read leniently: a field of another type is left out, and it is empty where "metadata" is not
// an object.
[[nodiscard]] ListPage<Pod> parsePodPage(const QByteArray &json, const QDateTime &now);
[[nodiscard]] ListPage<Namespace> parseNamespacePage(const QByteArray &json);
// The listing parses of KubectlService run on a worker thread a page at a time, so that a
// listing of tens of thousands of pods never stalls the GUI thread; the records and the page's
// metadata come back as finished values. The bytes keep their spare capacity (the parser's
// padding), so they are parsed in place.
QFuture<WorkerParse<ListPage<Pod>>> parsePodPageInBackground(QByteArray json, QDateTime now);
QFuture<WorkerParse<ListPage<Namespace>>> parseNamespacePageInBackground(QByteArray json);

// Appends what `device` has available to `into`, keeping room for the JSON parser's padding
// after it, so that the buffer a listing is read into is parsed without a copy.
void appendAvailableOutput(QIODevice &device, QByteArray &into);

// A listing read one item at a time: the DOM of one item at a time instead of the whole
// document's (which takes about three times the document). Gives nothing for a document it
// cannot read that way, such as any malformed one: the whole reading then gives the outcome.
// KubectlService::parsePods and parseNamespaces take this way for big documents; for any
// document both ways give the same records.
// The list's metadata goes to `meta` when asked for and the document is read.
std::optional<QList<Pod>> parsePodsItemByItem(const QByteArray &json, const QDateTime &now,
                                              ListMeta *meta = nullptr);
std::optional<QList<Namespace>> parseNamespacesItemByItem(const QByteArray &json);

// The same reading for any listing: `each` gets every element of "items" in order, each an
// object parsed alone, so that the memory needed is that of one item. False, after perhaps some
// calls, for a document it cannot read that way (the caller then reads it whole).
bool forEachListingObject(const QByteArray &json,
                          const std::function<void(const simdjson::dom::object &)> &each);

// A listing read whole, leniently, where it could not be read an item at a time: bytes that are
// not valid UTF-8 are read with replacement characters, as the rest of kubectl's output is, and
// `each` gets every element of "items" that is an object. False for a document without "items".
// Throws Exception for one that is not JSON, not an object, or whose "items" is not a list.
bool forEachObjectOfWholeListing(const QByteArray &json,
                                 const std::function<void(const simdjson::dom::object &)> &each);

// One item of a listing read into its record exactly as a page's items are (index 0 in the
// failure texts). Throw Exception with the cause.
[[nodiscard]] Pod podFromObject(const simdjson::dom::object &item, const QDateTime &now);
[[nodiscard]] Namespace namespaceFromObject(const simdjson::dom::object &item);

// Milliseconds since the epoch of an ISO 8601 time as the cluster writes it; the common form
// "2026-01-02T03:04:05Z" is read without QDateTime. Nothing when it does not parse.
[[nodiscard]] std::optional<qint64> isoTimeMSecs(const QString &text);
