import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Asks for the name of a new namespace; ends with it trimmed. Checked only on "Create": Enter in
// the field does nothing, as in the other forms.
DialogFrame {
    id: dialog

    function create() {
        nameField.message = Validators.namespaceName(nameField.text);
        if (nameField.message.length === 0)
            finish(Validators.trimmed(nameField.text));
    }

    objectName: "createNamespaceDialog"
    title: "Create Namespace"
    iconName: "plus"
    lineColor: "#3FB950"

    onOpened: nameField.forceInputFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 440
            Layout.margins: 20
            spacing: 8

            DialogTextField {
                id: nameField
                objectName: "namespaceName"
                label: "Namespace Name"
                placeholderText: "my-namespace"
                Layout.fillWidth: true
            }

            Label {
                text: "Use lowercase letters, numbers, and hyphens only"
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
                objectName: "createButton"
                text: "Create"
                filled: true
                onClicked: dialog.create()
            }
        }
    }
}
