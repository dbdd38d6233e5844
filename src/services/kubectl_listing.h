#pragma once

#include "models/kubernetes_resource.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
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
