import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

import Quillmar

// Asks for the first cluster: a name and a kubeconfig file. The router replaces this screen
// once the cluster is stored; until the callback fails, the form stays disabled.
Item {
    id: screen

    required property AppRouterState router
    property FilePicker filePicker: null
    readonly property alias setupState: setupState

    objectName: "configSetupScreen"

    ConfigSetupState {
        id: setupState

        router: screen.router
        filePicker: screen.filePicker
        onSnackBar: (text, kind) => screen.ApplicationWindow.window.showSnackBar(text, kind)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Rectangle {
        id: appBar

        width: parent.width
        height: AppTheme.barHeight
        color: AppTheme.surface

        Image {
            objectName: "setupLogo"
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spacingMedium
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Quillmar/images/logo.png"
            sourceSize.height: 32
            height: 32
            fillMode: Image.PreserveAspectFit
        }
    }

    Flickable {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: card.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Card {
            id: card

            objectName: "setupCard"
            x: (parent.width - width) / 2
            y: AppTheme.spacingXXLarge
            width: Math.min(600, screen.width) - 16
            height: form.implicitHeight + 48

            ColumnLayout {
                id: form

                anchors.fill: parent
                anchors.margins: AppTheme.spacingXXLarge
                spacing: AppTheme.spacingXLarge

                AppLabel {
                    text: "Add Cluster Configuration"
                    color: AppTheme.text
                    font.pixelSize: AppTheme.textSizeHeadline
                    font.bold: true
                }

                AppLabel {
                    text: "Configuration Name"
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.textSizeSmall
                    // The label sits close above its field.
                    Layout.bottomMargin: AppTheme.spacingCompact - form.spacing
                }

                AppTextField {
                    id: nameField

                    objectName: "configNameField"
                    Layout.fillWidth: true
                    enabled: !setupState.isSubmitting
                    text: setupState.name
                    placeholderText: "e.g., production, staging, local"
                    leftPadding: tagIcon.x + tagIcon.width + AppTheme.spacingSmall
                    onTextEdited: setupState.name = text
                    // Enter does nothing here.
                    Keys.onReturnPressed: event => event.accepted = true
                    Keys.onEnterPressed: event => event.accepted = true

                    AppIcon {
                        id: tagIcon

                        x: AppTheme.spacingMedium
                        anchors.verticalCenter: parent.verticalCenter
                        name: "label"
                        color: AppTheme.mutedText
                    }
                }

                Rectangle {
                    objectName: "fileBox"
                    Layout.fillWidth: true
                    height: 48
                    radius: AppTheme.radiusSmall
                    color: "transparent"
                    border.width: 1
                    border.color: setupState.selectedFilePath != null ? AppTheme.green : AppTheme.mutedText

                    AppIcon {
                        id: fileIcon

                        x: AppTheme.spacingMedium
                        anchors.verticalCenter: parent.verticalCenter
                        name: setupState.selectedFilePath != null ? "check-circle" : "folder"
                        color: setupState.selectedFilePath != null ? AppTheme.green : AppTheme.mutedText
                    }

                    AppLabel {
                        objectName: "fileBoxText"
                        anchors.left: fileIcon.right
                        anchors.leftMargin: AppTheme.spacingSnug
                        anchors.right: parent.right
                        anchors.rightMargin: AppTheme.spacingMedium
                        anchors.verticalCenter: parent.verticalCenter
                        text: setupState.selectedFilePath != null ? setupState.selectedFilePath : "No file selected"
                        color: setupState.selectedFilePath != null ? AppTheme.text : AppTheme.mutedText
                        elide: Text.ElideMiddle
                    }
                }

                FilledButton {
                    objectName: "selectFileButton"
                    enabled: !setupState.isSubmitting
                    text: "Select Kube Config File"
                    iconName: "file-open"
                    fillColor: AppTheme.accent
                    onClicked: setupState.pickConfigFile()
                }

                FilledButton {
                    id: submitButton

                    objectName: "submitButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    enabled: !setupState.isSubmitting
                    text: setupState.isSubmitting ? "" : "Add Configuration"
                    font.bold: true
                    fillColor: AppTheme.green
                    keepFillWhenDisabled: setupState.isSubmitting
                    onClicked: setupState.submitConfig()

                    BusyIndicator {
                        objectName: "submitSpinner"
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        visible: setupState.isSubmitting
                        running: visible
                        Material.accent: AppTheme.spinnerOnFill
                    }
                }
            }
        }
    }
}
