import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The loading view: a spinner and, under it, every kubectl run that has held it for longer than
// the threshold, with its command line and a "Stop" button (a watch or a port-forward never
// ends on its own). Without a provider, while the configuration itself is read, the spinner only.
Rectangle {
    id: page

    property AppProvider provider: null
    // Bound by the owner to the state it shows, never to `visible`: an item is not yet visible
    // while it is being created, and the style's spinner that starts stopped and is switched on
    // in its first frame fades in through an animator that did not draw on the first load.
    property bool active: true
    readonly property var slowCommands: provider ? provider.slowCommands : []

    objectName: "loadingPage"
    color: AppTheme.background

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        spacing: 16

        BusyIndicator {
            objectName: "loadingIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            running: page.active
            Material.accent: AppTheme.accent
        }

        Repeater {
            model: page.slowCommands

            delegate: Column {
                id: slowRow

                required property var modelData

                objectName: "slowCommand"
                width: parent.width
                spacing: 8

                Label {
                    objectName: "slowCommandLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    text: slowRow.modelData.commandLine
                    color: AppTheme.mutedText
                    font.family: "JetBrains Mono"
                    font.pixelSize: 12
                }

                FilledButton {
                    objectName: "stopCommandButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Stop"
                    fillColor: AppTheme.red
                    onClicked: page.provider.stopCommand(slowRow.modelData.id)
                }
            }
        }
    }
}
