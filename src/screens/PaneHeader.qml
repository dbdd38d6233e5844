import QtQuick
import QtQuick.Controls

import Quillmar

// The heading band of a pane: icon and text (cut with an ellipsis) on the panel colour; its
// tooltip names the pane's keys.
Rectangle {
    id: header

    property string iconName
    property string text
    // Follows the text and is cut first when the band is narrow ("in some-namespace" after
    // "Pods (12)": the counts stay readable).
    property string detail
    // The keyboard is in this pane: an accent line under the heading.
    property bool active: false
    // The pane's keys, as the heading's tooltip.
    property string hint

    implicitHeight: 44
    color: AppTheme.surface

    AppIcon {
        id: icon

        anchors.left: parent.left
        anchors.leftMargin: AppTheme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        name: header.iconName
        color: AppTheme.accent
    }

    Item {
        objectName: header.objectName + "Text"
        // What the band says, whole.
        readonly property string text: header.text + header.detail

        anchors.left: icon.right
        anchors.leftMargin: AppTheme.spacingSmall
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        height: lead.implicitHeight

        AppLabel {
            id: lead

            objectName: header.objectName + "Lead"
            width: Math.min(implicitWidth, parent.width)
            text: header.text
            elide: Text.ElideRight
            color: AppTheme.text
            font.pixelSize: AppTheme.textSizeLarge
            font.weight: Font.Medium
        }

        AppLabel {
            objectName: header.objectName + "Detail"
            anchors.left: lead.right
            width: Math.max(0, parent.width - lead.width)
            visible: header.detail.length > 0 && width > 0
            text: header.detail
            elide: Text.ElideRight
            color: AppTheme.text
            font: lead.font
        }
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
