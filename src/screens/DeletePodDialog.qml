import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The confirmation before a pod is deleted: a fresh four-digit code per opening, which must be
// typed exactly (no trimming). A wrong code keeps the dialog open with the text as typed.
Dialog {
    id: dialog

    required property HomeScreenState homeState
    property string podName
    property string code

    // Opens for the selected pod with a new code and an empty field; nothing without a pod.
    function openForSelectedPod() {
        if (homeState.selectedPodName === null || homeState.selectedPodName === undefined)
            return;
        podName = homeState.selectedPodName;
        code = homeState.newConfirmationCode();
        codeField.text = "";
        open();
    }

    function confirm() {
        if (!opened) // a second press during the closing animation
            return;
        if (codeField.text === code) {
            close();
            homeState.deleteSelectedPod();
        } else {
            ApplicationWindow.window.showSnackBar("Invalid confirmation code", "error");
        }
    }

    objectName: "deletePodDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(440, parent ? parent.width - 32 : 440)
    padding: 20
    topPadding: 20
    font.family: AppTheme.fontFamily

    background: Rectangle {
        color: "#161B22"
        radius: 0
        border.color: "#21262D"
    }

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    header: Rectangle {
        implicitHeight: 52
        color: "#161B22"

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            DetailsIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                name: "warning"
                color: "#F85149"
            }
            Label {
                objectName: "deletePodTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "Delete Pod"
                color: "#F0F6FC"
                font.pixelSize: 18
                font.bold: true
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: "#F85149"
        }
    }

    contentItem: ColumnLayout {
        spacing: 16

        Label {
            objectName: "deletePodQuestion"
            Layout.fillWidth: true
            text: "Delete pod \"" + dialog.podName + "\"?"
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: "#F0F6FC"
            font.pixelSize: 14
        }

        Rectangle {
            Layout.fillWidth: true
            implicitWidth: codeColumn.implicitWidth + 32
            implicitHeight: codeColumn.implicitHeight + 24
            color: "#0D1117"
            border.color: "#D29922"
            radius: 4

            Column {
                id: codeColumn

                anchors.centerIn: parent
                spacing: 6

                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "CONFIRMATION CODE"
                    color: "#D29922"
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 1
                }
                TextEdit {
                    objectName: "confirmationCode"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialog.code
                    readOnly: true
                    selectByMouse: true
                    color: "#3FB950"
                    selectionColor: "#39C5CF"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 28
                    font.bold: true
                    font.letterSpacing: 8
                }
            }
        }

        Column {
            Layout.fillWidth: true
            spacing: 4

            Label {
                text: "Enter Code"
                color: "#B1BAC4"
                font.pixelSize: 12
            }

            TextField {
                id: codeField

                objectName: "confirmationInput"
                width: parent.width
                focus: true
                placeholderText: "0000"
                maximumLength: 4
                echoMode: TextInput.Normal
                // A numeric keyboard where there is one; letters are still accepted (and refused
                // only by the comparison).
                inputMethodHints: Qt.ImhPreferNumbers
                color: "#F0F6FC"
                font.family: AppTheme.fontFamily
                font.pixelSize: 16
            }
        }
    }

    footer: Rectangle {
        implicitHeight: 70
        color: "#161B22"

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Button {
                objectName: "deletePodCancel"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: dialog.close()

                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 38
                    radius: 4
                    color: "transparent"
                    border.color: "#B1BAC4"
                }
            }

            Button {
                id: confirmButton

                objectName: "deletePodConfirm"
                text: "Delete Pod"
                font.capitalization: Font.MixedCase
                onClicked: dialog.confirm()

                contentItem: Label {
                    text: confirmButton.text
                    color: "#F0F6FC"
                    font: confirmButton.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 110
                    implicitHeight: 38
                    radius: 4
                    color: confirmButton.down ? Qt.darker("#F85149", 1.2) : "#F85149"
                }
            }
        }
    }

    onOpened: codeField.forceActiveFocus()
    // The code and the typed text exist only while the dialog is open.
    onClosed: {
        code = "";
        codeField.text = "";
    }
}
