/*
 * Checks Kubernetes names and words the message for a refused one. The kind picks the rule: a
 * single label for namespaces and containers, a dotted subdomain for the rest. The problem text is
 * built only after that check fails, from the kind's noun, the escaped name and the rule in words.
 */
#include "models/resource_names.h"

namespace resource_names {

namespace {

constexpr qsizetype kMaxLabel = 63;
constexpr qsizetype kMaxSubdomain = 253;
constexpr qsizetype kMaxQuoted = 80;

bool isLowerAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// One part between dots: [a-z0-9]([-a-z0-9]*[a-z0-9])?, ASCII only.
bool isPart(QStringView part) {
    // The empty test must come first, as front() and back() need a character. "a" and "a-b" pass;
    // "-a" and "a-" fail here.
    if (part.isEmpty() || !isLowerAlnum(part.front()) || !isLowerAlnum(part.back()))
        return false;
    for (const QChar c : part) {
        if (!isLowerAlnum(c) && c != u'-')
            return false;
    }
    return true;
}

QString noun(Kind kind) {
    switch (kind) {
    case Kind::Pod:
        return QStringLiteral("pod name");
    case Kind::Namespace:
        return QStringLiteral("namespace");
    case Kind::Container:
        return QStringLiteral("container name");
    case Kind::Owner:
        return QStringLiteral("owner name");
    case Kind::Secret:
        return QStringLiteral("secret name");
    }
    return QStringLiteral("name");
}

bool isLabelKind(Kind kind) {
    return kind == Kind::Namespace || kind == Kind::Container;
}

} // namespace

bool isDnsLabel(QStringView name) {
    return name.size() <= kMaxLabel && isPart(name);
}

bool isDnsSubdomain(QStringView name) {
    if (name.isEmpty() || name.size() > kMaxSubdomain)
        return false;
    // tokenize keeps empty parts, so "a..b", ".a" and "a." each yield one that isPart refuses.
    // Only the whole name has a length limit here, not the single parts.
    for (const QStringView part : name.tokenize(u'.')) {
        if (!isPart(part))
            return false;
    }
    return true;
}

bool isValid(Kind kind, QStringView name) {
    return isLabelKind(kind) ? isDnsLabel(name) : isDnsSubdomain(name);
}

QString quoted(const QString &name) {
    QString out = QStringLiteral("\"");
    qsizetype shown = 0;
    for (const QChar c : name) {
        // Reached only when an 81st character exists, so a name of exactly 80 is quoted whole.
        // Source characters are counted, so escapes can make the result longer.
        if (shown == kMaxQuoted) {
            out += QStringLiteral("…");
            break;
        }
        ++shown;
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'"' || u == u'\\')
            out += QLatin1Char('\\') + c;
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.category() == QChar::Other_Format ||
                 u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u{%1}").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

std::optional<QString> problem(Kind kind, const QString &name) {
    if (isValid(kind, name))
        return std::nullopt;
    const QString rule =
        isLabelKind(kind)
            ? QStringLiteral("at most 63 lower-case letters, digits and '-', starting and ending "
                             "with a letter or digit")
            : QStringLiteral("at most 253 lower-case letters, digits, '-' and '.', starting and "
                             "ending with a letter or digit");
    // The three-argument arg fills all places in one pass, so a "%1" inside the name is left as it
    // is.
    return QStringLiteral("the %1 %2 is not a valid Kubernetes name (%3)")
        .arg(noun(kind), quoted(name), rule);
}

} // namespace resource_names
