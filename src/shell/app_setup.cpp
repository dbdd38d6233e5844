/*
 * Sets the application-wide names, style and font, then connects the window controller to the QML
 * engine and loads the main page. configureApplication() must run first, because Qt Quick Controls
 * takes its style before any QML importing it is loaded.
 */
#include "shell/app_setup.h"

#include "platform/window_controller.h"
#include "shell/app_theme.h"

#include <QCoroQml>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

void configureApplication() {
    QGuiApplication::setApplicationName(QStringLiteral("Quillmar"));
    // Wayland compositors find the menu entry, hence the icon, by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.quillmar.Quillmar"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QCoro::Qml::registerTypes();
    QGuiApplication::setFont(QFont(AppThemeSingleton::fontFamily()));
}

void loadMainWindow(QQmlApplicationEngine &engine, WindowController &controller) {
    // The callback keeps a reference, so `controller` must outlive the wait.
    controller.waitUntilReadyToShow(
        {QSize(600, 700), true, QStringLiteral("Quillmar - Kubernetes Management")}, [&controller] {
            controller.show();
            controller.focus();
        });
    WindowController::install(&engine, &controller);
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Quillmar/shell/Main.qml")));
}
