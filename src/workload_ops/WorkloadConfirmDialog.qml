import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// A yes-or-no question about the selected pod's workload (restart it, scale it to zero): closes
// with true when confirmed, null otherwise.
DialogFrame {
    id: dialog

    required property string question
    property string detail
    required property string confirmText
    property color confirmColor: AppTheme.accent

    objectName: "workloadConfirmDialog"
    iconName: "warning"
    lineColor: confirmColor

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 420
            Layout.maximumWidth: dialog.parent ? dialog.parent.width - 72 : 420
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingMedium

            AppLabel {
                objectName: "workloadConfirmQuestion"
                Layout.fillWidth: true
                text: dialog.question
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeBody
            }
            AppLabel {
                objectName: "workloadConfirmDetail"
                visible: dialog.detail.length > 0
                Layout.fillWidth: true
                text: dialog.detail
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.textSizeSmall
            }
        }

        DialogFooter {
            OutlinedButton {
                objectName: "workloadConfirmCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "workloadConfirmAccept"
                text: dialog.confirmText
                fillColor: dialog.confirmColor
                textColor: AppTheme.text
                onClicked: dialog.finish(true)
            }
        }
    }
}
