pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The open terminals as tabs over the current one's screen. Each tab's view stays made while
// another is shown, so a program keeps running (and its screen keeps its state) behind it.
// Usable anywhere: give it a ShellTabs.
FocusScope {
    id: dock

    property ShellTabs tabs: null
    readonly property int count: tabs ? tabs.count : 0

    // The current terminal takes the keyboard (once it is shown).
    function focusCurrent() {
        focusLater.restart();
    }
    signal focusRequested

    objectName: "terminalDock"

    Connections {
        target: dock.tabs

        function onCurrentIndexChanged() {
            dock.focusCurrent();
        }
    }

    // After the turn that changed the current tab, when its view has become visible.
    Timer {
        id: focusLater

        interval: 0
        onTriggered: dock.focusRequested()
    }

    // Ctrl+Shift stays the application's while a terminal has the keyboard.
    Shortcut {
        sequence: "Ctrl+Shift+W"
        enabled: dock.count > 0
        onActivated: dock.tabs.close(dock.tabs.currentIndex)
    }
    Shortcut {
        sequence: "Ctrl+Shift+PgDown"
        enabled: dock.count > 1
        onActivated: dock.tabs.currentIndex = (dock.tabs.currentIndex + 1) % dock.count
    }
    Shortcut {
        sequence: "Ctrl+Shift+PgUp"
        enabled: dock.count > 1
        onActivated: dock.tabs.currentIndex = (dock.tabs.currentIndex + dock.count - 1) % dock.count
    }

    Rectangle {
        id: tabBar

        anchors.left: parent.left
        anchors.right: parent.right
        height: 40
        color: AppTheme.surface

        ListView {
            objectName: "terminalTabs"
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spacingMedium
            anchors.rightMargin: AppTheme.spacingMedium
            orientation: ListView.Horizontal
            spacing: AppTheme.spacingSmall
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: dock.tabs
            currentIndex: dock.tabs ? dock.tabs.currentIndex : -1

            ScrollBar.horizontal: ScrollBar {
                policy: ScrollBar.AsNeeded
                height: 4
            }

            delegate: Item {
                id: tabCell

                required property string title
                required property bool running
                required property int index

                width: tab.implicitWidth
                height: ListView.view.height

                TerminalTab {
                    id: tab

                    objectName: "terminalTab" + tabCell.index
                    anchors.verticalCenter: parent.verticalCenter
                    label: tabCell.title
                    running: tabCell.running
                    selected: dock.tabs.currentIndex === tabCell.index
                    onSelectRequested: {
                        dock.tabs.currentIndex = tabCell.index;
                        dock.focusCurrent();
                    }
                    onCloseRequested: dock.tabs.close(tabCell.index)
                }
            }
        }
    }

    Item {
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Repeater {
            id: views

            model: dock.tabs

            delegate: Item {
                id: cell

                required property TerminalSession session
                required property int index
                // The program starts once the screen has its size in cells.
                readonly property bool sized: view.terminal.width > 0 && view.terminal.height > 0

                function startIfReady() {
                    if (sized && session && !session.running && !session.ended) {
                        session.start();
                        if (visible)
                            view.terminal.forceActiveFocus();
                    }
                }

                anchors.fill: parent
                visible: dock.tabs.currentIndex === index
                onSizedChanged: startIfReady()
                Component.onCompleted: startIfReady()

                Connections {
                    target: dock

                    function onFocusRequested() {
                        if (cell.visible)
                            view.terminal.forceActiveFocus();
                    }
                }

                TerminalView {
                    id: view

                    objectName: "terminalView" + cell.index
                    anchors.fill: parent
                    session: cell.session
                }
            }
        }
    }
}
