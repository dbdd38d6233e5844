/*
 * Changes the viewer's display settings and emits the matching signal once the new value is
 * stored, so a slot that reads the getter sees the new state. A call that would change nothing,
 * such as a step past a font limit or an unknown level key, returns without a signal.
 */
#include "logs/log_view_settings.h"

#include "logs/log_filter.h"

#include <algorithm>

void LogViewSettings::decreaseFontSize() {
    if (m_logFontSize <= kMinFontSize)
        return;
    m_logFontSize -= 1.0;
    Q_EMIT fontSizeChanged();
}

void LogViewSettings::increaseFontSize() {
    if (m_logFontSize >= kMaxFontSize)
        return;
    m_logFontSize += 1.0;
    Q_EMIT fontSizeChanged();
}

void LogViewSettings::resetFontSize() {
    // Exact comparison holds here: the size starts at 11.0 and moves by 1.0, which a double stores
    // without rounding.
    if (m_logFontSize == kDefaultFontSize)
        return;
    m_logFontSize = kDefaultFontSize;
    Q_EMIT fontSizeChanged();
}

void LogViewSettings::toggleNewestFirst() {
    m_newestFirst = !m_newestFirst;
    Q_EMIT orderChanged();
}

void LogViewSettings::toggleLogLevel(const QString &key) {
    const QList<logview::LogLevel> &levels = logview::logLevels();
    if (std::none_of(levels.cbegin(), levels.cend(),
                     [&](const logview::LogLevel &l) { return l.key == key; }))
        return;
    // removeOne tells whether the key was present, so an absent key is appended and none is listed
    // twice.
    if (!m_selectedLogLevels.removeOne(key))
        m_selectedLogLevels.append(key);
    Q_EMIT levelsChanged();
}

void LogViewSettings::toggleFieldsView() {
    m_fieldsView = !m_fieldsView;
    Q_EMIT fieldsViewChanged();
}

void LogViewSettings::toggleWrap() {
    m_wrap = !m_wrap;
    Q_EMIT wrapChanged();
}

QVariantList LogViewSettings::logLevelChips() {
    QVariantList chips;
    for (const logview::LogLevel &level : logview::logLevels()) {
        chips.append(QVariantMap{{QStringLiteral("key"), level.key},
                                 {QStringLiteral("label"), level.label},
                                 {QStringLiteral("color"), level.chipColor}});
    }
    return chips;
}
