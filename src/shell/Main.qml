import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// QuillmarApp: the root. Holds the one AppProvider (through ProviderScope), the dark theme,
// the router and the snack bar every screen reports through:
//     ApplicationWindow.window.showSnackBar(text, kind)   // kind: "success" | "warning" | "error"
ApplicationWindow {
    id: root

    objectName: "quillmarApp"
    // Shown by the window controller once it has applied the start size and centring.
    visible: false
    width: 600
    height: 700
    minimumWidth: AppTheme.windowMinWidth
    minimumHeight: AppTheme.windowMinHeight
    title: "Quillmar - Kubernetes Management"
    color: AppTheme.background
    font.family: AppTheme.fontFamily
    // The tooling has no type for a locale value.
    locale: Qt.locale("en_US") // qmllint disable

    Material.theme: Material.Dark
    Material.primary: AppTheme.surface
    Material.accent: AppTheme.green
    Material.background: AppTheme.background
    Material.foreground: AppTheme.text

    readonly property alias providerScope: scope
    readonly property alias router: router
    readonly property alias filePicker: picker

    function showSnackBar(text, kind) {
        snackBar.show(text, kind);
    }

    function showLogsCopied() {
        logsCopiedLabel.show();
    }

    ProviderScope {
        id: scope
    }

    // Quits the way closing the window does: every kubectl run ends with the application.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: root.close()
    }

    FilePicker {
        id: picker
    }

    FilePickerDialog {
        picker: picker
    }

    AppRouter {
        id: router

        anchors.fill: parent
        providerScope: scope
        filePicker: picker
    }

    // In the overlay layer, above the dim of a modal dialog: "Invalid confirmation code" is shown
    // while the delete dialog stays open.
    SnackBar {
        id: snackBar

        parent: Overlay.overlay
        z: 1000
    }

    // On the overlay layer like the snack bar, above the home screen; it takes no input.
    LogsCopiedLabel {
        id: logsCopiedLabel

        parent: Overlay.overlay
        z: 900
    }

    Component.onCompleted: WindowController.attach(root)
}
