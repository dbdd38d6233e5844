import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// A restart's progress as kubectl rollout status prints it, in a small floating panel under the
// workload buttons. Closing it ends kubectl.
Popup {
    id: panel

    property WorkloadActions actions: null
    // The close button and Escape: the owner ends the progress (and kubectl with it).
    signal closeRequested

    objectName: "rolloutPanel"
    visible: actions !== null && actions.rolloutActive
    closePolicy: Popup.NoAutoClose
    modal: false
    margins: AppTheme.spacingSmall
    padding: AppTheme.spacingMedium
    width: 440
    height: 220

    background: Rectangle {
        color: AppTheme.surface
        border.color: panel.actions.rolloutRunning ? AppTheme.accent
                                             : panel.actions.rolloutSucceeded ? AppTheme.green : AppTheme.amber
        border.width: 1
        radius: AppTheme.radiusSmall
    }

    onClosed: {
        if (actions && actions.rolloutActive) // Escape or the like: the panel and kubectl end together
            panel.closeRequested();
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
                name: panel.actions.rolloutRunning ? "refresh"
                                             : panel.actions.rolloutSucceeded ? "check-circle" : "warning"
                spinning: panel.actions.rolloutRunning
                color: panel.actions.rolloutRunning ? AppTheme.accent
                                              : panel.actions.rolloutSucceeded ? AppTheme.green : AppTheme.amber
            }
            AppLabel {
                objectName: "rolloutTitle"
                Layout.fillWidth: true
                text: "Rollout of " + panel.actions.rolloutTitle
                elide: Text.ElideRight
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeSmall
                font.bold: true
            }
            PanelIconButton {
                objectName: "rolloutClose"
                text: panel.actions.rolloutRunning ? "Close (stops following the rollout)" : "Close"
                iconName: "close"
                onClicked: panel.closeRequested()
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
                text: panel.actions.rolloutText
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
