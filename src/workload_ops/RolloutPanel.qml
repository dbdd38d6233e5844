import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// A restart's progress as kubectl rollout status prints it, in a small floating panel under the
// workload buttons. Closing it ends kubectl.
Popup {
    id: panel

    required property RolloutProgress progress

    objectName: "rolloutPanel"
    visible: progress.active
    closePolicy: Popup.NoAutoClose
    modal: false
    margins: AppTheme.spacingSmall
    padding: AppTheme.spacingMedium
    width: 440
    height: 220

    background: Rectangle {
        color: AppTheme.surface
        border.color: panel.progress.running ? AppTheme.accent
                                             : panel.progress.succeeded ? AppTheme.green : AppTheme.amber
        border.width: 1
        radius: AppTheme.radiusSmall
    }

    onClosed: {
        if (progress.active) // Escape or the like: the panel and kubectl end together
            progress.close();
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: AppTheme.spacingSmall

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spacingSmall

            AppIcon {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: panel.progress.running ? "refresh"
                                             : panel.progress.succeeded ? "check-circle" : "warning"
                spinning: panel.progress.running
                color: panel.progress.running ? AppTheme.accent
                                              : panel.progress.succeeded ? AppTheme.green : AppTheme.amber
            }
            AppLabel {
                objectName: "rolloutTitle"
                Layout.fillWidth: true
                text: "Rollout of " + panel.progress.title
                elide: Text.ElideRight
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeSmall
                font.bold: true
            }
            PanelIconButton {
                objectName: "rolloutClose"
                text: panel.progress.running ? "Close (stops following the rollout)" : "Close"
                iconName: "close"
                onClicked: panel.progress.close()
            }
        }

        ScrollView {
            id: scroll

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            AppLabel {
                id: lines

                objectName: "rolloutText"
                width: scroll.availableWidth
                text: panel.progress.text
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
                // The newest line stays in view.
                onHeightChanged: scroll.ScrollBar.vertical.position
                                 = Math.max(0, 1 - scroll.ScrollBar.vertical.size)
            }
        }
    }
}
