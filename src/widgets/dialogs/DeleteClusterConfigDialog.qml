import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Confirms the removal of a cluster: ends with true ("Delete"), false ("Cancel") or null when
// closed otherwise. Set `configName` and `configPath` before opening.
DialogFrame {
    id: dialog

    property string configName
    property string configPath

    objectName: "deleteClusterConfigDialog"
    title: "Delete Cluster Config"
    iconName: "warning"
    lineColor: "#F85149"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 480
            Layout.margins: 20
            spacing: 14

            Label {
                text: "Are you sure you want to delete this cluster configuration?"
                color: "#F0F6FC"
                font.family: "JetBrains Mono"
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "configBox"
                Layout.fillWidth: true
                implicitHeight: boxText.implicitHeight + 24
                color: "#0D1117"
                border.color: "#D29922"
                border.width: 1
                radius: 4

                ColumnLayout {
                    id: boxText
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 12
                    spacing: 4
                    Label {
                        objectName: "configNameText"
                        text: "Name: " + dialog.configName
                        color: "#F0F6FC"
                        font.family: "JetBrains Mono"
                        font.pixelSize: 14
                        font.bold: true
                        wrapMode: Text.WrapAnywhere
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "configPathText"
                        text: "Path: " + dialog.configPath
                        color: "#B1BAC4"
                        font.family: "JetBrains Mono"
                        font.pixelSize: 12
                        wrapMode: Text.WrapAnywhere
                        Layout.fillWidth: true
                    }
                }
            }

            Label {
                text: "This will remove the cluster from your config.yaml file."
                color: "#B1BAC4"
                font.family: "JetBrains Mono"
                font.pixelSize: 11
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            DialogButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: dialog.finish(false)
            }
            DialogButton {
                objectName: "deleteButton"
                text: "Delete"
                filled: true
                fillColor: "#F85149"
                onClicked: dialog.finish(true)
            }
        }
    }
}
