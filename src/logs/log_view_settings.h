#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

// How the log viewer shows the logs: which levels pass, the order, the font size, raw or
// fields view and whether long lines wrap. Each setting notifies alone, so a font-size click
// re-lays the lines without the filter running again, and a level toggle re-filters without
// touching the header's other controls.
class LogViewSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the log session")
    Q_PROPERTY(QStringList selectedLogLevels READ selectedLogLevels NOTIFY levelsChanged)
    Q_PROPERTY(double logFontSize READ logFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool newestFirst READ newestFirst NOTIFY orderChanged)
    // JSON and logfmt lines shown as fields (time, level, message, other keys) instead of raw.
    Q_PROPERTY(bool fieldsView READ fieldsView NOTIFY fieldsViewChanged)
    // Long lines wrap at the view's width; off, each line is one row and the view scrolls
    // sideways.
    Q_PROPERTY(bool wrap READ wrap NOTIFY wrapChanged)
    // The five level chips in order, each {key, label, color}.
    Q_PROPERTY(QVariantList logLevelChips READ logLevelChips CONSTANT)

public:
    using QObject::QObject;

    static constexpr double kMinFontSize = 8.0;
    static constexpr double kMaxFontSize = 20.0;
    static constexpr double kDefaultFontSize = 11.0;

    Q_INVOKABLE void decreaseFontSize();
    Q_INVOKABLE void increaseFontSize();
    Q_INVOKABLE void resetFontSize();
    Q_INVOKABLE void toggleNewestFirst();
    // Only the five level keys ever enter the set: the filter tells "all five" and "exactly
    // four" apart by counting them.
    Q_INVOKABLE void toggleLogLevel(const QString &key);
    Q_INVOKABLE void toggleFieldsView();
    Q_INVOKABLE void toggleWrap();

    [[nodiscard]] const QStringList &selectedLogLevels() const { return m_selectedLogLevels; }
    [[nodiscard]] double logFontSize() const { return m_logFontSize; }
    [[nodiscard]] bool newestFirst() const { return m_newestFirst; }
    [[nodiscard]] bool fieldsView() const { return m_fieldsView; }
    [[nodiscard]] bool wrap() const { return m_wrap; }
    [[nodiscard]] static QVariantList logLevelChips();

Q_SIGNALS:
    void levelsChanged();
    void fontSizeChanged();
    void orderChanged();
    void fieldsViewChanged();
    void wrapChanged();

private:
    QStringList m_selectedLogLevels{QStringLiteral("debug"), QStringLiteral("error"),
                                    QStringLiteral("fail")};
    double m_logFontSize = kDefaultFontSize;
    bool m_newestFirst = false;
    bool m_fieldsView = false;
    bool m_wrap = true;
};
