import QtQuick
import QtQuick.Controls

import Quillmar

// One tab of the checkpoint row. Selected: filled and outlined green with a dark bold label;
// otherwise a half-transparent panel fill with a grey outline. The close mark (checkpoints only)
// removes without selecting.
Rectangle {
    id: tab

    property int index: -1
    property string label
    property bool selected: false
    property bool removable: false
    signal selectRequested
    signal removeRequested

    implicitWidth: content.implicitWidth + 20
    implicitHeight: 28
    radius: 4
    color: selected ? "#3FB950" : Qt.rgba(0x16 / 255, 0x1B / 255, 0x22 / 255, 0.5)
    border.color: selected ? "#3FB950" : "#B1BAC4"
    border.width: 1

    MouseArea {
        objectName: tab.objectName + "Select"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.selectRequested()
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 8

        Label {
            objectName: tab.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            text: tab.label
            color: tab.selected ? "#0D1117" : "#F0F6FC"
            font.pixelSize: 11
            font.bold: tab.selected
        }

        DetailsIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            visible: tab.removable
            name: "close"
            color: tab.selected ? "#0D1117" : "#B1BAC4"

            MouseArea {
                objectName: tab.objectName + "Remove"
                anchors.fill: parent
                anchors.margins: -4
                enabled: tab.removable
                cursorShape: Qt.PointingHandCursor
                onClicked: tab.removeRequested()
            }
        }
    }
}
