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
    lineColor: AppTheme.green

    onOpened: nameField.forceInputFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 440
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingSmall

            DialogTextField {
                id: nameField
                objectName: "namespaceName"
                label: "Namespace Name"
                placeholderText: "my-namespace"
                Layout.fillWidth: true
            }

            AppLabel {
                text: "Use lowercase letters, numbers, and hyphens only"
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
                objectName: "createButton"
                text: "Create"
                onClicked: dialog.create()
            }
        }
    }
}
