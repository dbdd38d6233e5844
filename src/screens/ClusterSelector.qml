import QtQuick
import QtQuick.Controls

import Quillmar

// The selected cluster's name in a compact box; a click opens the cluster dialog.
AbstractButton {
    id: selector

    required property AppProvider provider
    readonly property string label: provider.currentConfig != null ? provider.currentConfig.name : "Select Cluster"

    objectName: "clusterSelector"
    implicitHeight: 36
    implicitWidth: row.implicitWidth + 24
    hoverEnabled: true

    background: Rectangle {
        radius: 6
        color: selector.hovered ? Qt.lighter(AppTheme.surface, 1.4) : AppTheme.surface
        border.width: 1
        border.color: Qt.rgba(0x39 / 255, 0xC5 / 255, 0xCF / 255, 0.3)
    }

    contentItem: Item {
        Row {
            id: row

            anchors.centerIn: parent
            spacing: 8

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloud"
                color: AppTheme.accent
            }

            Label {
                objectName: "clusterSelectorText"
                anchors.verticalCenter: parent.verticalCenter
                text: selector.label
                color: AppTheme.text
                font.pixelSize: 14
                font.weight: Font.Medium
            }

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow-drop-down"
                color: AppTheme.mutedText
            }
        }
    }
}
