import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Asks where to save the shown logs and whether filtered (as shown) or whole; answers the
// LogSaver seam once closed. The path is typed: a proposed name in the documents folder.
DialogFrame {
    id: dialog

    property LogSaver saver: null

    function save() {
        const path = pathField.text.trim();
        if (path.length === 0) {
            pathField.message = "Enter a file name";
            return;
        }
        finish({ path: path, whole: wholeChoice.checked });
    }

    objectName: "logSaveDialog"
    title: "Save Logs"
    iconName: "folder-open"
    lineColor: AppTheme.amber

    onOpened: pathField.forceInputFocus()
    onClosedWith: (value) => {
        if (!dialog.saver)
            return;
        if (value)
            dialog.saver.accept(value.path, value.whole);
        else
            dialog.saver.reject();
    }

    Connections {
        target: dialog.saver

        function onRequested(suggestedPath) {
            pathField.text = suggestedPath;
            pathField.message = "";
            shownChoice.checked = true;
            dialog.open();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 520
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingSmall

            DialogTextField {
                id: pathField

                objectName: "logSavePath"
                label: "File"
                Layout.fillWidth: true
            }

            Connections {
                target: pathField.input

                function onAccepted() {
                    dialog.save();
                }
            }

            RadioButton {
                id: shownChoice

                objectName: "logSaveShown"
                text: "As shown (filtered and ordered)"
                checked: true
            }
            RadioButton {
                id: wholeChoice

                objectName: "logSaveWhole"
                text: "Whole (every line, in fetch order)"
            }
        }

        DialogFooter {
            OutlinedButton {
                objectName: "logSaveCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "logSaveButton"
                text: "Save"
                onClicked: dialog.save()
            }
        }
    }
}
