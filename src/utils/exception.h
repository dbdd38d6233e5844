#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure with a message. Its text form is "Exception: " + message; a wrapping failure embeds
// the text form of the one it caught, so the prefixes pile up on the way out.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] QString toString() const { return QStringLiteral("Exception: ") + m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text form of the exception currently being handled (call inside a catch block).
// Our own failures give toString(); anything else from a library is given the same form.
[[nodiscard]] QString currentExceptionText();
