import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The log text: the spinner while a fetch runs, else the highlighted text in a vertically
// scrolling, selectable view. LogDocument rebuilds the text document from the highlighter's runs
// whenever the shown text changes; unstyled runs take this item's colour, family and size.
Rectangle {
    id: area

    required property HomeScreenState homeState
    readonly property alias find: logFind
    readonly property alias findBar: findBar

    // While following: whether the view keeps to the newest end (the bottom, or the top when
    // newest first), and how many lines arrived while the user looked elsewhere.
    property bool stickToNewest: true
    property int unseenLines: 0
    property bool adjustingScroll: false

    function openFind() {
        findBar.open();
    }

    function atNewestEnd() {
        const flick = scroll.contentItem;
        if (area.homeState.newestFirst)
            return flick.contentY <= 2;
        return flick.contentY >= flick.contentHeight - flick.height - 2;
    }

    function scrollToNewest() {
        const flick = scroll.contentItem;
        area.adjustingScroll = true;
        flick.contentY = area.homeState.newestFirst ? 0
                                                    : Math.max(0, flick.contentHeight - flick.height);
        area.adjustingScroll = false;
        area.stickToNewest = true;
        area.unseenLines = 0;
    }

    // Scrolls so that shown line `index` (0-based, in the shown order) is at the top.
    function revealLine(index) {
        const position = logDocument.lineStart(index);
        if (position < 0)
            return;
        const flick = scroll.contentItem;
        const bottom = Math.max(0, flick.contentHeight - flick.height);
        flick.contentY = Math.max(0, Math.min(logText.positionToRectangle(position).y, bottom));
    }

    // The current match, scrolled to a third of the view's height unless it is already in view.
    function revealCurrentMatch() {
        if (logFind.currentStart < 0)
            return;
        const flick = scroll.contentItem;
        const r = logText.positionToRectangle(logFind.currentStart);
        if (r.y >= flick.contentY && r.y + r.height <= flick.contentY + flick.height)
            return;
        const bottom = Math.max(0, flick.contentHeight - flick.height);
        flick.contentY = Math.max(0, Math.min(r.y - flick.height / 3, bottom));
    }

    // Tells find which text is in view: it styles the lines near it first.
    function updateFindViewport() {
        const flick = scroll.contentItem;
        logFind.setViewport(logText.positionAt(0, flick.contentY),
                            logText.positionAt(logText.width, flick.contentY + flick.height));
    }

    color: "#0D1117"

    BusyIndicator {
        objectName: "logsLoading"
        anchors.centerIn: parent
        visible: area.homeState.isLoadingLogs
        running: visible
        Material.accent: "#39C5CF"
    }

    ScrollView {
        id: scroll

        objectName: "logScroll"
        anchors.fill: parent
        visible: !area.homeState.isLoadingLogs
        contentWidth: availableWidth
        clip: true

        TextEdit {
            id: logText

            objectName: "logText"
            width: scroll.availableWidth
            padding: 12
            readOnly: true
            selectByMouse: true
            persistentSelection: true
            // A focused read-only TextEdit claims every key as a shortcut override, which would
            // silence the panel's shortcuts: a press focuses the area instead (the selection
            // still follows the mouse and stays shown).
            activeFocusOnPress: false
            // The content comes from LogDocument, which fills the text document directly.
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            color: "#F0F6FC"
            selectionColor: "#39C5CF"
            selectedTextColor: "#0D1117"
            font.family: AppTheme.fontFamily
            font.pixelSize: Math.round(area.homeState.logFontSize)
            // Log text needs no typographic shaping (ligatures, kerning) and skipping it makes
            // laying out 1,000 lines several times faster; scripts that need shaping still get it.
            font.preferShaping: false
            font.kerning: false

            LogDocument {
                id: logDocument

                objectName: "logDocument"
                document: logText.textDocument
                homeState: area.homeState
                find: logFind

                onAppended: (lines, shift) => {
                    if (!area.homeState.isFollowing || area.stickToNewest)
                        return;
                    area.unseenLines += lines;
                    // The lines in view stay where they are although lines came or went above.
                    if (shift !== 0) {
                        const flick = scroll.contentItem;
                        area.adjustingScroll = true;
                        flick.contentY = Math.max(0, flick.contentY + shift);
                        area.adjustingScroll = false;
                    }
                }
            }

            // Matches the text as shown: after the filter and the order, current or checkpoint.
            LogFind {
                id: logFind

                objectName: "logFind"
                document: logText.textDocument
                text: logDocument.shownText
                active: findBar.opened
                onCurrentMoved: area.revealCurrentMatch()
                onActiveChanged: area.updateFindViewport()
            }

            TapHandler {
                acceptedButtons: Qt.LeftButton
                onPressedChanged: {
                    if (pressed)
                        area.forceActiveFocus(Qt.MouseFocusReason);
                }
            }

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (eventPoint) => {
                    contextMenu.popup();
                }
            }

            Menu {
                id: contextMenu

                objectName: "logContextMenu"

                MenuItem {
                    objectName: "logCopySelection"
                    text: "Copy"
                    enabled: logText.selectedText.length > 0
                    onTriggered: logText.copy()
                }
                MenuItem {
                    objectName: "logSelectAll"
                    text: "Select All"
                    onTriggered: logText.selectAll()
                }
            }
        }
    }

    // The user's scrolling decides whether the view keeps to the newest end; growth of the text
    // while it does moves the view along.
    Connections {
        target: scroll.contentItem

        function onContentYChanged() {
            if (area.adjustingScroll || !area.homeState.isFollowing)
                return;
            area.stickToNewest = area.atNewestEnd();
            if (area.stickToNewest)
                area.unseenLines = 0;
        }
        function onContentHeightChanged() {
            if (area.homeState.isFollowing && area.stickToNewest)
                area.scrollToNewest();
        }
    }

    // The state notifies every change with one signal; these pick out the ones that matter.
    readonly property bool following: homeState.isFollowing
    readonly property bool newestFirst: homeState.newestFirst
    readonly property var podName: homeState.selectedPodName

    onFollowingChanged: {
        if (following)
            scrollToNewest();
    }
    onNewestFirstChanged: {
        if (following)
            scrollToNewest();
    }
    onPodNameChanged: unseenLines = 0

    NewLinesChip {
        objectName: "newLinesChip"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: area.homeState.newestFirst ? undefined : parent.bottom
        anchors.top: area.homeState.newestFirst ? parent.top : undefined
        anchors.margins: 12
        visible: area.unseenLines > 0 && !area.homeState.isLoadingLogs
        count: area.unseenLines
        upward: area.homeState.newestFirst
        onClicked: area.scrollToNewest()
    }

    Connections {
        target: scroll.contentItem
        enabled: findBar.opened

        function onContentYChanged() {
            area.updateFindViewport();
        }
        function onHeightChanged() {
            area.updateFindViewport();
        }
    }

    LogFindBar {
        id: findBar

        objectName: "logFindBar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 8
        anchors.rightMargin: 20
        width: Math.min(implicitWidth, parent.width - 28)
        find: logFind
        // Focus goes back to the log area, so that the panel's keys keep working.
        onClosed: area.forceActiveFocus()
    }

    // The selection's copy, as the text itself never holds the focus.
    Shortcut {
        sequences: [StandardKey.Copy]
        enabled: area.activeFocus && logText.selectedText.length > 0
        onActivated: logText.copy()
    }
    Shortcut {
        sequence: "F3"
        enabled: findBar.opened
        onActivated: logFind.next()
    }
    Shortcut {
        sequence: "Shift+F3"
        enabled: findBar.opened
        onActivated: logFind.previous()
    }
    Shortcut {
        sequence: "Esc"
        enabled: findBar.opened
        onActivated: findBar.close()
    }
}
