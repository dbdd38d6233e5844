// The status colours and the palette as QML sees them.
#include "shell/app_theme.h"
#include "utils/theme.h"

#include <QGuiApplication>
#include <QTest>

// Checks the colours in two forms: the strings and QColor values returned by the static functions,
// and the properties of the singleton, read by name as QML does.
class TstTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusColor_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::newRow("Running") << "Running"
                                 << "#3FB950";
        // Case is ignored, so all three spellings of Running give the same green.
        QTest::newRow("RUNNING") << "RUNNING"
                                 << "#3FB950";
        QTest::newRow("running") << "running"
                                 << "#3FB950";
        QTest::newRow("Pending") << "Pending"
                                 << "#D29922";
        QTest::newRow("Failed") << "Failed"
                                << "#F85149";
        // Error shares the red of Failed.
        QTest::newRow("Error") << "Error"
                               << "#F85149";
        QTest::newRow("Succeeded") << "Succeeded"
                                   << "#56D4DD";
        QTest::newRow("Unknown") << "Unknown"
                                 << "#B1BAC4";
        // A status outside the known ones falls back to the grey that Unknown has.
        QTest::newRow("CrashLoopBackOff") << "CrashLoopBackOff"
                                          << "#B1BAC4";
        QTest::newRow("empty") << ""
                               << "#B1BAC4";
        // The status is not trimmed: one space on either side is enough to make it unknown.
        QTest::newRow("space before") << " Running"
                                      << "#B1BAC4";
        QTest::newRow("space after") << "Running "
                                     << "#B1BAC4";
        // The whole word must match. A search for "running" inside the text would turn this one
        // green.
        QTest::newRow("word inside") << "NotRunning"
                                     << "#B1BAC4";
    }

    void statusColor() {
        QFETCH(QString, status);
        QFETCH(QString, colour);
        // The first comparison is of strings, so the hex digits must be upper case. The second is
        // of colours, where the spelling plays no part.
        QCOMPARE(AppTheme::getStatusColor(status), colour);
        QCOMPARE(AppThemeSingleton::getStatusColor(status), QColor(colour));
    }

    // The colours QML reads are the palette's, by role.
    void palette_data() {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("colour");
        const std::pair<const char *, const char *> rows[] = {
            {"background", "#0D1117"}, {"surface", "#161B22"},   {"field", "#21262D"},
            {"text", "#F0F6FC"},       {"mutedText", "#B1BAC4"}, {"green", "#3FB950"},
            {"red", "#F85149"},        {"amber", "#D29922"},     {"cyan", "#56D4DD"},
            {"accent", "#39C5CF"},
        };
        // The property's name doubles as the row's name, so a failure says which colour is wrong.
        for (const auto &[property, colour] : rows)
            QTest::newRow(property) << QByteArray(property) << QString::fromLatin1(colour);
    }

    void palette() {
        QFETCH(QByteArray, property);
        QFETCH(QString, colour);
        const AppThemeSingleton theme;
        const QVariant value = theme.property(property.constData());
        // A misspelt or removed property gives an invalid variant. Checking this first reports the
        // missing name and not a puzzling colour mismatch.
        QVERIFY2(value.isValid(), property.constData());
        QCOMPARE(value.value<QColor>(), QColor(colour));
    }

    // A tint is its colour at an opacity, exactly as Qt.rgba(r, g, b, a) gives it; the dim
    // behind dialogs keeps its alpha.
    void tints_data() {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QColor>("expected");
        // The expected value is built from fractions because QColor keeps more than eight bits for
        // each channel. An alpha of 0.10 rounded to a byte would be 26 / 255, about 0.102, and
        // would not compare equal.
        QTest::newRow("accentTint")
            << QByteArray("accentTint")
            << QColor::fromRgbF(0x39 / 255.f, 0xC5 / 255.f, 0xCF / 255.f, 0.10f);
        QTest::newRow("accentOutline")
            << QByteArray("accentOutline")
            << QColor::fromRgbF(0x39 / 255.f, 0xC5 / 255.f, 0xCF / 255.f, 0.30f);
        QTest::newRow("greenTint")
            << QByteArray("greenTint")
            << QColor::fromRgbF(0x3F / 255.f, 0xB9 / 255.f, 0x50 / 255.f, 0.10f);
        QTest::newRow("surfaceVeil")
            << QByteArray("surfaceVeil")
            << QColor::fromRgbF(0x16 / 255.f, 0x1B / 255.f, 0x22 / 255.f, 0.5f);
        // Given in bytes, unlike the tints: 0x99 is 153, and 153 / 255 is 0.6.
        QTest::newRow("scrim") << QByteArray("scrim") << QColor(0, 0, 0, 0x99);
    }

    void tints() {
        QFETCH(QByteArray, property);
        QFETCH(QColor, expected);
        const AppThemeSingleton theme;
        QCOMPARE(theme.property(property.constData()).value<QColor>(), expected);
    }

    void withAlphaKeepsTheColour() {
        const QColor tinted = AppThemeSingleton::withAlpha(QColor(0x12, 0x34, 0x56), 0.25);
        // rgb() leaves the alpha out, so this compares the colour channels alone.
        QCOMPARE(tinted.rgb(), QColor(0x12, 0x34, 0x56).rgb());
        // 0.25 * 255 is 63.75, which rounds to 64.
        QCOMPARE(tinted.alpha(), qRound(0.25 * 255));
    }

    void fontIsTheEmbeddedFamily() {
#ifdef QUILLMAR_EMBEDDED_FONTS
        // The exact family can be expected only in a build that embeds the font. Elsewhere the
        // name depends on the system, so it just has to be non-empty.
        QCOMPARE(AppThemeSingleton::fontFamily(), QStringLiteral("JetBrains Mono"));
#else
        QVERIFY(!AppThemeSingleton::fontFamily().isEmpty());
#endif
    }
};

QTEST_MAIN(TstTheme)
#include "tst_theme.moc"
