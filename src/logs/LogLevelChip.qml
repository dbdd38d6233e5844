import QtQuick
import QtQuick.Controls

import Quillmar

// One level chip of the log filter: filled with its colour and checked while selected, dark
// and outlined otherwise.
AbstractButton {
    id: chip

    property string label
    property color chipColor
    property bool selected: false

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 26
    hoverEnabled: true
    checkable: false

    background: Rectangle {
        radius: height / 2 // a pill
        color: chip.selected ? chip.chipColor : AppTheme.background
        border.color: chip.chipColor
        border.width: 1
        opacity: chip.hovered && !chip.selected ? 0.85 : 1
    }

    contentItem: Item {}

    Row {
        id: row

        anchors.centerIn: parent
        spacing: AppTheme.spacingTiny

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            visible: chip.selected
            name: "check"
            color: AppTheme.background
        }

        AppLabel {
            objectName: chip.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            color: chip.selected ? AppTheme.background : chip.chipColor
            font.pixelSize: AppTheme.textSizeCaption
            font.bold: true
        }
    }
}
