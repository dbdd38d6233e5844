#pragma once

#include "models/kubernetes_resource.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>

// The records of one listing, or why its parse failed (the failure's text).
template <typename T> struct ListingParse {
    QList<T> items;
    std::optional<QString> failure;
};

// The listing parses of KubectlService run on a worker thread, so that a listing of tens of
// thousands of pods never stalls the GUI thread; the records come back as finished values.
// The bytes keep their spare capacity (the parser's padding), so they are parsed in place.
QFuture<ListingParse<Pod>> parsePodsInBackground(QByteArray json, QDateTime now);
QFuture<ListingParse<Namespace>> parseNamespacesInBackground(QByteArray json);

// Appends what `device` has available to `into`, keeping room for the JSON parser's padding
// after it, so that the buffer a listing is read into is parsed without a copy.
void appendAvailableOutput(QIODevice &device, QByteArray &into);

// A listing read one item at a time: the DOM of one item at a time instead of the whole
// document's (which takes about three times the document). Gives nothing for a document it
// cannot read that way, such as any malformed one: the whole reading then gives the outcome.
// KubectlService::parsePods and parseNamespaces take this way for big documents; for any
// document both ways give the same records.
std::optional<QList<Pod>> parsePodsItemByItem(const QByteArray &json, const QDateTime &now);
std::optional<QList<Namespace>> parseNamespacesItemByItem(const QByteArray &json);
