import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The confirmation before a pod is deleted: a fresh four-digit code per opening (the dialog is
// made for one opening), which must be typed exactly (no trimming). A wrong code keeps the dialog open with the text as typed.
DialogFrame {
    id: dialog

    required property HomeScreenState homeState
    // The pod named in the question and the code to type, given at opening.
    required property string podName
    required property string code
    // The root window (QuillmarApp), which shows the snack bar.
    readonly property var snackBarHost: ApplicationWindow.window

    function confirm() {
        if (!opened) // a second press during the closing animation
            return;
        if (codeField.text === code) {
            close();
            homeState.deletion.deleteSelectedPod();
        } else {
            snackBarHost.showSnackBar("Invalid confirmation code", "error");
        }
    }

    objectName: "deletePodDialog"
    title: "Delete Pod"
    iconName: "warning"
    lineColor: AppTheme.red

    onOpened: codeField.forceInputFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 400
            Layout.maximumWidth: dialog.parent ? dialog.parent.width - 72 : 400
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingLarge

            Label {
                objectName: "deletePodQuestion"
                Layout.fillWidth: true
                text: "Delete pod \"" + dialog.podName + "\"?"
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeBody
            }

            Rectangle {
                Layout.fillWidth: true
                implicitWidth: codeColumn.implicitWidth + 32
                implicitHeight: codeColumn.implicitHeight + 24
                color: AppTheme.background
                border.color: AppTheme.amber
                radius: AppTheme.radiusSmall

                Column {
                    id: codeColumn

                    anchors.centerIn: parent
                    spacing: AppTheme.spacingCompact

                    AppLabel {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "CONFIRMATION CODE"
                        color: AppTheme.amber
                        font.pixelSize: AppTheme.textSizeCaption
                        font.bold: true
                        font.letterSpacing: 1
                    }
                    TextEdit {
                        objectName: "confirmationCode"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: dialog.code
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        color: AppTheme.green
                        selectionColor: AppTheme.accent
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSizeCode
                        font.bold: true
                        font.letterSpacing: 8
                    }
                }
            }

            // Its input is "confirmationInput": at most four characters, plain, a numeric keyboard
            // where there is one; letters are still accepted (and refused only by the
            // comparison). Enter does nothing.
            DialogTextField {
                id: codeField

                objectName: "confirmation"
                Layout.fillWidth: true
                label: "Enter Code"
                placeholderText: "0000"
                input.maximumLength: 4
                input.inputMethodHints: Qt.ImhPreferNumbers
            }
        }

        DialogFooter {
            OutlinedButton {
                objectName: "deletePodCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "deletePodConfirm"
                text: "Delete Pod"
                fillColor: AppTheme.red
                textColor: AppTheme.text
                onClicked: dialog.confirm()
            }
        }
    }
}
