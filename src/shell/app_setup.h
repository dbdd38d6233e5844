#pragma once

class QQmlApplicationEngine;
class WindowController;

// The start-up of the application, shared by main() and the tests that run the whole window.

// Application-wide settings made once, before any engine: names, style, the coroutine types
// for QML, the application font.
void configureApplication();

// Installs `controller` into `engine` and loads Main.qml; the window is shown and focused once
// ready, at its start size, centred, with the application's title.
void loadMainWindow(QQmlApplicationEngine &engine, WindowController &controller);
