import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The body of the home screen: the first state that holds, in this order: loading, error,
// no cluster selected, the three panes. The panes stay built while hidden, so a reload does not
// rebuild them and the selection shows again unchanged.
Item {
    id: body

    required property AppProvider provider
    required property HomeScreenState homeState
    readonly property string bodyState: provider.isLoading ? "loading"
                                      : provider.error != null ? "error"
                                      : provider.currentConfig == null ? "noCluster" : "panes"

    objectName: "homeBody"

    BusyIndicator {
        objectName: "bodyLoading"
        anchors.centerIn: parent
        visible: body.bodyState === "loading"
        running: visible
        Material.accent: AppTheme.accent
    }

    Column {
        objectName: "bodyError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        spacing: 16
        visible: body.bodyState === "error"

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            name: "error"
            color: AppTheme.red
        }

        Label {
            objectName: "bodyErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: body.bodyState === "error" ? "Error: " + body.provider.error : ""
            color: AppTheme.red
        }

        FilledButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            onClicked: body.homeState.retry()
        }
    }

    Column {
        objectName: "bodyNoCluster"
        anchors.centerIn: parent
        spacing: 12
        visible: body.bodyState === "noCluster"

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            name: "cloud-off"
            color: AppTheme.mutedText
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No cluster selected"
            color: AppTheme.mutedText
            font.pixelSize: 20
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Select a cluster from the dropdown above"
            color: AppTheme.mutedText
        }
    }

    Item {
        id: panes

        objectName: "bodyPanes"
        anchors.fill: parent
        visible: body.bodyState === "panes"

        // 1 : 1 : 3, less the two dividers.
        readonly property real unit: (width - 2) / 5

        Column {
            id: namespacePane

            x: 0
            width: panes.unit
            height: parent.height

            PaneHeader {
                id: namespaceHeader

                width: parent.width
                objectName: "namespacesHeader"
                iconName: "folder"
                text: "Namespaces (" + body.provider.namespaceCount + ")"
            }

            NamespaceList {
                width: parent.width
                height: parent.height - namespaceHeader.height
                provider: body.provider
                homeState: body.homeState
            }
        }

        Rectangle {
            x: namespacePane.width
            width: 1
            height: parent.height
            color: AppTheme.field
        }

        Column {
            id: podPane

            x: namespacePane.width + 1
            width: panes.unit
            height: parent.height

            PaneHeader {
                id: podHeader

                width: parent.width
                objectName: "podsHeader"
                iconName: "pod"
                text: "Pods (" + body.provider.podCount + ")"
                      + (body.provider.currentNamespace == null ? " (All Namespaces)"
                                                                : " in " + body.provider.currentNamespace)
            }

            PodList {
                width: parent.width
                height: parent.height - podHeader.height
                provider: body.provider
                homeState: body.homeState
            }
        }

        Rectangle {
            x: podPane.x + podPane.width
            width: 1
            height: parent.height
            color: AppTheme.field
        }

        Column {
            x: podPane.x + podPane.width + 1
            width: parent.width - x
            height: parent.height

            PaneHeader {
                id: detailsHeader

                width: parent.width
                objectName: "detailsHeader"
                iconName: "info"
                text: "Details & Logs"
            }

            DetailsPanel {
                width: parent.width
                height: parent.height - detailsHeader.height
                homeState: body.homeState
                provider: body.provider
            }
        }
    }
}
