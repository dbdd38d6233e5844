/*
 * Backs the QML theme object with colour helpers and a font family that is worked out once and
 * then reused.
 */
#include "shell/app_theme.h"

#include <QDirIterator>
#include <QFontDatabase>

QColor AppThemeSingleton::getStatusColor(const QString &status) {
    return QColor(AppTheme::getStatusColor(status));
}

QColor AppThemeSingleton::withAlpha(const QColor &colour, qreal alpha) {
    QColor c = colour;
    // Replaces the colour's own alpha rather than scaling it: a half-opaque colour at 0.5 stays at
    // 0.5.
    c.setAlphaF(float(alpha));
    return c;
}

QString AppThemeSingleton::fontFamily() {
    static const QString family = [] {
        const QString wanted = QString::fromLatin1(AppTheme::fontFamily);
#ifdef QUILLMAR_EMBEDDED_FONTS
        // Registered before families() is asked, or an embedded font would not be found.
        QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files);
        while (it.hasNext())
            QFontDatabase::addApplicationFont(it.next());
#endif
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}
