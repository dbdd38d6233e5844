pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The loading view: a spinner and, under it, every kubectl run that has held it for longer than
// the threshold, with its command line and a "Stop" button (a watch or a port-forward never
// ends on its own). Without a provider, while the configuration itself is read, the spinner only.
Rectangle {
    id: page

    property AppProvider provider
    // Whether the spinner turns; the body binds it to its loading state.
    property bool active: true
    readonly property var slowCommands: provider ? provider.slowCommands : []

    objectName: "loadingPage"
    color: AppTheme.background

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        spacing: AppTheme.spacingLarge

        // Drawn here rather than by the style: the style's spinner (an animated scene-graph
        // node) stayed blank when it was created with the home screen on its first load, so the
        // body showed nothing while the first listings ran.
        Canvas {
            id: spinner

            readonly property bool running: page.active

            objectName: "loadingIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            onPaint: {
                const context = getContext("2d");
                context.reset();
                context.lineWidth = 4;
                context.lineCap = "round";
                context.strokeStyle = AppTheme.accent;
                context.beginPath();
                context.arc(width / 2, height / 2, width / 2 - 4, 0, Math.PI * 1.5);
                context.stroke();
            }

            NumberAnimation on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: spinner.running && spinner.visible
            }
        }

        Repeater {
            model: page.slowCommands

            delegate: Column {
                id: slowRow

                required property var modelData

                objectName: "slowCommand"
                width: parent.width
                spacing: AppTheme.spacingSmall

                AppLabel {
                    objectName: "slowCommandLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    text: slowRow.modelData.commandLine
                    color: AppTheme.mutedText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textSizeSmall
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
