import QtQuick
import QtQuick.Controls

import Quillmar

// An icon button of the details panel: tinted icon, the tooltip as its only text.
ToolButton {
    id: button

    property string iconName
    property color tint: "#B1BAC4"
    // Icons of the shared set are drawn by AppIcon, the panel's own by DetailsIcon.
    readonly property bool sharedIcon: ["info", "minus", "plus", "copy", "refresh"].includes(iconName)

    implicitWidth: 32
    implicitHeight: 32
    padding: 8
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.delay: 500
    ToolTip.text: button.text
    display: AbstractButton.IconOnly

    contentItem: Item {
        implicitWidth: 16
        implicitHeight: 16

        AppIcon {
            anchors.fill: parent
            visible: button.sharedIcon
            name: button.sharedIcon ? button.iconName : ""
            color: button.tint
        }

        DetailsIcon {
            anchors.fill: parent
            visible: !button.sharedIcon
            name: button.sharedIcon ? "" : button.iconName
            color: button.tint
        }
    }
}
