import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// Shown only while the configuration itself is being read.
Rectangle {
    objectName: "loadingPage"
    color: AppTheme.background

    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: true
        Material.accent: AppTheme.accent
    }
}
