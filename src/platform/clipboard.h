#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The system clipboard, plain text only. QML: `Clipboard.setText(text)`. Tests read it back
// with text() (the offscreen platform keeps an in-process clipboard).
class Clipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static void setText(const QString &text);
    [[nodiscard]] Q_INVOKABLE static QString text();
};
