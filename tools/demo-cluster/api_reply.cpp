/*
 * Builds the JSON replies the request handlers send. Errors funnel through status(), which
 * composes a Kubernetes Status object and hands it to json() for the content type and code. The
 * fixed helpers below it only choose a code and a message, leaving the reason to be derived from
 * the code.
 */
#include "api_reply.h"

#include "json_writer.h"

using json::appendString;

namespace {

// Used when a caller gives no reason of its own. Codes not listed, 400 among them, fall to
// "BadRequest".
QString reasonFor(int code) {
    switch (code) {
    case 401:
        return QStringLiteral("Unauthorized");
    case 404:
        return QStringLiteral("NotFound");
    case 405:
        return QStringLiteral("MethodNotAllowed");
    case 408:
    case 504:
        return QStringLiteral("Timeout");
    case 409:
        return QStringLiteral("AlreadyExists");
    case 410:
        return QStringLiteral("Expired");
    case 413:
        return QStringLiteral("RequestEntityTooLarge");
    case 415:
        return QStringLiteral("UnsupportedMediaType");
    case 422:
        return QStringLiteral("Invalid");
    case 429:
        return QStringLiteral("TooManyRequests");
    case 500:
        return QStringLiteral("InternalError");
    case 503:
        return QStringLiteral("ServiceUnavailable");
    default:
        return QStringLiteral("BadRequest");
    }
}

} // namespace

namespace reply {

// Takes the body by value and moves it into the response, so a caller passing a temporary avoids a
// copy.
HttpResponse json(QByteArray body, int code) {
    return HttpResponse{code, "application/json", std::move(body)};
}

HttpResponse status(int code, const QString &message, const QString &reason, const QString &name,
                    const QString &kind, const QString &causeField, const QString &causeMessage) {
    QByteArray out;
    out.append("{\"kind\":\"Status\",\"apiVersion\":\"v1\",\"metadata\":{},\"status\":\"Failure\","
               "\"message\":");
    // Caller text goes through appendString, never raw, since messages contain quotes, as in
    // secrets "db" not found.
    appendString(out, message);
    out.append(",\"reason\":");
    appendString(out, reason.isEmpty() ? reasonFor(code) : reason);
    // Details appear when either name or kind is given. Causes nest inside them, so a causeField
    // without both is dropped.
    if (!name.isEmpty() || !kind.isEmpty()) {
        out.append(",\"details\":{\"name\":");
        appendString(out, name);
        out.append(",\"kind\":");
        appendString(out, kind);
        if (!causeField.isEmpty()) {
            // kubectl prints "The Kind "x" is invalid: <field>: <message>" from the causes.
            out.append(",\"causes\":[{\"reason\":\"FieldValueInvalid\",\"message\":");
            appendString(out, causeMessage);
            out.append(",\"field\":");
            appendString(out, causeField);
            out.append("}]");
        }
        out.append('}');
    }
    // The code is repeated in the body, so it matches the HTTP status set by json().
    out.append(",\"code\":").append(QByteArray::number(code)).append('}');
    return json(out, code);
}

// The two-argument arg() substitutes both places in one pass, so a name that itself contains "%1"
// is left as it is.
HttpResponse notFound(const QString &resource, const QString &name) {
    return status(404, QStringLiteral("%1 \"%2\" not found").arg(resource, name), {}, name,
                  resource);
}

HttpResponse noSuchPath() {
    return status(404, QStringLiteral("the server could not find the requested resource"));
}

HttpResponse methodNotAllowed() {
    return status(
        405, QStringLiteral("the server does not allow this method on the requested resource"));
}

} // namespace reply
