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
    lineColor: AppTheme.accent

    onOpened: commandInput.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: AppTheme.spacingCompact

        ColumnLayout {
            Layout.preferredWidth: 600
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingCompact

            AppLabel {
                text: "kubectl Command"
                color: AppTheme.mutedText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
            }

            Rectangle {
                objectName: "commandBox"
                Layout.fillWidth: true
                // Up to three lines, then the field scrolls.
                implicitHeight: Math.min(commandInput.implicitHeight,
                                         3 * fontInfo.height + commandInput.topPadding + commandInput.bottomPadding)
                color: AppTheme.field
                radius: AppTheme.radiusSmall
                border.color: commandInput.activeFocus ? AppTheme.green : (dialog.message.length > 0 ? AppTheme.red : AppTheme.mutedText)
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
                    textFormat: Text.PlainText
                    color: AppTheme.mutedText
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
                        textFormat: TextEdit.PlainText
                        placeholderText: "get pods --all-namespaces"
                        placeholderTextColor: AppTheme.mutedText
                        color: AppTheme.text
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSizeBody
                        leftPadding: 0
                        rightPadding: AppTheme.spacingMedium
                        topPadding: AppTheme.spacingSnug
                        bottomPadding: AppTheme.spacingSnug
                        background: null
                    }
                }
            }

            AppLabel {
                objectName: "commandMessage"
                visible: dialog.message.length > 0
                text: dialog.message
                color: AppTheme.red
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
            }

            AppLabel {
                text: "Command will execute with current cluster and namespace context"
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
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "executeButton"
                text: "Execute"
                onClicked: dialog.execute()
            }
        }
    }
}
