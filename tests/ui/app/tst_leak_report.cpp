// The leak checker's suppressions (tests/lsan.supp) hide what Qt keeps until the process ends,
// not our own objects: an object of ours that QML made and nobody freed is reported. The leak is
// made in a child run of this binary, whose report the test reads.
#include "logs/log_find_state.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cstring>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

constexpr const char *kLeakArgument = "--leak-a-qml-object";
constexpr const char *kFreeArgument = "--free-a-qml-object";

// Makes a LogFind through QML and drops it (nothing owns it when the process ends), or frees it.
int makeOneObject(int argc, char **argv, bool leak) {
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import Quillmar\nLogFind {}\n", QUrl());
    QObject *made = component.create();
    if (!made)
        return 2;
    if (!leak)
        delete made;
    made = nullptr; // the only pointer to it goes
    return 0;
}

} // namespace

class TestLeakReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The same run with the object freed reports nothing: the report is the object's.
    void ourQmlObjectIsReported_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("reported");
        QTest::newRow("left behind") << QString::fromLatin1(kLeakArgument) << true;
        QTest::newRow("freed") << QString::fromLatin1(kFreeArgument) << false;
    }
    void ourQmlObjectIsReported() {
#ifndef __SANITIZE_ADDRESS__
        QSKIP("built without the address sanitizer: no leak checker to test");
#endif
        QFETCH(QString, argument);
        QFETCH(bool, reported);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // The suppressions the suite runs with, whatever this run was given.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("suppressions=" QUILLMAR_LSAN_SUPPRESSIONS));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {argument});
        QVERIFY(child.waitForFinished(120'000));
        const QByteArray report = child.readAllStandardError();
        QCOMPARE(report.contains("LeakSanitizer: detected memory leaks"), reported);
        // The object's own block: made where QML makes the instances of registered types.
        QCOMPARE(report.contains("QQmlType::create"), reported);
        QCOMPARE(child.exitCode() != 0, reported);
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], kLeakArgument) == 0)
        return makeOneObject(argc, argv, true);
    if (argc > 1 && std::strcmp(argv[1], kFreeArgument) == 0)
        return makeOneObject(argc, argv, false);
    QCoreApplication app(argc, argv);
    TestLeakReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_leak_report.moc"
