import QtQuick
import QtQuick.Controls

import Quillmar

// The heading band of a pane: icon and text (cut with an ellipsis) on the panel colour; its
// tooltip names the pane's keys.
Rectangle {
    id: header

    property string iconName
    property string text
    // The keyboard is in this pane: an accent line under the heading.
    property bool active: false
    // The pane's keys, as the heading's tooltip.
    property string hint

    implicitHeight: 44
    color: AppTheme.surface

    AppIcon {
        id: icon

        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: header.iconName
        color: AppTheme.accent
    }

    AppLabel {
        objectName: header.objectName + "Text"
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: header.text
        elide: Text.ElideRight
        color: AppTheme.text
        font.pixelSize: AppTheme.textSizeLarge
        font.weight: Font.Medium
    }

    HoverHandler {
        id: hover
    }

    AppToolTip {
        visible: hover.hovered && header.hint.length > 0
        delay: 500
        text: header.hint
    }

    Rectangle {
        objectName: header.objectName + "FocusLine"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 2
        visible: header.active
        color: AppTheme.accent
    }
}
