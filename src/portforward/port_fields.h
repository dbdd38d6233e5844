#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

// The port fields of the forward dialog: their checks (each gives the message to show under
// its field, or empty text when the value is valid) and the pod's ports to choose from.
class PortFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PortFields(QObject *parent = nullptr) : QObject(parent) {}

    // "Port is required" | "Enter a port from 1 to 65535" | ""
    Q_INVOKABLE static QString remotePort(const QString &text);
    // Empty text is valid (any free port): "Enter a port from 1 to 65535" | ""
    Q_INVOKABLE static QString localPort(const QString &text);
    // The port a valid text names (surrounding blanks aside), else null.
    Q_INVOKABLE static QVariant value(const QString &text);
    // The TCP ports among a pod's declared ports (ContainerPort records), each number once in
    // the pod's order: {port, label}, the label "8080 http · web, sidecar" (number, the first
    // declaration's name, the containers that declare it).
    Q_INVOKABLE static QVariantList choices(const QVariantList &ports);
};
