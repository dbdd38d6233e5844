import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Asks where to save the shown logs and in which form (as shown, whole, or raw as fetched);
// answers the LogSaver seam once closed. The path is typed (a proposed name in the documents
// folder) or chosen with Browse. Saving over an existing file asks first, in the dialog, naming
// the file.
DialogFrame {
    id: dialog

    property LogSaver saver: null
    property FilePicker filePicker: null
    // The path proposed when the dialog opens.
    property string suggestedPath
    // The file at the typed path exists, and the user was asked whether to replace it.
    property bool askingToReplace: false
    property bool answered: false

    function fileName(path) {
        return path.substring(path.lastIndexOf("/") + 1);
    }

    function chosenForm() {
        if (rawChoice.checked)
            return LogSaver.Raw;
        return wholeChoice.checked ? LogSaver.Whole : LogSaver.Shown;
    }

    // The save form of the file dialog, from the path typed so far; a cancel keeps that path.
    function browse() {
        if (!dialog.filePicker)
            return;
        dialog.filePicker.pickSaveFile("Save Logs As", pathField.text.trim()).then(path => {
            if (typeof path === "string" && path.length > 0) {
                pathField.text = path;
                pathField.message = "";
            }
            pathField.forceInputFocus();
        });
    }

    function save() {
        const path = pathField.text.trim();
        if (path.length === 0) {
            pathField.message = "Enter a file name";
            return;
        }
        if (!dialog.askingToReplace && dialog.saver && dialog.saver.fileExists(path)) {
            dialog.askingToReplace = true;
            return;
        }
        finish({ path: path, form: dialog.chosenForm(), replace: dialog.askingToReplace });
    }

    objectName: "logSaveDialog"
    title: "Save Logs"
    iconName: "folder-open"
    lineColor: AppTheme.amber

    Component.onCompleted: pathField.text = suggestedPath
    onOpened: pathField.forceInputFocus()
    onClosedWith: (value) => {
        answered = true;
        if (!dialog.saver)
            return;
        if (value)
            dialog.saver.accept(value.path, value.form, value.replace);
        else
            dialog.saver.reject();
    }
    // Gone without closing (its screen went away): the save is cancelled, not left waiting.
    Component.onDestruction: {
        if (!answered && dialog.saver)
            dialog.saver.reject();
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
                trailingSpace: 36
                Layout.fillWidth: true

                DialogIconButton {
                    objectName: "logSaveBrowse"
                    parent: pathField.input
                    anchors.right: parent.right
                    anchors.rightMargin: AppTheme.spacingTiny
                    anchors.verticalCenter: parent.verticalCenter
                    visible: dialog.filePicker !== null
                    iconName: "folder-open"
                    iconColor: AppTheme.amber
                    tip: "Browse"
                    onClicked: dialog.browse()
                }
            }

            Connections {
                target: pathField.input

                function onAccepted() {
                    dialog.save();
                }
                // Another path: the question was about the one before.
                function onTextChanged() {
                    dialog.askingToReplace = false;
                }
            }

            Label {
                objectName: "logSaveReplaceQuestion"
                Layout.fillWidth: true
                visible: dialog.askingToReplace
                text: dialog.fileName(pathField.text.trim()) + " exists already. Replace it?"
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.amber
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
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
            RadioButton {
                id: rawChoice

                objectName: "logSaveRaw"
                text: "Raw (every line as fetched)"
            }
            Label {
                objectName: "logSaveFormNote"
                Layout.fillWidth: true
                text: rawChoice.checked
                      ? "Raw keeps the log's control characters and terminal escape sequences "
                        + "as fetched: a terminal that shows the file may act on them."
                      : "Control characters and terminal escape sequences are left out."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: rawChoice.checked ? AppTheme.amber : AppTheme.mutedText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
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
                text: dialog.askingToReplace ? "Replace" : "Save"
                onClicked: dialog.save()
            }
        }
    }
}
