/*
 * Checks the text typed into the port fields of a forward, turns it into a number, and builds the
 * choice of ports a pod offers. The two checks and the conversion share one parser, so a text that
 * passes a check also converts; the exception is a blank local port, which passes and converts to
 * null. Nothing is kept between calls.
 */
#include "portforward/port_fields.h"

#include "models/kubernetes_resource.h"

#include <QRegularExpression>

#include <optional>

namespace {

// Digits only (no sign, no blanks inside), at most five of them, from 1 to 65535.
std::optional<int> portOf(const QString &text) {
    // The pattern must match the whole text, so "80a" and "+80" fail. Five digits at most keep
    // toInt() far from overflow, while 70000 still gets through to the range check.
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,5}")));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const int port = trimmed.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

const QString kNotAPort = QStringLiteral("Enter a port from 1 to 65535");

} // namespace

QString PortFields::remotePort(const QString &text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("Port is required");
    return portOf(text) ? QString() : kNotAPort;
}

QString PortFields::localPort(const QString &text) {
    if (text.trimmed().isEmpty())
        return {};
    return portOf(text) ? QString() : kNotAPort;
}

QVariant PortFields::value(const QString &text) {
    const auto port = portOf(text);
    // A null pointer value reaches QML as null, where an empty QVariant would be undefined.
    return port ? QVariant(*port) : QVariant::fromValue(nullptr);
}

QVariantList PortFields::choices(const QVariantList &ports) {
    struct Choice {
        int port;
        QString name;
        QStringList containers;
    };
    QList<Choice> found;
    for (const QVariant &value : ports) {
        if (!value.canConvert<ContainerPort>())
            continue;
        const auto port = value.value<ContainerPort>();
        // kubectl forwards TCP only.
        if (port.protocol != QLatin1String("TCP") || port.containerPort < 1 ||
            port.containerPort > 65535)
            continue;
        const auto same = std::find_if(found.begin(), found.end(), [&](const Choice &c) {
            return c.port == port.containerPort;
        });
        if (same == found.end()) {
            found.append({port.containerPort, port.name, {port.container}});
        } else {
            // Merges a repeated number: 8080 without a name in web, then 8080 named http in
            // sidecar, gives one entry, "8080 http · web, sidecar". The first name that is not
            // empty stays.
            if (same->name.isEmpty())
                same->name = port.name;
            if (!same->containers.contains(port.container))
                same->containers.append(port.container);
        }
    }
    QVariantList list;
    for (const Choice &choice : found) {
        QString label = QString::number(choice.port);
        if (!choice.name.isEmpty())
            label += QLatin1Char(' ') + choice.name;
        const QString containers = choice.containers.join(QStringLiteral(", "));
        if (!containers.isEmpty())
            label += QStringLiteral(" · ") + containers;
        list.append(
            QVariantMap{{QStringLiteral("port"), choice.port}, {QStringLiteral("label"), label}});
    }
    return list;
}
