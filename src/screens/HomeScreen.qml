import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The home screen: top bar, the body in one of its four states, the floating refresh button and
// the dialogs. Screen-local state (selected pod, logs, filter, checkpoints) is in homeState.
Item {
    id: root

    required property AppProvider provider
    property FilePicker filePicker: null
    readonly property alias homeState: homeState
    readonly property alias dialogs: dialogs
    // The keyboard focus is in a text field: Delete edits text there.
    readonly property bool typing: {
        const focused = root.Window.activeFocusItem;
        return focused !== null && focused.cursorPosition !== undefined && focused.readOnly === false;
    }

    objectName: "homeScreen"

    HomeScreenState {
        id: homeState

        provider: root.provider
        onSnackBar: (text, kind) => root.ApplicationWindow.window.showSnackBar(text, kind)
    }

    Connections {
        target: homeState.dialogFlows

        function onCommandResultReady(title: string, result: var) {
            dialogs.showCommandResult(title, result);
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    // Keys of the whole screen, each named in the tooltip of what it does. F5 is the details
    // panel's (refresh logs) while the keyboard focus is there.
    Shortcut {
        sequence: "F5"
        enabled: !body.detailsHaveFocus
        onActivated: homeState.refresh()
    }
    Shortcut {
        sequence: "Ctrl+Shift+E"
        enabled: body.bodyState === "panes" && homeState.selectedPod != null
        onActivated: body.openShell()
    }
    Shortcut {
        sequence: "Ctrl+K"
        onActivated: dialogs.openClusterConfig()
    }
    Shortcut {
        sequence: "Delete"
        enabled: !root.typing && body.bodyState === "panes" && homeState.selectedPod != null
        onActivated: body.openDeleteDialog()
    }

    HomeTopBar {
        id: topBar

        anchors.left: parent.left
        anchors.right: parent.right
        provider: root.provider
        onCreateNamespaceClicked: dialogs.openCreateNamespace()
        onCreateSecretClicked: dialogs.openCreateSecret()
        onCustomCommandClicked: dialogs.openCustomCommand()
        onRefreshClicked: homeState.refresh()
        onClusterSelectorClicked: dialogs.openClusterConfig()
    }

    HomeBody {
        id: body

        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        provider: root.provider
        homeState: homeState
        filePicker: root.filePicker
        floatingClearance: fab.visible ? fab.height + fab.anchors.margins : 0
    }

    AbstractButton {
        id: fab

        objectName: "floatingRefreshButton"
        visible: root.provider.currentConfig != null
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: AppTheme.spacingXXLarge
        anchors.bottomMargin: AppTheme.spacingXXLarge + body.floatingLift
        width: 56
        height: 56
        hoverEnabled: true
        onClicked: homeState.refresh()

        background: Rectangle {
            radius: width / 2
            color: fab.down ? Qt.darker(AppTheme.accent, 1.2) : fab.hovered ? Qt.lighter(AppTheme.accent, 1.1) : AppTheme.accent
            border.width: 1
            border.color: Qt.darker(AppTheme.accent, 1.4)
        }

        AppIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            objectName: "floatingRefreshIcon"
            name: "refresh"
            color: AppTheme.background
            // F5, the top bar and this button all show a refresh under way here too.
            spinning: root.provider.isLoading || homeState.isLoadingLogs
        }
    }

    HomeDialogs {
        id: dialogs

        flows: homeState.dialogFlows
        provider: root.provider
        filePicker: root.filePicker
    }
}
