import QtQuick

import Quillmar

// One tab of the terminal dock: the pod (and container) of its shell, dimmed once the program
// has ended, and a close mark that ends it.
Rectangle {
    id: tab

    property string label
    property bool selected: false
    property bool running: true
    signal selectRequested
    signal closeRequested

    implicitWidth: content.implicitWidth + 2 * AppTheme.spacingMedium
    implicitHeight: 28
    radius: AppTheme.radiusSmall
    color: selected ? AppTheme.field : AppTheme.surfaceVeil
    border.color: selected ? AppTheme.accent : AppTheme.field
    border.width: 1

    MouseArea {
        id: selectArea

        objectName: tab.objectName + "Select"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        cursorShape: Qt.PointingHandCursor
        // A middle click closes, as in a browser's tabs.
        onClicked: (mouse) => mouse.button === Qt.MiddleButton ? tab.closeRequested()
                                                                : tab.selectRequested()
    }

    AppToolTip {
        visible: selectArea.containsMouse
        delay: 500
        text: tab.label + " (Ctrl+Shift+W closes the current tab)"
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: AppTheme.spacingSmall

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "terminal"
            color: tab.running ? AppTheme.green : AppTheme.mutedText
        }

        AppLabel {
            objectName: tab.objectName + "Label"
            anchors.verticalCenter: parent.verticalCenter
            text: tab.label
            elide: Text.ElideMiddle
            width: Math.min(implicitWidth, 280)
            color: tab.running ? AppTheme.text : AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeHint
            font.bold: tab.selected
        }

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "close"
            color: closeArea.containsMouse ? AppTheme.text : AppTheme.mutedText

            MouseArea {
                id: closeArea

                objectName: tab.objectName + "Close"
                anchors.fill: parent
                anchors.margins: -4
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: tab.closeRequested()
            }
        }
    }
}
