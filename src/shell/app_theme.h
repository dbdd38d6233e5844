#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "utils/theme.h"

// The theme as QML sees it: `AppTheme.accent`, `AppTheme.textSizeSmall`,
// `AppTheme.getStatusColor(status)`, ... Every value comes from utils/theme.h; nothing is
// defined here. The values never change at run time.
class AppThemeSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON

    // The palette and the colours beside it.
    Q_PROPERTY(QColor background MEMBER m_background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER m_surface CONSTANT)
    Q_PROPERTY(QColor field MEMBER m_field CONSTANT)
    Q_PROPERTY(QColor text MEMBER m_text CONSTANT)
    Q_PROPERTY(QColor mutedText MEMBER m_mutedText CONSTANT)
    Q_PROPERTY(QColor green MEMBER m_green CONSTANT)
    Q_PROPERTY(QColor red MEMBER m_red CONSTANT)
    Q_PROPERTY(QColor amber MEMBER m_amber CONSTANT)
    Q_PROPERTY(QColor cyan MEMBER m_cyan CONSTANT)
    Q_PROPERTY(QColor accent MEMBER m_accent CONSTANT)
    Q_PROPERTY(QColor outline MEMBER m_outline CONSTANT)
    Q_PROPERTY(QColor findMatch MEMBER m_findMatch CONSTANT)
    Q_PROPERTY(QColor findCurrent MEMBER m_findCurrent CONSTANT)
    Q_PROPERTY(QColor spinnerOnFill MEMBER m_spinnerOnFill CONSTANT)
    Q_PROPERTY(QColor shadow MEMBER m_shadow CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER m_scrim CONSTANT)
    // Tints.
    Q_PROPERTY(QColor accentTint MEMBER m_accentTint CONSTANT)
    Q_PROPERTY(QColor accentOutline MEMBER m_accentOutline CONSTANT)
    Q_PROPERTY(QColor greenTint MEMBER m_greenTint CONSTANT)
    Q_PROPERTY(QColor surfaceVeil MEMBER m_surfaceVeil CONSTANT)

    // "JetBrains Mono" when it is embedded or installed, else the system's fixed-pitch family.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(int textSizeBadge MEMBER m_textSizeBadge CONSTANT)
    Q_PROPERTY(int textSizeCaption MEMBER m_textSizeCaption CONSTANT)
    Q_PROPERTY(int textSizeHint MEMBER m_textSizeHint CONSTANT)
    Q_PROPERTY(int textSizeSmall MEMBER m_textSizeSmall CONSTANT)
    Q_PROPERTY(int textSizeList MEMBER m_textSizeList CONSTANT)
    Q_PROPERTY(int textSizeBody MEMBER m_textSizeBody CONSTANT)
    Q_PROPERTY(int textSizeLarge MEMBER m_textSizeLarge CONSTANT)
    Q_PROPERTY(int textSizeTitle MEMBER m_textSizeTitle CONSTANT)
    Q_PROPERTY(int textSizeHeadline MEMBER m_textSizeHeadline CONSTANT)
    Q_PROPERTY(int textSizeCode MEMBER m_textSizeCode CONSTANT)

    Q_PROPERTY(int radiusTiny MEMBER m_radiusTiny CONSTANT)
    Q_PROPERTY(int radiusSmall MEMBER m_radiusSmall CONSTANT)
    Q_PROPERTY(int radiusLarge MEMBER m_radiusLarge CONSTANT)
    Q_PROPERTY(int radiusCard MEMBER m_radiusCard CONSTANT)

    Q_PROPERTY(int spacingHair MEMBER m_spacingHair CONSTANT)
    Q_PROPERTY(int spacingTiny MEMBER m_spacingTiny CONSTANT)
    Q_PROPERTY(int spacingCompact MEMBER m_spacingCompact CONSTANT)
    Q_PROPERTY(int spacingSmall MEMBER m_spacingSmall CONSTANT)
    Q_PROPERTY(int spacingSnug MEMBER m_spacingSnug CONSTANT)
    Q_PROPERTY(int spacingMedium MEMBER m_spacingMedium CONSTANT)
    Q_PROPERTY(int spacingRoomy MEMBER m_spacingRoomy CONSTANT)
    Q_PROPERTY(int spacingLarge MEMBER m_spacingLarge CONSTANT)
    Q_PROPERTY(int spacingXLarge MEMBER m_spacingXLarge CONSTANT)
    Q_PROPERTY(int spacingXXLarge MEMBER m_spacingXXLarge CONSTANT)
    Q_PROPERTY(int barHeight MEMBER m_barHeight CONSTANT)
    Q_PROPERTY(int sideBySideMinWidth MEMBER m_sideBySideMinWidth CONSTANT)
    Q_PROPERTY(int windowMinWidth MEMBER m_windowMinWidth CONSTANT)
    Q_PROPERTY(int windowMinHeight MEMBER m_windowMinHeight CONSTANT)
    Q_PROPERTY(int logAreaMinLines MEMBER m_logAreaMinLines CONSTANT)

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

    QColor m_background = colour(AppTheme::background);
    QColor m_surface = colour(AppTheme::surface);
    QColor m_field = colour(AppTheme::field);
    QColor m_text = colour(AppTheme::text);
    QColor m_mutedText = colour(AppTheme::mutedText);
    QColor m_green = colour(AppTheme::green);
    QColor m_red = colour(AppTheme::red);
    QColor m_amber = colour(AppTheme::amber);
    QColor m_cyan = colour(AppTheme::cyan);
    QColor m_accent = colour(AppTheme::accent);
    QColor m_outline = colour(AppTheme::outline);
    QColor m_findMatch = colour(AppTheme::findMatch);
    QColor m_findCurrent = colour(AppTheme::findCurrent);
    QColor m_spinnerOnFill = colour(AppTheme::spinnerOnFill);
    QColor m_shadow = colour(AppTheme::shadow);
    QColor m_scrim = colour(AppTheme::scrim);
    QColor m_accentTint = tint(AppTheme::accentTint);
    QColor m_accentOutline = tint(AppTheme::accentOutline);
    QColor m_greenTint = tint(AppTheme::greenTint);
    QColor m_surfaceVeil = tint(AppTheme::surfaceVeil);

    int m_textSizeBadge = AppTheme::textSizeBadge;
    int m_textSizeCaption = AppTheme::textSizeCaption;
    int m_textSizeHint = AppTheme::textSizeHint;
    int m_textSizeSmall = AppTheme::textSizeSmall;
    int m_textSizeList = AppTheme::textSizeList;
    int m_textSizeBody = AppTheme::textSizeBody;
    int m_textSizeLarge = AppTheme::textSizeLarge;
    int m_textSizeTitle = AppTheme::textSizeTitle;
    int m_textSizeHeadline = AppTheme::textSizeHeadline;
    int m_textSizeCode = AppTheme::textSizeCode;
    int m_radiusTiny = AppTheme::radiusTiny;
    int m_radiusSmall = AppTheme::radiusSmall;
    int m_radiusLarge = AppTheme::radiusLarge;
    int m_radiusCard = AppTheme::radiusCard;
    int m_spacingHair = AppTheme::spacingHair;
    int m_spacingTiny = AppTheme::spacingTiny;
    int m_spacingCompact = AppTheme::spacingCompact;
    int m_spacingSmall = AppTheme::spacingSmall;
    int m_spacingSnug = AppTheme::spacingSnug;
    int m_spacingMedium = AppTheme::spacingMedium;
    int m_spacingRoomy = AppTheme::spacingRoomy;
    int m_spacingLarge = AppTheme::spacingLarge;
    int m_spacingXLarge = AppTheme::spacingXLarge;
    int m_spacingXXLarge = AppTheme::spacingXXLarge;
    int m_barHeight = AppTheme::barHeight;
    int m_sideBySideMinWidth = AppTheme::sideBySideMinWidth;
    int m_windowMinWidth = AppTheme::windowMinWidth;
    int m_windowMinHeight = AppTheme::windowMinHeight;
    int m_logAreaMinLines = AppTheme::logAreaMinLines;
};
