// The status colours and the palette as QML sees them.
#include "qml/app_theme.h"
#include "utils/theme.h"

#include <QGuiApplication>
#include <QTest>

class TstTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusColor_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::newRow("Running") << "Running"
                                 << "#3FB950";
        QTest::newRow("RUNNING") << "RUNNING"
                                 << "#3FB950";
        QTest::newRow("running") << "running"
                                 << "#3FB950";
        QTest::newRow("Pending") << "Pending"
                                 << "#D29922";
        QTest::newRow("Failed") << "Failed"
                                << "#F85149";
        QTest::newRow("Error") << "Error"
                               << "#F85149";
        QTest::newRow("Succeeded") << "Succeeded"
                                   << "#56D4DD";
        QTest::newRow("Unknown") << "Unknown"
                                 << "#B1BAC4";
        QTest::newRow("CrashLoopBackOff") << "CrashLoopBackOff"
                                          << "#B1BAC4";
        QTest::newRow("empty") << ""
                               << "#B1BAC4";
        QTest::newRow("space before") << " Running"
                                      << "#B1BAC4";
        QTest::newRow("space after") << "Running "
                                     << "#B1BAC4";
        QTest::newRow("word inside") << "NotRunning"
                                     << "#B1BAC4";
    }

    void statusColor() {
        QFETCH(QString, status);
        QFETCH(QString, colour);
        QCOMPARE(AppTheme::getStatusColor(status), colour);
        QCOMPARE(AppThemeSingleton::getStatusColor(status), QColor(colour));
    }

    void fontIsTheEmbeddedFamily() {
#ifdef QUILLMAR_EMBEDDED_FONTS
        QCOMPARE(AppThemeSingleton::fontFamily(), QStringLiteral("JetBrains Mono"));
#else
        QVERIFY(!AppThemeSingleton::fontFamily().isEmpty());
#endif
    }
};

QTEST_MAIN(TstTheme)
#include "tst_theme.moc"
