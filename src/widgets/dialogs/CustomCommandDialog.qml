import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Asks for one kubectl command line (without "kubectl", which is drawn in front) and ends with
// it trimmed. Checked only when "Execute" is pressed.
DialogFrame {
    id: dialog

    property string message

    function execute() {
        message = Validators.command(commandInput.text);
        if (message.length === 0)
            finish(Validators.trimmed(commandInput.text));
    }

    objectName: "customCommandDialog"
    title: "Execute Custom Command"
    iconName: "terminal"
    lineColor: "#39C5CF"

    onOpened: commandInput.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        ColumnLayout {
            Layout.preferredWidth: 600
            Layout.margins: 20
            spacing: 6

            Label {
                text: "kubectl Command"
                color: "#B1BAC4"
                font.family: "JetBrains Mono"
                font.pixelSize: 12
            }

            Rectangle {
                objectName: "commandBox"
                Layout.fillWidth: true
                // Up to three lines, then the field scrolls.
                implicitHeight: Math.min(commandInput.implicitHeight,
                                         3 * fontInfo.height + commandInput.topPadding + commandInput.bottomPadding)
                color: "#21262D"
                radius: 4
                border.color: commandInput.activeFocus ? "#3FB950" : (dialog.message.length > 0 ? "#F85149" : "#B1BAC4")
                border.width: commandInput.activeFocus ? 2 : 1

                FontMetrics {
                    id: fontInfo
                    font: commandInput.font
                }

                Text {
                    id: prefix
                    objectName: "commandPrefix"
                    x: 12
                    y: commandInput.topPadding
                    text: "kubectl "
                    color: "#B1BAC4"
                    font: commandInput.font
                }

                ScrollView {
                    anchors.fill: parent
                    anchors.leftMargin: prefix.x + prefix.width
                    clip: true
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    TextArea {
                        id: commandInput
                        objectName: "commandInput"
                        placeholderText: "get pods --all-namespaces"
                        placeholderTextColor: "#B1BAC4"
                        color: "#F0F6FC"
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        font.family: "JetBrains Mono"
                        font.pixelSize: 14
                        leftPadding: 0
                        rightPadding: 12
                        topPadding: 10
                        bottomPadding: 10
                        background: null
                    }
                }
            }

            Label {
                objectName: "commandMessage"
                visible: dialog.message.length > 0
                text: dialog.message
                color: "#F85149"
                font.family: "JetBrains Mono"
                font.pixelSize: 12
            }

            Label {
                text: "Command will execute with current cluster and namespace context"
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
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "executeButton"
                text: "Execute"
                filled: true
                onClicked: dialog.execute()
            }
        }
    }
}
