pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts

import Quillmar

// Asks which port of a pod to forward (one it declares, or typed) and from which local port;
// ends with {remotePort, localPort} (localPort null: any free one). Checked only on "Forward".
DialogFrame {
    id: dialog

    property string podName
    // The pod's declared ports (ContainerPort records); the first TCP one is proposed.
    property var ports: []
    readonly property var choices: PortFields.choices(ports)

    function forward() {
        remoteField.message = PortFields.remotePort(remoteField.text);
        localField.message = PortFields.localPort(localField.text);
        if (remoteField.message.length === 0 && localField.message.length === 0)
            finish({
                "remotePort": PortFields.value(remoteField.text),
                "localPort": PortFields.value(localField.text)
            });
    }

    objectName: "portForwardDialog"
    title: "Forward a Port"
    iconName: "cloud"
    lineColor: AppTheme.accent

    Component.onCompleted: {
        if (choices.length > 0)
            remoteField.text = String(choices[0].port);
    }
    onOpened: remoteField.forceInputFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 440
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingSmall

            AppLabel {
                objectName: "forwardPodName"
                text: "Pod: " + dialog.podName
                color: AppTheme.mutedText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }

            AppLabel {
                objectName: "portChoicesHint"
                text: dialog.choices.length > 0 ? "Ports the pod declares"
                                                : "The pod declares no TCP port: type the one it listens on."
                color: AppTheme.mutedText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeHint
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Flow {
                objectName: "portChoices"
                visible: dialog.choices.length > 0
                spacing: AppTheme.spacingSmall
                Layout.fillWidth: true
                Layout.bottomMargin: AppTheme.spacingTiny

                Repeater {
                    model: dialog.choices

                    delegate: OutlinedButton {
                        id: choice

                        required property var modelData
                        required property int index

                        objectName: "portChoice" + index
                        text: modelData.label
                        font.pixelSize: AppTheme.textSizeSmall
                        // Long container names stay within the dialog.
                        width: Math.min(implicitWidth, dialog.availableWidth - 2 * AppTheme.spacingXLarge)
                        accentColor: remoteField.text.trim() === String(modelData.port) ? AppTheme.accent
                                                                                        : AppTheme.mutedText
                        onClicked: remoteField.text = String(modelData.port)
                    }
                }
            }

            DialogTextField {
                id: remoteField

                objectName: "remotePort"
                label: "Pod Port"
                placeholderText: "8080"
                Layout.fillWidth: true
            }

            DialogTextField {
                id: localField

                objectName: "localPort"
                label: "Local Port"
                placeholderText: "any free port"
                Layout.fillWidth: true
            }

            AppLabel {
                text: "Empty: any free local port. The forward listens on 127.0.0.1 only."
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
                objectName: "forwardButton"
                text: "Forward"
                onClicked: dialog.forward()
            }
        }
    }
}
