#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The theme as QML sees it: `AppTheme.accent`, `AppTheme.getStatusColor(status)`, ...
// Colours are plain values (the palette never changes at run time).
class AppThemeSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor cyan READ cyan CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QColor background();
    [[nodiscard]] static QColor surface();
    [[nodiscard]] static QColor field();
    [[nodiscard]] static QColor text();
    [[nodiscard]] static QColor mutedText();
    [[nodiscard]] static QColor green();
    [[nodiscard]] static QColor red();
    [[nodiscard]] static QColor amber();
    [[nodiscard]] static QColor cyan();
    [[nodiscard]] static QColor accent();

    // "JetBrains Mono" when it is embedded or installed, else the system's fixed-pitch family.
    // The first call registers the embedded font files.
    [[nodiscard]] static QString fontFamily();

    [[nodiscard]] Q_INVOKABLE static QColor getStatusColor(const QString &status);
};
