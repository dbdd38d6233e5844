#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "utils/theme.h"

// The theme as QML sees it: `AppTheme.accent`, `AppTheme.textSizeSmall`,
// `AppTheme.getStatusColor(status)`, ... Every property is made from utils/theme.h's tables;
// nothing is defined here. The values never change at run time.
class AppThemeSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON

#define QUILLMAR_THEME_COLOUR_PROPERTY(name, ...) Q_PROPERTY(QColor name MEMBER m_##name CONSTANT)
#define QUILLMAR_THEME_METRIC_PROPERTY(name, value) Q_PROPERTY(int name MEMBER m_##name CONSTANT)
    QUILLMAR_THEME_COLOURS(QUILLMAR_THEME_COLOUR_PROPERTY)
    QUILLMAR_THEME_TINTS(QUILLMAR_THEME_COLOUR_PROPERTY)
    QUILLMAR_THEME_METRICS(QUILLMAR_THEME_METRIC_PROPERTY)
#undef QUILLMAR_THEME_COLOUR_PROPERTY
#undef QUILLMAR_THEME_METRIC_PROPERTY

    // "JetBrains Mono" when it is embedded or installed, else the system's fixed-pitch family.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    // The first call registers the embedded font files.
    [[nodiscard]] static QString fontFamily();

    [[nodiscard]] Q_INVOKABLE static QColor getStatusColor(const QString &status);
    // `colour` at `alpha` (0..1): tints worked out from another colour, e.g. a status colour.
    [[nodiscard]] Q_INVOKABLE static QColor withAlpha(const QColor &colour, qreal alpha);

private:
    static QColor colour(const char *hex) { return QColor(QLatin1String(hex)); }
    static QColor tint(AppTheme::Tint tint) {
        QColor c = colour(tint.colour);
        c.setAlphaF(float(tint.alpha));
        return c;
    }

#define QUILLMAR_THEME_COLOUR_MEMBER(name, hex) QColor m_##name = colour(AppTheme::name);
#define QUILLMAR_THEME_TINT_MEMBER(name, ...) QColor m_##name = tint(AppTheme::name);
#define QUILLMAR_THEME_METRIC_MEMBER(name, value) int m_##name = AppTheme::name;
    QUILLMAR_THEME_COLOURS(QUILLMAR_THEME_COLOUR_MEMBER)
    QUILLMAR_THEME_TINTS(QUILLMAR_THEME_TINT_MEMBER)
    QUILLMAR_THEME_METRICS(QUILLMAR_THEME_METRIC_MEMBER)
#undef QUILLMAR_THEME_COLOUR_MEMBER
#undef QUILLMAR_THEME_TINT_MEMBER
#undef QUILLMAR_THEME_METRIC_MEMBER
};
