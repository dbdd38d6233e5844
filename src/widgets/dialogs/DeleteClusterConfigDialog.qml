import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Confirms the removal of a cluster: ends with true ("Delete"), false ("Cancel") or null when
// closed otherwise. Set `configName` and `configPath` before opening.
DialogFrame {
    id: dialog

    property string configName
    property string configPath

    objectName: "deleteClusterConfigDialog"
    title: "Delete Cluster Config"
    iconName: "warning"
    lineColor: AppTheme.red

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 480
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingRoomy

            AppLabel {
                text: "Are you sure you want to delete this cluster configuration?"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeBody
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "configBox"
                Layout.fillWidth: true
                implicitHeight: boxText.implicitHeight + 24
                color: AppTheme.background
                border.color: AppTheme.amber
                border.width: 1
                radius: AppTheme.radiusSmall

                ColumnLayout {
                    id: boxText
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: AppTheme.spacingMedium
                    spacing: AppTheme.spacingTiny
                    AppLabel {
                        objectName: "configNameText"
                        text: "Name: " + dialog.configName
                        color: AppTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSizeBody
                        font.bold: true
                        wrapMode: Text.WrapAnywhere
                        Layout.fillWidth: true
                    }
                    AppLabel {
                        objectName: "configPathText"
                        text: "Path: " + dialog.configPath
                        color: AppTheme.mutedText
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSizeSmall
                        wrapMode: Text.WrapAnywhere
                        Layout.fillWidth: true
                    }
                }
            }

            AppLabel {
                text: "This will remove the cluster from your config.yaml file."
                color: AppTheme.mutedText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeHint
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        DialogFooter {
            OutlinedButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: dialog.finish(false)
            }
            DialogButton {
                objectName: "deleteButton"
                text: "Delete"
                fillColor: AppTheme.red
                onClicked: dialog.finish(true)
            }
        }
    }
}
