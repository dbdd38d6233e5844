import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Asks for the five values of a docker-registry secret; ends with a map of them, each trimmed
// (the password too). All five are checked at once, only on "Create". The password field is
// masked and emptied as soon as the dialog closes; the password is never logged or shown.
DialogFrame {
    id: dialog

    function create() {
        nameField.message = Validators.secretName(nameField.text);
        serverField.message = Validators.registryServer(serverField.text);
        usernameField.message = Validators.username(usernameField.text);
        passwordField.message = Validators.password(passwordField.text);
        emailField.message = Validators.email(emailField.text);
        for (const field of [nameField, serverField, usernameField, passwordField, emailField]) {
            if (field.message.length > 0)
                return;
        }
        finish({
            "name": Validators.trimmed(nameField.text),
            "server": Validators.trimmed(serverField.text),
            "username": Validators.trimmed(usernameField.text),
            "password": Validators.trimmed(passwordField.text),
            "email": Validators.trimmed(emailField.text)
        });
    }

    objectName: "createSecretDialog"
    title: "Create Docker Registry Secret"
    iconName: "key"
    lineColor: AppTheme.amber

    // No field takes the focus on open: the dialog itself holds it (Escape still works).
    // Before the dialog reports its value: the password leaves the field (and, since a new
    // text resets it, the field's undo history) as soon as the dialog starts to close.
    onAboutToHide: passwordField.text = ""

    ColumnLayout {
        // Sized by the dialog, which can be lower than the content: it then scrolls.
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroll
            objectName: "secretScroll"
            Layout.preferredWidth: 560
            Layout.fillHeight: true
            Layout.preferredHeight: form.implicitHeight + 40
            contentWidth: availableWidth
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: form
                x: 20
                y: 20
                width: scroll.availableWidth - 40
                spacing: AppTheme.spacingRoomy

                DialogTextField {
                    id: nameField
                    objectName: "secretName"
                    label: "Secret Name"
                    placeholderText: "my-registry-secret"
                    Layout.fillWidth: true
                }
                DialogTextField {
                    id: serverField
                    objectName: "registryServer"
                    label: "Registry Server"
                    placeholderText: "docker.io"
                    Layout.fillWidth: true
                }
                DialogTextField {
                    id: usernameField
                    objectName: "username"
                    label: "Username"
                    placeholderText: "username"
                    Layout.fillWidth: true
                }
                DialogTextField {
                    id: passwordField
                    objectName: "password"
                    label: "Password"
                    placeholderText: "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                    echoMode: TextInput.Password
                    input.passwordMaskDelay: 0
                    input.inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    Layout.fillWidth: true
                }
                DialogTextField {
                    id: emailField
                    objectName: "email"
                    label: "Email"
                    placeholderText: "user@example.com"
                    Layout.fillWidth: true
                }
            }
        }

        DialogFooter {
            Layout.topMargin: AppTheme.spacingTiny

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
