/*
 * Turns the body of a create request into a DecodedObject, or into the Status reply that refuses
 * it. decodeBody() chooses the JSON or the protobuf decoder from the content type and the first
 * bytes, and both fill the same structure, so the kind and version checks after them are shared.
 * Names are passed on unchecked; the functions in name_rules test them and word the 422 replies,
 * and it is up to the caller to apply them.
 */
#include "request_body.h"

#include "api_reply.h"
#include "protobuf_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The length is given explicitly because the last of the four bytes is zero, which a plain string
// literal would treat as its end.
constexpr QByteArrayView protobufMagic("k8s\0", 4);

QString text(QByteArrayView bytes) {
    return QString::fromUtf8(bytes.data(), bytes.size());
}

// Expects a body that starts with the magic, as decodeBody() has made sure. What follows is an
// envelope: field 1 holds the API version and kind, field 2 the object itself as nested bytes.
// Each level is parsed on its own, and a malformed one refuses the whole body.
std::optional<DecodedObject> decodeProtobuf(QByteArrayView body) {
    const auto unknown = protobuf::parseMessage(body.sliced(protobufMagic.size()));
    if (!unknown)
        return std::nullopt;
    DecodedObject out;
    // An envelope without this field leaves apiVersion and kind empty, which decodeBody() accepts.
    if (const auto typeMeta = protobuf::lastBytes(*unknown, 1)) {
        const auto fields = protobuf::parseMessage(*typeMeta);
        if (!fields)
            return std::nullopt;
        out.apiVersion = text(protobuf::lastBytes(*fields, 1).value_or(QByteArrayView()));
        out.kind = text(protobuf::lastBytes(*fields, 2).value_or(QByteArrayView()));
    }
    // The object must be present, though it may be empty: zero bytes parse as a message without
    // fields and give an object without a name.
    const auto raw = protobuf::lastBytes(*unknown, 2);
    if (!raw)
        return std::nullopt;
    const auto object = protobuf::parseMessage(*raw);
    if (!object)
        return std::nullopt;
    // Within the metadata, field 1 is the name, 2 the generateName and 3 the namespace. An absent
    // one becomes an empty string, just as in decodeJson().
    if (const auto meta = protobuf::lastBytes(*object, 1)) {
        const auto fields = protobuf::parseMessage(*meta);
        if (!fields)
            return std::nullopt;
        out.name = text(protobuf::lastBytes(*fields, 1).value_or(QByteArrayView()));
        out.generateName = text(protobuf::lastBytes(*fields, 2).value_or(QByteArrayView()));
        out.namespaceName = text(protobuf::lastBytes(*fields, 3).value_or(QByteArrayView()));
    }
    // The field numbers below hold for a Secret only; in other kinds the same numbers mean other
    // things, so they must not be read without this check.
    if (out.kind == QLatin1String("Secret")) {
        out.type = text(protobuf::lastBytes(*object, 3).value_or(QByteArrayView()));
        // data (2) and stringData (4) are maps: repeated entries {1: key, 2: value}. Only the
        // keys are read; the values are never looked at.
        for (const protobuf::Field &field : *object) {
            if ((field.number != 2 && field.number != 4) ||
                field.type != protobuf::WireType::LengthDelimited)
                continue;
            const auto entry = protobuf::parseMessage(field.bytes);
            if (!entry)
                return std::nullopt;
            const QString key = text(protobuf::lastBytes(*entry, 1).value_or(QByteArrayView()));
            // A key present in both maps is listed once, at the place where it was first seen.
            if (!out.dataKeys.contains(key))
                out.dataKeys.append(key);
        }
    }
    return out;
}

// Sets error only when it returns nullopt.
std::optional<DecodedObject> decodeJson(const QByteArray &body, QString &error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A document such as [] is valid JSON but no object, so the parser has no error to offer and a
    // text of our own is used.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                             : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // Missing or wrongly typed values become empty objects and strings in Qt, so a body without
    // metadata is not refused here; it just yields an empty name.
    const QJsonObject meta = object.value(QLatin1String("metadata")).toObject();
    DecodedObject out;
    out.apiVersion = object.value(QLatin1String("apiVersion")).toString();
    out.kind = object.value(QLatin1String("kind")).toString();
    out.name = meta.value(QLatin1String("name")).toString();
    out.generateName = meta.value(QLatin1String("generateName")).toString();
    out.namespaceName = meta.value(QLatin1String("namespace")).toString();
    out.type = object.value(QLatin1String("type")).toString();
    // With keys a and b under data, and b and c under stringData, the result is a, b, c.
    for (const char *field : {"data", "stringData"}) {
        const QJsonObject data = object.value(QLatin1String(field)).toObject();
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (!out.dataKeys.contains(it.key()))
                out.dataKeys.append(it.key());
        }
    }
    return out;
}

} // namespace

std::variant<DecodedObject, HttpResponse> decodeBody(const HttpRequest &request,
                                                     const QString &expectedKind) {
    // Lower-cased so that the comparison ignores case. Only the beginning is compared, which lets
    // parameters such as a charset follow the type.
    const QByteArray contentType = request.header("content-type").toLower();
    const bool protobufType = contentType.startsWith("application/vnd.kubernetes.protobuf");
    std::optional<DecodedObject> decoded;
    // The magic decides even when the header names another type. The reverse is refused: a body
    // declared as protobuf must begin with the magic, which decodeProtobuf() relies on.
    if (protobufType || request.body.startsWith(protobufMagic)) {
        if (!request.body.startsWith(protobufMagic))
            return reply::status(
                400,
                QStringLiteral("the body is not a Kubernetes protobuf object (missing header)"));
        decoded = decodeProtobuf(request.body);
        if (!decoded)
            return reply::status(400,
                                 QStringLiteral("the body is not a well-formed protobuf object"));
    } else if (contentType.isEmpty() || contentType.startsWith("application/json") ||
               contentType.startsWith("*/*")) {
        // A request without a content type is also read as JSON.
        QString error;
        decoded = decodeJson(request.body, error);
        if (!decoded)
            return reply::status(
                400, QStringLiteral("couldn't get version/kind; json parse error: %1").arg(error));
    } else {
        return reply::status(415,
                             QStringLiteral("the body of the request was in an unknown format - "
                                            "accepted media types include: application/json, "
                                            "application/vnd.kubernetes.protobuf"));
    }
    // An object that leaves out its kind or version is taken to be the expected one; only a
    // contradiction is refused, such as a Pod sent where a Secret is expected.
    if (!decoded->kind.isEmpty() && decoded->kind != expectedKind)
        return reply::status(400,
                             QStringLiteral("the kind in the data (%1) does not match the expected "
                                            "kind (%2)")
                                 .arg(decoded->kind, expectedKind));
    if (!decoded->apiVersion.isEmpty() && decoded->apiVersion != QLatin1String("v1"))
        return reply::status(400,
                             QStringLiteral("the API version in the data (%1) does not match the "
                                            "expected API version (v1)")
                                 .arg(decoded->apiVersion));
    return *decoded;
}

namespace name_rules {

// Must start and end with a letter or digit: web-1 passes, while -web, Web and the empty string
// fail.
bool isDnsLabel(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[a-z0-9]([-a-z0-9]*[a-z0-9])?$"));
    return name.size() <= 63 && re.match(name).hasMatch();
}

// One or more labels joined by single dots, so a.b passes and a..b fails. Only the total length is
// checked, not the length of each label.
bool isDnsSubdomain(const QString &name) {
    static const QRegularExpression re(
        QStringLiteral("^[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*$"));
    return name.size() <= 253 && re.match(name).hasMatch();
}

HttpResponse missingName(const QString &kind) {
    return reply::status(
        422,
        QStringLiteral("%1 \"\" is invalid: metadata.name: Required value: name or generateName "
                       "is required")
            .arg(kind),
        {}, {}, kind);
}

// The cause is passed on its own as well as inside the message, so a client can read the field and
// the reason without taking the text apart. The texts are filled in with one arg() call, which
// leaves a %1 inside a user's name as it is.
HttpResponse invalidName(const QString &kind, const QString &name, const QString &rule,
                         const QString &example) {
    const QString cause = QStringLiteral("Invalid value: \"%1\": %2").arg(name, rule);
    return reply::status(
        422,
        QStringLiteral("%1 \"%2\" is invalid: metadata.name: %3%4").arg(kind, name, cause, example),
        {}, name, kind, QStringLiteral("metadata.name"), cause);
}

} // namespace name_rules
