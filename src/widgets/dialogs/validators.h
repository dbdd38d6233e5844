#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The checks of the form dialogs. Each returns the message to show under its field, or an empty
// text when the value is valid. Kept in C++ so that the rules are exact (ASCII-only classes,
// whole-text matches) and can be tested without a window.
class Validators : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Validators(QObject *parent = nullptr) : QObject(parent) {}

    // White space removed at both ends; the same notion of "blank" the checks use.
    Q_INVOKABLE static QString trimmed(const QString &text);

    // "Namespace name is required" | "Invalid namespace name" | ""
    Q_INVOKABLE static QString namespaceName(const QString &text);

    // The secret dialog's fields.
    Q_INVOKABLE static QString secretName(const QString &text);
    Q_INVOKABLE static QString registryServer(const QString &text);
    Q_INVOKABLE static QString username(const QString &text);
    Q_INVOKABLE static QString password(const QString &text);
    // Required, then the format rule on the text as typed (surrounding blanks are an error).
    Q_INVOKABLE static QString email(const QString &text);

    // "Command is required" | ""
    Q_INVOKABLE static QString command(const QString &text);

    // The bare rules, for callers that already know the text is not blank.
    [[nodiscard]] static bool isValidNamespaceName(const QString &trimmedText);
    [[nodiscard]] static bool isValidEmail(const QString &text);
};
