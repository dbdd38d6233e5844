import QtQuick
import QtQuick.Controls

import Quillmar

// The floating "Logs copied!" confirmation: 60 from the window's right edge, at 30 % of its
// height, gone `interval` ms after the last show(). The window owns it and its timer, so a panel
// that goes away right after a copy cannot leave it on screen. It takes no input.
Rectangle {
    id: label

    // Tests shorten it.
    property int interval: 1500
    readonly property bool shown: timer.running

    function show() {
        timer.restart();
    }

    objectName: "logsCopiedLabel"
    visible: shown
    x: parent ? parent.width - 60 - width : 0
    y: parent ? parent.height * 0.3 : 0
    width: text.implicitWidth + 24
    height: text.implicitHeight + 12
    radius: AppTheme.radiusSmall
    color: AppTheme.green

    AppLabel {
        id: text

        anchors.centerIn: parent
        text: "Logs copied!"
        color: AppTheme.text
        font.pixelSize: AppTheme.textSizeSmall
        font.weight: Font.Medium
    }

    Timer {
        id: timer

        interval: label.interval
    }
}
