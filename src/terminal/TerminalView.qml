import QtQuick
import Quillmar

// A terminal session: its screen, and once its program has ended, the exit text under the
// still-readable screen. Usable anywhere: give it a TerminalSession and start it.
Rectangle {
    id: view

    property TerminalSession session: null
    readonly property alias terminal: terminal

    color: AppTheme.background

    TerminalItem {
        id: terminal

        objectName: "terminalItem"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: exitBar.visible ? exitBar.top : parent.bottom
        anchors.margins: AppTheme.spacingTiny
        session: view.session
        fontFamily: AppTheme.fontFamily
        fontPixelSize: AppTheme.textSizeList
        focus: true
    }

    Rectangle {
        id: exitBar

        objectName: "terminalExitBar"
        visible: view.session !== null && view.session.ended
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: exitText.implicitHeight + 2 * AppTheme.spacingSmall
        color: AppTheme.surface

        Text {
            id: exitText

            objectName: "terminalExitText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.spacingMedium
            textFormat: Text.PlainText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeSmall
            color: view.session !== null && (view.session.crashed || view.session.exitCode !== 0)
                   ? AppTheme.red : AppTheme.mutedText
            text: view.session !== null ? view.session.exitText : ""
        }
    }
}
