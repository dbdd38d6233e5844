/*
 * Turns the paging and version parameters of a list request into ListOptions, or into the error
 * reply that refuses them. A token travels in a circle: listPage() encodes the version and the
 * last key of a page, the client sends the text back as "continue", and listOptions() decodes it
 * for the next listPage() call. The server keeps nothing between pages, so whatever comes back is
 * checked as foreign input. The remaining functions build the replies for versions that are
 * malformed, too old or not reached yet.
 */
#include "list_paging.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by encoding and decoding, which must agree. This alphabet has no "+", "/" or "=", so a
// token needs no escaping in a query or inside a JSON string.
constexpr auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// Counted in characters of the encoded text, before any decoding work is done.
constexpr qsizetype maxTokenBytes = 4096;

} // namespace

// A key without a namespace is written as the bare name: {"default", "web"} becomes "default/web",
// {"", "node-1"} becomes "node-1".
QByteArray encodeContinueToken(const ContinueToken &token) {
    QJsonObject object{
        {QStringLiteral("v"), QStringLiteral("meta.k8s.io/v1")},
        {QStringLiteral("rv"), token.resourceVersion},
        {QStringLiteral("start"), token.start.first.isEmpty()
                                      ? token.start.second
                                      : token.start.first + QLatin1Char('/') + token.start.second}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(base64);
}

std::optional<ContinueToken> decodeContinueToken(const QString &text, QString *error) {
    const auto fail = [error](const QString &why) -> std::optional<ContinueToken> {
        *error = QStringLiteral("continue key is not valid: %1").arg(why);
        return std::nullopt;
    };
    if (text.size() > maxTokenBytes)
        return fail(QStringLiteral("too long"));
    // Without the abort flag, characters outside the alphabet would be skipped and a damaged token
    // could still decode. toLatin1() turns characters it cannot represent into "?", which is
    // refused here too.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), base64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail(QStringLiteral("illegal base64 data"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &parseError);
    const QJsonObject object = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    // Checked before the other fields, since they only have a known meaning under this version
    // tag.
    if (object.value(QLatin1String("v")).toString() != QLatin1String("meta.k8s.io/v1"))
        return fail(QStringLiteral("server does not recognize this encoded key"));
    const QJsonValue version = object.value(QLatin1String("rv"));
    const QJsonValue start = object.value(QLatin1String("start"));
    // Versions are whole numbers well inside a double's exact range; -1 is the inconsistent kind.
    const double rv = version.toDouble(-2);
    // A missing or non-numeric "rv" reads as -2 and is refused. A fraction fails the round trip:
    // 1.5 becomes 1, which differs. The upper bound stays just below 2^53 (about 9.007e15), where
    // doubles stop holding every whole number.
    if (!version.isDouble() || rv != double(qint64(rv)) || rv < -1 || rv > 9e15 ||
        !start.isString())
        return fail(QStringLiteral("no resource version or start key"));
    ContinueToken token;
    token.resourceVersion = qint64(rv);
    const QString key = start.toString();
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    // Splits at the first slash, undoing encodeContinueToken(): "default/web" has it at 7 and
    // gives "default" and "web"; "node-1" has none and gives an empty namespace.
    token.start =
        slash < 0 ? ObjectKey{QString(), key} : ObjectKey{key.left(slash), key.mid(slash + 1)};
    return token;
}

std::optional<qint64> parseResourceVersion(const QString &text) {
    bool ok = false;
    const qint64 version = text.toLongLong(&ok);
    // toLongLong() reports empty, non-numeric and overflowing text through `ok`, but accepts
    // signs: "-5" parses and fails the range check, "+5" needs its own test.
    if (!ok || version < 0 || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return version;
}

HttpResponse invalidResourceVersion(const QString &text) {
    return reply::status(
        400, QStringLiteral("resourceVersion: Invalid value: \"%1\": must be a number").arg(text));
}

// Checks limit, then continue, then the version and its match rule; the first one that fails
// decides the reply.
std::variant<ListOptions, HttpResponse> listOptions(const ApiServer::Query &query) {
    ListOptions options;
    // An empty value counts as absent and leaves the limit at 0, which means all objects.
    if (const auto limit = query.value("limit"); limit && !limit->isEmpty()) {
        bool ok = false;
        options.limit = limit->toLongLong(&ok);
        if (!ok || options.limit < 0)
            return reply::status(400, QStringLiteral("limit: Invalid value: \"%1\": must be a "
                                                     "non-negative number")
                                          .arg(*limit));
    }
    const QString version = query.value("resourceVersion").value_or(QString());
    const QString match = query.value("resourceVersionMatch").value_or(QString());
    if (const auto token = query.value("continue"); token && !token->isEmpty()) {
        // The token already fixes the version to list at, so a second one could contradict it. "0"
        // asks for no particular version and is let through.
        if (!version.isEmpty() && version != QLatin1String("0"))
            return reply::status(400, QStringLiteral("specifying resource version is not "
                                                     "allowed when using continue"));
        if (!match.isEmpty())
            return reply::status(400, QStringLiteral("resourceVersionMatch is forbidden when "
                                                     "continue is provided"));
        QString error;
        options.continueFrom = decodeContinueToken(*token, &error);
        if (!options.continueFrom)
            return reply::status(400, error);
        // Returns before the version rules, so exactVersion and notOlderThan stay unset beside a
        // token.
        return options;
    }
    std::optional<qint64> parsed;
    if (!version.isEmpty()) {
        parsed = parseResourceVersion(version);
        if (!parsed)
            return invalidResourceVersion(version);
    }
    if (match == QLatin1String("Exact")) {
        // Exact needs one definite version to rebuild the list at, and neither 0 nor a missing
        // version names one.
        if (!parsed || *parsed == 0)
            return reply::status(400, QStringLiteral("resourceVersionMatch: Forbidden: "
                                                     "resourceVersionMatch \"exact\" is forbidden "
                                                     "for resourceVersion \"0\" or unset"));
        options.exactVersion = parsed;
    } else if (match.isEmpty() || match == QLatin1String("NotOlderThan")) {
        // 0 or no version sets no lower bound, and listPage() then answers at the current version.
        if (parsed && *parsed > 0)
            options.notOlderThan = parsed;
    } else {
        return reply::status(400, QStringLiteral("resourceVersionMatch: Unsupported value: "
                                                 "\"%1\": supported values: \"Exact\", "
                                                 "\"NotOlderThan\"")
                                      .arg(match));
    }
    return options;
}

HttpResponse tooOldResourceVersion(qint64 asked, qint64 oldest) {
    return reply::status(410,
                         QStringLiteral("too old resource version: %1 (%2)").arg(asked).arg(oldest),
                         QStringLiteral("Expired"));
}

// The token is spliced into the finished body, which works only while reply::status() renders
// empty metadata as exactly "metadata":{}; with other spacing or content, replace() would change
// nothing and the client would get no token. listPage() passes one with version -1 and the old
// start key, so the list goes on after the same object.
HttpResponse continueExpired(const QByteArray &inconsistentToken) {
    HttpResponse expired = reply::status(
        410,
        QStringLiteral("The provided continue parameter is too old to display a consistent list "
                       "result. You can start a new list without the continue parameter, or use "
                       "the continue token in this response to retrieve the remainder of the "
                       "results. Continuing with the provided token results in an inconsistent "
                       "list - objects that were created, modified, or deleted between the time "
                       "the first chunk was returned and now may show up in the list."),
        QStringLiteral("Expired"));
    // The Status carries the token in its list metadata.
    expired.body.replace("\"metadata\":{}",
                         "\"metadata\":{\"continue\":\"" + inconsistentToken + "\"}");
    return expired;
}

// Sent at once, without waiting for the version to arrive: listPage() compares it with the current
// one and returns this. Asking for 120 at version 100 gives "Too large resource version: 120,
// current: 100".
HttpResponse tooLargeResourceVersion(qint64 asked, qint64 current) {
    return reply::status(504,
                         QStringLiteral("Timeout: Too large resource version: %1, current: %2")
                             .arg(asked)
                             .arg(current),
                         QStringLiteral("Timeout"));
}
