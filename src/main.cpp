// Entry point: the application, the window controller, the QML engine with Main.qml.
#include "platform/window_controller.h"
#include "qml/app_theme.h"

#include <QCoroQml>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillmar"));
    // Wayland compositors find the menu entry, hence the icon, by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.quillmar.Quillmar"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QCoro::Qml::registerTypes();
    QGuiApplication::setFont(QFont(AppThemeSingleton::fontFamily()));

    // The window is shown and focused once it is ready, at its start size, centred.
    WindowController windowController(nullptr);
    windowController.waitUntilReadyToShow(
        {QSize(600, 700), true, QStringLiteral("Quillmar - Kubernetes Management")},
        [&windowController] {
            windowController.show();
            windowController.focus();
        });

    QQmlApplicationEngine engine;
    WindowController::install(&engine, &windowController);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Quillmar/qml/Main.qml")));
    return QGuiApplication::exec();
}
