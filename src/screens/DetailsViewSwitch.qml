pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// What the details panel shows under the pod's facts: "Logs", "YAML" or "Describe". It sits in
// the details' heading band, so it costs the logs no height.
Row {
    id: viewSwitch

    required property DetailsPanel panel

    spacing: AppTheme.spacingTiny

    Repeater {
        model: [
            { "view": DetailsPanel.Logs, "label": "Logs", "name": "viewLogs" },
            { "view": DetailsPanel.Yaml, "label": "YAML", "name": "viewYaml" },
            { "view": DetailsPanel.Describe, "label": "Describe", "name": "viewDescribe" }
        ]

        delegate: AbstractButton {
            id: button

            required property var modelData
            readonly property bool current: viewSwitch.panel.view === modelData.view

            objectName: modelData.name
            implicitWidth: contentItem.implicitWidth + 2 * AppTheme.spacingMedium
            implicitHeight: 28
            hoverEnabled: true
            onClicked: viewSwitch.panel.showView(modelData.view)

            background: Rectangle {
                radius: AppTheme.radiusSmall
                color: button.current ? AppTheme.field
                       : button.hovered ? AppTheme.background : "transparent"
                border.color: button.current ? AppTheme.accent : "transparent"
            }

            contentItem: AppLabel {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: button.modelData.label
                color: button.current ? AppTheme.text : AppTheme.mutedText
                font.pixelSize: AppTheme.textSizeHint
                font.bold: button.current
            }
        }
    }
}
