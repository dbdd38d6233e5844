pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The small copy button of a list row. Its tooltip reads "Copied!" for one second after a click;
// each click schedules its own reset, so a second click does not prolong the first one's.
ToolButton {
    id: button

    property string idleText
    property bool isCopied: false
    // How long "Copied!" shows after a click, in ms; each click keeps the value it was made with.
    property int copiedInterval: 1000

    signal copy

    objectName: "copyButton"
    implicitWidth: 28
    implicitHeight: 28
    padding: AppTheme.spacingTiny
    hoverEnabled: true
    ToolTip.visible: visible && (hovered || isCopied)
    ToolTip.text: isCopied ? "Copied!" : idleText

    onClicked: {
        copy();
        isCopied = true;
        resetComponent.createObject(button, {
            interval: button.copiedInterval
        });
    }

    AppIcon {
        anchors.centerIn: parent
        width: 16
        height: 16
        name: "copy"
        color: AppTheme.mutedText
    }

    Component {
        id: resetComponent

        // Owned by the button: gone with its row, so a reset never touches a row no longer shown.
        Timer {
            running: true
            onTriggered: {
                button.isCopied = false;
                destroy();
            }
        }
    }
}
