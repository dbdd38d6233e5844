import QtQuick
import QtQuick.Controls

import Quillmar

// A square icon button with a tooltip, for heading bands and list rows.
ToolButton {
    id: button

    property string iconName
    property color iconColor: AppTheme.text
    property string tip

    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true

    AppToolTip {
        visible: button.hovered && button.tip.length > 0
        text: button.tip
        delay: 500
    }

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: button.iconName
            color: button.iconColor
            cutColor: AppTheme.surface
        }
    }
}
