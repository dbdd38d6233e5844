/*
 * Turns the AppTheme constants into the QColor and QString values that QML reads. Each colour
 * getter builds its value anew on every call, while the font family is chosen once and kept. There
 * is no per-object state, so the static functions give the same answers with or without an
 * instance.
 */
#include "qml/app_theme.h"

#include "utils/theme.h"

#include <QDirIterator>
#include <QFontDatabase>

namespace {
QColor colour(const char *hex) {
    return QColor(QLatin1String(hex));
}
} // namespace

QColor AppThemeSingleton::background() {
    return colour(AppTheme::background);
}
QColor AppThemeSingleton::surface() {
    return colour(AppTheme::surface);
}
QColor AppThemeSingleton::field() {
    return colour(AppTheme::field);
}
QColor AppThemeSingleton::text() {
    return colour(AppTheme::text);
}
QColor AppThemeSingleton::mutedText() {
    return colour(AppTheme::mutedText);
}
QColor AppThemeSingleton::green() {
    return colour(AppTheme::green);
}
QColor AppThemeSingleton::red() {
    return colour(AppTheme::red);
}
QColor AppThemeSingleton::amber() {
    return colour(AppTheme::amber);
}
QColor AppThemeSingleton::cyan() {
    return colour(AppTheme::cyan);
}
QColor AppThemeSingleton::accent() {
    return colour(AppTheme::accent);
}

QColor AppThemeSingleton::getStatusColor(const QString &status) {
    return QColor(AppTheme::getStatusColor(status));
}

QString AppThemeSingleton::fontFamily() {
    // Initialised by the first call alone, so a font installed later goes unnoticed until the next
    // start.
    static const QString family = [] {
        const QString wanted = QString::fromLatin1(AppTheme::fontFamily);
#ifdef QUILLMAR_EMBEDDED_FONTS
        QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files);
        while (it.hasNext())
            QFontDatabase::addApplicationFont(it.next());
#endif
        // Asked only after the registering above, since families() lists embedded fonts just from
        // then on.
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}
