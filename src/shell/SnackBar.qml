import QtQuick
import QtQuick.Controls

import Quillmar

// One message at a time at the bottom of the window, for four seconds; a new one replaces it.
Rectangle {
    id: bar

    property string text: ""
    property string kind: "success"
    // How long a message shows, in ms.
    property int duration: 4000
    readonly property bool shown: hideTimer.running

    function show(message, messageKind) {
        text = message;
        kind = messageKind || "success";
        hideTimer.restart();
    }

    objectName: "snackBar"
    visible: shown
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: AppTheme.spacingLarge
    width: Math.min(parent.width - 32, Math.max(320, label.implicitWidth + 32))
    height: label.implicitHeight + 24
    radius: AppTheme.radiusSmall
    color: kind === "error" ? AppTheme.red : kind === "warning" ? AppTheme.amber : AppTheme.green

    AppLabel {
        id: label

        objectName: "snackBarText"
        anchors.fill: parent
        anchors.margins: AppTheme.spacingMedium
        text: bar.text
        // Messages carry names and kubectl's words: never markup.
        textFormat: Text.PlainText
        color: AppTheme.background
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSizeBody
        font.weight: Font.Medium
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

    MouseArea {
        objectName: "snackBarDismiss"
        anchors.fill: parent
        onClicked: hideTimer.stop()
    }

    Timer {
        id: hideTimer

        interval: bar.duration
    }
}
