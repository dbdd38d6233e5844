import QtQuick
import QtQuick.Controls

import Quillmar

// An icon button of the details panel: tinted icon, the tooltip as its only text.
ToolButton {
    id: button

    property string iconName
    property color tint: AppTheme.mutedText
    property bool busy: false // the icon turns

    implicitWidth: 32
    implicitHeight: 32
    padding: AppTheme.spacingSmall
    hoverEnabled: true
    display: AbstractButton.IconOnly

    AppToolTip {
        visible: button.hovered
        delay: 500
        text: button.text
    }

    contentItem: AppIcon {
        implicitWidth: 16
        implicitHeight: 16
        name: button.iconName
        color: button.tint
        spinning: button.busy
    }
}
