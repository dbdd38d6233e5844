import QtQuick
import QtQuick.Controls

import Quillmar

// A one-line filter for a list: the typed text narrows the list as it changes; Escape and the
// clear button empty it.
Rectangle {
    id: box

    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property string shortcutHint

    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }

    implicitHeight: 34
    color: AppTheme.surface

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spacingSmall
        anchors.rightMargin: AppTheme.spacingSmall
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        radius: AppTheme.radiusSmall
        color: AppTheme.field
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppTheme.green : AppTheme.field

        TextField {
            id: field

            objectName: box.objectName + "Input"
            anchors.left: parent.left
            anchors.right: clear.left
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: AppTheme.spacingSmall
            color: AppTheme.text
            placeholderTextColor: AppTheme.mutedText
            selectionColor: AppTheme.accent
            selectedTextColor: AppTheme.background
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeSmall
            topPadding: AppTheme.spacingTiny
            bottomPadding: AppTheme.spacingTiny
            background: null
            selectByMouse: true
            Keys.onEscapePressed: field.clear()

            AppToolTip {
                visible: hoverHandler.hovered && box.shortcutHint.length > 0
                text: box.shortcutHint
                delay: 600
            }

            HoverHandler {
                id: hoverHandler
            }
        }

        AbstractButton {
            id: clear

            objectName: box.objectName + "Clear"
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spacingTiny
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            visible: field.text.length > 0
            onClicked: field.clear()

            contentItem: AppIcon {
                width: 16
                height: 16
                name: "close"
                color: AppTheme.mutedText
            }
            background: null
        }
    }
}
