// Entry point: the application, the window controller, the QML engine with Main.qml.
#include "platform/termination_signals.h"
#include "platform/window_controller.h"
#include "shell/app_setup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    configureApplication();
    // A terminated application quits as if its window closed: kubectl runs end with it.
    onTerminationSignals([] { QCoreApplication::quit(); });

    WindowController windowController(nullptr);
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    loadMainWindow(engine, windowController);
    return QGuiApplication::exec();
}
