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
    radius: AppTheme.radiusSmall
    color: selected ? AppTheme.green : AppTheme.surfaceVeil
    border.color: selected ? AppTheme.green : AppTheme.mutedText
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
        spacing: AppTheme.spacingSmall

        AppLabel {
            objectName: tab.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            text: tab.label
            color: tab.selected ? AppTheme.background : AppTheme.text
            font.pixelSize: AppTheme.textSizeHint
            font.bold: tab.selected
        }

        DetailsIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            visible: tab.removable
            name: "close"
            color: tab.selected ? AppTheme.background : AppTheme.mutedText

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
