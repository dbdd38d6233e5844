/*
 * Checks form input and gives back a message or an empty text. The namespace and email rules are
 * patterns built once, on first use; the other fields only have to be non-blank and share
 * required(). Blank means empty after trimming in each check, but a namespace is then matched
 * trimmed and an email as typed.
 */
#include "widgets/dialogs/validators.h"

#include <QRegularExpression>

namespace {

// anchoredPattern gives \A…\z: a trailing line feed must not slip past "$". The classes are
// spelled out so that \w means ASCII letters, digits and underscore only.
const QRegularExpression &namespacePattern() {
    // Both ends must be a letter or digit: "a" and "a-1" pass, "a-" and "A" fail.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9]([-a-z0-9]*[a-z0-9])?")));
    return re;
}

const QRegularExpression &emailPattern() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9_.-]+@([A-Za-z0-9_-]+\\.)+[A-Za-z0-9_-]{2,4}")));
    return re;
}

QString required(const QString &text, const char *message) {
    return text.trimmed().isEmpty() ? QString::fromLatin1(message) : QString();
}

} // namespace

QString Validators::trimmed(const QString &text) {
    return text.trimmed();
}

bool Validators::isValidNamespaceName(const QString &trimmedText) {
    return namespacePattern().match(trimmedText).hasMatch();
}

bool Validators::isValidEmail(const QString &text) {
    return emailPattern().match(text).hasMatch();
}

QString Validators::namespaceName(const QString &text) {
    const QString name = text.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Namespace name is required");
    // Surrounding blanks pass here, so a caller that uses the value has to take trimmed() of it.
    if (!isValidNamespaceName(name))
        return QStringLiteral("Invalid namespace name");
    return {};
}

QString Validators::secretName(const QString &text) {
    return required(text, "Secret name is required");
}

QString Validators::registryServer(const QString &text) {
    return required(text, "Registry server is required");
}

QString Validators::username(const QString &text) {
    return required(text, "Username is required");
}

QString Validators::password(const QString &text) {
    return required(text, "Password is required");
}

QString Validators::email(const QString &text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("Email is required");
    if (!isValidEmail(text))
        return QStringLiteral("Invalid email format");
    return {};
}

QString Validators::command(const QString &text) {
    return required(text, "Command is required");
}
