import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// How many pods the selected pod's workload should run: a whole number from 0 to maxReplicas,
// the current count shown. Closes with the number (null when cancelled); a count that is not one
// keeps the dialog open with a message under the field.
DialogFrame {
    id: dialog

    required property string workloadLabel // "deployment/web in default"
    required property int currentCount
    readonly property int maxReplicas: 1000

    function confirm() {
        if (!opened)
            return;
        const text = countField.text.trim();
        const n = /^[0-9]{1,4}$/.test(text) ? parseInt(text, 10) : -1;
        if (n < 0 || n > maxReplicas) {
            countField.message = "A whole number from 0 to " + maxReplicas;
            return;
        }
        finish(n);
    }

    objectName: "scaleWorkloadDialog"
    title: "Scale"
    iconName: "arrow-upward"

    onOpened: countField.forceInputFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 400
            Layout.maximumWidth: dialog.parent ? dialog.parent.width - 72 : 400
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingMedium

            AppLabel {
                objectName: "scaleWorkloadName"
                Layout.fillWidth: true
                text: dialog.workloadLabel
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeBody
            }
            AppLabel {
                objectName: "scaleWorkloadCurrent"
                Layout.fillWidth: true
                text: "Pods now: " + dialog.currentCount
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.textSizeSmall
            }
            DialogTextField {
                id: countField

                objectName: "scaleWorkloadCount"
                Layout.fillWidth: true
                label: "Replicas"
                text: String(dialog.currentCount)
                input.maximumLength: 4
                input.inputMethodHints: Qt.ImhDigitsOnly
                input.onAccepted: dialog.confirm()
                input.onTextEdited: countField.message = ""
            }
        }

        DialogFooter {
            OutlinedButton {
                objectName: "scaleWorkloadCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "scaleWorkloadConfirm"
                text: "Scale"
                onClicked: dialog.confirm()
            }
        }
    }
}
