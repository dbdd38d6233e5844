#pragma once

#include "http_server.h"
#include "json_writer.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The replies every handler builds: JSON bodies, "<Kind>List"s of pre-rendered records, and
// Kubernetes Status objects for failures.
namespace reply {

[[nodiscard]] HttpResponse json(QByteArray body, int code = 200);

// A Kubernetes Status object for a failure: reason derived from the code unless given.
[[nodiscard]] HttpResponse status(int code, const QString &message, const QString &reason = {},
                                  const QString &name = {}, const QString &kind = {},
                                  const QString &causeField = {}, const QString &causeMessage = {});

// 404 for a named object that does not exist; `resource` is the plural ("pods").
[[nodiscard]] HttpResponse notFound(const QString &resource, const QString &name);
// 404 for a path the server does not serve at all.
[[nodiscard]] HttpResponse noSuchPath();
[[nodiscard]] HttpResponse methodNotAllowed();

// A "<kind>List" of records whose JSON was rendered once when they were stored. The records'
// JSON goes out as it is stored (shared, not copied), so a big listing costs the server little.
template <typename Record>
HttpResponse list(const char *kind, const QList<const Record *> &records, const ListMeta &meta,
                  const char *apiVersion = "v1") {
    static const QByteArray comma(",");
    QByteArray head =
        QByteArray("{\"kind\":\"") + kind + "\",\"apiVersion\":\"" + apiVersion + "\",";
    appendListMeta(head, meta);
    head.append(",\"items\":[");
    HttpResponse response = json(head);
    response.pieces.reserve(records.size() * 2 + 1);
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i)
            response.pieces.append(comma);
        response.pieces.append(records[i]->json);
    }
    response.pieces.append(QByteArray("]}"));
    return response;
}

template <typename Record>
HttpResponse list(const char *kind, const QList<const Record *> &records, qint64 resourceVersion) {
    return list(kind, records, ListMeta{resourceVersion, {}, {}});
}

} // namespace reply
