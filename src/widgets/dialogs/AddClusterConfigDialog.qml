import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Asks for a cluster name and a kubeconfig file; ends with {name, path}, both trimmed, or null.
// "Add" with either of them blank does nothing. The file is only named, never opened.
DialogFrame {
    id: dialog

    property var filePicker: null

    // Runs the file-open dialog (no extension filter: any file may be a kubeconfig). A cancel
    // or a failure of the dialog leaves the path as it was; the name keeps what was typed.
    function pickFile() {
        if (!filePicker)
            return;
        const pending = filePicker.pickFile("Select Kubeconfig File", []);
        const take = function (path) {
            if (typeof path === "string" && path.length > 0)
                pathField.text = path;
        };
        if (pending && typeof pending.then === "function")
            pending.then(take);
        else
            take(pending);
    }

    function add() {
        const name = Validators.trimmed(nameField.text);
        const path = Validators.trimmed(pathField.text);
        if (name.length === 0 || path.length === 0)
            return;
        finish({
            "name": name,
            "path": path
        });
    }

    objectName: "addClusterConfigDialog"
    title: "Add Cluster Config"
    iconName: "plus"
    lineColor: AppTheme.green

    onOpened: nameField.forceInputFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 500
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingRoomy

            DialogTextField {
                id: nameField
                objectName: "configName"
                label: "Config Name"
                placeholderText: "my-cluster"
                Layout.fillWidth: true
            }

            DialogTextField {
                id: pathField
                objectName: "kubeconfigFile"
                label: "Kubeconfig File"
                placeholderText: "Select kubeconfig file"
                readOnly: true
                trailingSpace: 36
                Layout.fillWidth: true

                MouseArea {
                    objectName: "kubeconfigFileArea"
                    parent: pathField.input
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.pickFile()
                }
                DialogIconButton {
                    objectName: "browseButton"
                    parent: pathField.input
                    anchors.right: parent.right
                    anchors.rightMargin: AppTheme.spacingTiny
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "folder-open"
                    iconColor: AppTheme.accent
                    tip: "Browse"
                    onClicked: dialog.pickFile()
                }
            }

            AppLabel {
                text: "Click the field or folder icon to select a kubeconfig file"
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
                objectName: "addButton"
                text: "Add"
                onClicked: dialog.add()
            }
        }
    }
}
