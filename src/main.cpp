// Entry point: the application, the window controller, the QML engine with Main.qml.
#include "shell/app_setup.h"
#include "platform/window_controller.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    configureApplication();

    WindowController windowController(nullptr);
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    loadMainWindow(engine, windowController);
    return QGuiApplication::exec();
}
