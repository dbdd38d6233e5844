import QtQuick
import QtQuick.Controls

// A square icon button with a tooltip, for heading bands and list rows.
ToolButton {
    id: button

    property string iconName
    property color iconColor: "#F0F6FC"
    property string tip

    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true

    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500

    contentItem: Item {
        DialogIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: button.iconName
            color: button.iconColor
        }
    }
}
