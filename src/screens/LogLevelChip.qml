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
        radius: 13
        color: chip.selected ? chip.chipColor : "#0D1117"
        border.color: chip.chipColor
        border.width: 1
        opacity: chip.hovered && !chip.selected ? 0.85 : 1
    }

    contentItem: Item {}

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 4

        DetailsIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            visible: chip.selected
            name: "check"
            color: "#0D1117"
        }

        Label {
            objectName: chip.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            color: chip.selected ? "#0D1117" : chip.chipColor
            font.pixelSize: 10
            font.bold: true
        }
    }
}
