import QtQuick
import QtQuick.Controls

import Quillmar

// One namespace row: icon, name, the copy button while hovered, a check mark when selected.
Rectangle {
    id: row

    property string namespaceName
    property bool isSelected: false
    // The keyboard's row in a focused list: drawn as a hovered row, with a bar at its left.
    property bool isCurrent: false
    readonly property bool isHovered: hover.hovered
    readonly property alias isCopied: copyButton.isCopied

    signal tap
    signal copy

    objectName: "namespaceRow_" + namespaceName
    implicitHeight: 44
    color: isSelected ? AppTheme.accentTint
                      : isHovered || isCurrent ? AppTheme.surface : "transparent"

    Rectangle {
        objectName: "currentMark"
        width: 3
        height: parent.height
        visible: row.isCurrent
        color: AppTheme.accent
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    MouseArea {
        objectName: "namespaceRowArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tap()
    }

    AppIcon {
        id: icon

        objectName: "namespaceIcon"
        anchors.left: parent.left
        anchors.leftMargin: AppTheme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: row.namespaceName === "default" ? "home" : "folder"
        color: row.isSelected ? AppTheme.accent : AppTheme.green
    }

    AppLabel {
        objectName: "namespaceName"
        anchors.left: icon.right
        anchors.leftMargin: AppTheme.spacingSnug
        anchors.right: trailing.left
        anchors.rightMargin: AppTheme.spacingCompact
        anchors.verticalCenter: parent.verticalCenter
        text: row.namespaceName
        elide: Text.ElideRight
        color: row.isSelected ? AppTheme.accent : AppTheme.text
        font.bold: row.isSelected
        font.pixelSize: AppTheme.textSizeBody
    }

    Row {
        id: trailing

        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spacingSmall
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.spacingTiny

        RowCopyButton {
            id: copyButton

            anchors.verticalCenter: parent.verticalCenter
            visible: row.isHovered
            idleText: "Copy namespace name"
            onCopy: row.copy()
        }

        AppIcon {
            objectName: "selectedMark"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.isSelected
            width: 18
            height: 18
            name: "check-circle"
            color: AppTheme.accent
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.field
    }
}
