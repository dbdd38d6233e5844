import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// "Since…" of the log range: asks from when the log is fetched (local time, or RFC 3339 with
// its offset). Checked only on "Show"; a valid start is chosen and the dialog closes.
DialogFrame {
    id: dialog

    required property LogSession session

    function choose() {
        startField.message = dialog.session.chooseStartTime(startField.text);
        if (startField.message.length === 0)
            finish(startField.text);
    }

    objectName: "logStartTimeDialog"
    title: "Logs Since"
    iconName: "schedule"
    lineColor: AppTheme.accent

    Component.onCompleted: startField.text = session.suggestedStartTime()
    onOpened: startField.forceInputFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 440
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingSmall

            DialogTextField {
                id: startField
                objectName: "logStartTime"
                label: "Start Time"
                placeholderText: "2026-01-05 08:30"
                Layout.fillWidth: true
            }

            AppLabel {
                text: "Local time as YYYY-MM-DD HH:MM[:SS], or RFC 3339 such as 2026-01-05T08:30:00Z"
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
                objectName: "showButton"
                text: "Show"
                onClicked: dialog.choose()
            }
        }
    }
}
