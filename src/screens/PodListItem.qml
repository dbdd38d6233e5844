import QtQuick
import QtQuick.Controls

import Quillmar

import "../metrics/usage_format.js" as UsageFormat

// One pod row: status-coloured icon; name (+ copy button at the line's end while hovered); status badge, Ready
// and Restarts; "Age: … | Namespace: …"; a check mark when selected. The model's roles come in
// as required properties.
Rectangle {
    id: row

    required property string name
    required property string namespace
    required property string status
    required property string ready
    required property int restarts
    required property string age
    // Millicores and bytes from the metrics API, null when not known.
    required property var cpu
    required property var memory
    property bool isSelected: false
    // The keyboard's row in a focused list: drawn as a hovered row, with a bar at its left.
    property bool isCurrent: false
    readonly property bool isHovered: hover.hovered
    readonly property alias isCopied: copyButton.isCopied
    readonly property color statusColor: AppTheme.getStatusColor(status)
    // No container ready: "0/1", "0/3", also "0/0".
    readonly property color readyColor: ready.startsWith("0/") ? AppTheme.red : AppTheme.green
    readonly property color restartsColor: restarts >= 1 ? AppTheme.amber : AppTheme.mutedText

    signal tap
    signal copy

    objectName: "podRow_" + name
    implicitHeight: content.implicitHeight + 16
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
        objectName: "podRowArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tap()
    }

    AppIcon {
        id: icon

        objectName: "podIcon"
        x: 12
        y: 10
        width: 20
        height: 20
        name: "pod"
        color: row.statusColor
    }

    Column {
        id: content

        anchors.left: icon.right
        anchors.leftMargin: AppTheme.spacingSnug
        anchors.right: selectedMark.left
        anchors.rightMargin: AppTheme.spacingCompact
        y: 8
        spacing: AppTheme.spacingTiny

        // The copy button at the end of the name's line, so that a click after a short name
        // selects the pod.
        Item {
            width: parent.width
            height: Math.max(nameLabel.implicitHeight, copyButton.visible ? copyButton.height : 0)

            AppLabel {
                id: nameLabel

                objectName: "podName"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (copyButton.visible ? copyButton.width + 2 : 0))
                text: row.name
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.isSelected ? AppTheme.accent : AppTheme.text
                font.pixelSize: AppTheme.textSizeBody
                font.weight: row.isSelected ? Font.Bold : Font.Medium
            }

            RowCopyButton {
                id: copyButton

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.isHovered
                idleText: "Copy pod name"
                onCopy: row.copy()
            }
        }

        Flow {
            width: parent.width
            spacing: AppTheme.spacingSnug

            Rectangle {
                objectName: "statusBadge"
                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 4
                radius: AppTheme.radiusSmall
                color: AppTheme.withAlpha(row.statusColor, 0.2)
                border.width: 1
                border.color: row.statusColor

                AppLabel {
                    id: badgeText

                    objectName: "statusBadgeText"
                    anchors.centerIn: parent
                    text: row.status.toUpperCase()
                    color: row.statusColor
                    font.pixelSize: AppTheme.textSizeCaption
                    font.bold: true
                }
            }

            AppLabel {
                objectName: "readyText"
                text: "Ready: " + row.ready
                color: row.readyColor
                font.pixelSize: AppTheme.textSizeSmall
            }

            AppLabel {
                objectName: "restartsText"
                text: "Restarts: " + row.restarts
                color: row.restartsColor
                font.pixelSize: AppTheme.textSizeSmall
            }

            AppLabel {
                objectName: "usageText"
                // A pod without usage has none of the two (undefined from the model, not null).
                readonly property bool hasCpu: row.cpu !== null && row.cpu !== undefined
                readonly property bool hasMemory: row.memory !== null && row.memory !== undefined

                visible: hasCpu || hasMemory
                text: (hasCpu ? "CPU: " + UsageFormat.cpuText(row.cpu) : "")
                      + (hasCpu && hasMemory ? "  " : "")
                      + (hasMemory ? "Mem: " + UsageFormat.memoryText(row.memory) : "")
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.textSizeSmall
            }
        }

        AppLabel {
            objectName: "ageText"
            width: parent.width
            text: "Age: " + row.age + " | Namespace: " + row.namespace
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeHint
        }
    }

    AppIcon {
        id: selectedMark

        objectName: "selectedMark"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spacingSnug
        anchors.verticalCenter: parent.verticalCenter
        width: row.isSelected ? 18 : 0
        height: 18
        visible: row.isSelected
        name: "check-circle"
        color: AppTheme.accent
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.field
    }
}
