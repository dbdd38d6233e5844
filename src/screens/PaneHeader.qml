import QtQuick
import QtQuick.Controls

import Quillmar

// The heading band of a pane: icon and text (cut with an ellipsis) on the panel colour.
Rectangle {
    id: header

    property string iconName
    property string text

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

    Label {
        objectName: header.objectName + "Text"
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: header.text
        elide: Text.ElideRight
        color: AppTheme.text
        font.pixelSize: 16
        font.weight: Font.Medium
    }
}
