pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Logo, cluster selector, the auto-refresh choice and the four action buttons (always enabled).
Rectangle {
    id: bar

    required property AppProvider provider

    signal createNamespaceClicked
    signal createSecretClicked
    signal customCommandClicked
    signal refreshClicked
    signal clusterSelectorClicked

    objectName: "homeTopBar"
    height: 56
    color: AppTheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spacingMedium
        anchors.rightMargin: AppTheme.spacingSmall
        spacing: AppTheme.spacingLarge

        Image {
            objectName: "homeLogo"
            source: "qrc:/Quillmar/images/logo.png"
            sourceSize.height: 32
            Layout.preferredHeight: 32
            Layout.preferredWidth: 32 * (implicitWidth > 0 ? implicitWidth / implicitHeight : 1)
            fillMode: Image.PreserveAspectFit
        }

        // Takes what the fixed logo and buttons leave, up to its whole name, and shrinks first.
        ClusterSelector {
            provider: bar.provider
            onClicked: bar.clusterSelectorClicked()
            Layout.fillWidth: true
            Layout.minimumWidth: 72
            Layout.maximumWidth: implicitWidth
        }

        Item {
            Layout.fillWidth: true
        }

        // The live choice and the four actions, close together.
        RowLayout {
            spacing: 0

            PortForwardsButton {
                forwards: bar.provider.portForwards
            }

            LiveControl {
                provider: bar.provider
            }

            Repeater {
                model: [
                    { "key": "createNamespaceButton", "tip": "Create Namespace", "icon": "plus" },
                    { "key": "createSecretButton", "tip": "Create Docker Registry Secret", "icon": "key" },
                    { "key": "customCommandButton", "tip": "Execute Custom Command", "icon": "terminal" },
                    { "key": "refreshButton", "tip": "Refresh (F5)", "icon": "refresh" }
                ]

                delegate: ToolButton {
                    id: actionButton

                    required property var modelData

                    objectName: modelData.key
                    onClicked: {
                        switch (modelData.key) {
                        case "createNamespaceButton": bar.createNamespaceClicked(); break;
                        case "createSecretButton": bar.createSecretClicked(); break;
                        case "customCommandButton": bar.customCommandClicked(); break;
                        default: bar.refreshClicked();
                        }
                    }

                    AppToolTip {
                        visible: actionButton.hovered
                        delay: 500
                        text: actionButton.modelData.tip
                    }

                    AppIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        name: actionButton.modelData.icon
                        color: AppTheme.text
                        spinning: actionButton.modelData.key === "refreshButton" && bar.provider.isLoading
                    }
                }
            }
        }
    }
}
