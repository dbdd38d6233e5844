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
    // The tooltip is made the first time the pointer is on the button: one in every row of a
    // long list would cost nearly as much as the row's other items.
    property bool hasTip: false

    signal copy

    objectName: "copyButton"
    implicitWidth: 28
    implicitHeight: 28
    padding: AppTheme.spacingTiny
    hoverEnabled: true

    onClicked: {
        copy();
        isCopied = true;
        resetComponent.createObject(button, {
            interval: button.copiedInterval
        });
    }
    onHoveredChanged: {
        if (hovered && !hasTip) {
            hasTip = true;
            tipComponent.createObject(button);
        }
    }

    AppIcon {
        anchors.centerIn: parent
        width: 16
        height: 16
        name: "copy"
        color: AppTheme.mutedText
    }

    Component {
        id: tipComponent

        AppToolTip {
            objectName: "copyButtonToolTip"
            visible: button.visible && (button.hovered || button.isCopied)
            text: button.isCopied ? "Copied!" : button.idleText
        }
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
