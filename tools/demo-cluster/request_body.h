#pragma once

#include "http_server.h"

#include <QString>
#include <QStringList>

#include <variant>

// What a create request carries, read from either encoding kubectl uses (JSON, or the
// Kubernetes protobuf envelope of 1.32+). Only the fields the demo cluster stores are read;
// a secret's values are never looked at.
struct DecodedObject {
    QString apiVersion;
    QString kind;
    QString name;
    QString generateName;
    QString namespaceName;
    QString type;
    QStringList dataKeys;
};

// The object in the request body, or the Status reply that refuses it (unknown media type,
// malformed body, another kind or API version than `expectedKind` in v1).
[[nodiscard]] std::variant<DecodedObject, HttpResponse> decodeBody(const HttpRequest &request,
                                                                   const QString &expectedKind);

// The checks on a new object's name, as the API server words their failures (422).
namespace name_rules {
[[nodiscard]] bool isDnsLabel(const QString &name);
[[nodiscard]] bool isDnsSubdomain(const QString &name);
[[nodiscard]] HttpResponse missingName(const QString &kind);
// `example` follows the rule in the message only.
[[nodiscard]] HttpResponse invalidName(const QString &kind, const QString &name,
                                       const QString &rule, const QString &example = {});
} // namespace name_rules
