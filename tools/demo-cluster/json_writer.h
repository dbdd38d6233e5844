#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Hand-written JSON output: the large listings are assembled from pre-rendered pieces, which a
// DOM-based writer could not do without re-serialising every object on every request.
namespace json {

inline void appendString(QByteArray &out, QStringView text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (u < 0x20) {
            switch (c) {
            case '\n':
                out.append("\\n");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.append("\\u00").append(hex[u >> 4]).append(hex[u & 15]);
            }
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

inline QByteArray quoted(QStringView text) {
    QByteArray out;
    appendString(out, text);
    return out;
}

// Kubernetes timestamps: RFC 3339, UTC, whole seconds.
inline QString timestamp(const QDateTime &time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

} // namespace json

// The metadata of a list or a table: the version it shows and where its next page starts.
struct ListMeta {
    qint64 resourceVersion = 0;
    QByteArray continueToken; // empty: the last page (tokens are URL-safe base64)
    std::optional<qint64> remainingItemCount;
};

inline void appendListMeta(QByteArray &out, const ListMeta &meta) {
    out.append("\"metadata\":{\"resourceVersion\":\"")
        .append(QByteArray::number(meta.resourceVersion))
        .append('"');
    if (!meta.continueToken.isEmpty())
        out.append(",\"continue\":\"").append(meta.continueToken).append('"');
    if (meta.remainingItemCount)
        out.append(",\"remainingItemCount\":").append(QByteArray::number(*meta.remainingItemCount));
    out.append('}');
}
