pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The log text: the spinner while a fetch runs, else the highlighted lines in a virtualised
// list (only the lines in view exist as items, so a change costs the visible lines, not the
// whole text). A selection by mouse runs across lines and is copied with Ctrl+C; PageUp,
// PageDown, Home and End scroll while the area has the focus. With wrap off every line is one
// row and all rows scroll sideways together (Shift with the wheel, or the bottom scroll bar).
Rectangle {
    id: area

    required property LogSession session
    // Room left under the last line for what floats over the area's bottom (the refresh button).
    property real bottomClearance: 0
    // The height that shows the least number of lines the area keeps (unwrapped lines).
    readonly property real minimumHeight: Math.ceil(lineMetrics.height) * AppTheme.logAreaMinLines
                                          + 2 * AppTheme.spacingMedium + 8

    FontMetrics {
        id: lineMetrics

        font.family: AppTheme.fontFamily
        font.pixelSize: Math.round(area.session.logView.logFontSize)
    }
    readonly property alias find: logFind
    readonly property alias findBar: findBar
    readonly property alias lines: lineModel

    // While following: whether the view keeps to the newest end (the bottom, or the top when
    // newest first), and how many lines arrived while the user looked elsewhere.
    property bool stickToNewest: true
    property int unseenLines: 0
    property bool adjustingScroll: false

    // Wrap off: the rows are as wide as the widest one laid out since the shown text last
    // changed (measuring a row out of view would mean laying it out just for that), so what was
    // seen stays reachable and the scroll bar does not shrink under the user.
    readonly property bool wrap: session.logView.wrap
    property real widestRow: 0

    // The selection: where the press was (anchor) and where the mouse is (cursor), as row and
    // column; anchorRow -1: nothing selected.
    property int anchorRow: -1
    property int anchorColumn: 0
    property int cursorRow: -1
    property int cursorColumn: 0
    readonly property bool hasSelection: anchorRow >= 0
                                         && (anchorRow !== cursorRow || anchorColumn !== cursorColumn)
    readonly property bool selectionForward: anchorRow < cursorRow
                                             || (anchorRow === cursorRow && anchorColumn <= cursorColumn)
    readonly property int selectionFirstRow: selectionForward ? anchorRow : cursorRow
    readonly property int selectionFirstColumn: selectionForward ? anchorColumn : cursorColumn
    readonly property int selectionLastRow: selectionForward ? cursorRow : anchorRow
    readonly property int selectionLastColumn: selectionForward ? cursorColumn : anchorColumn

    // The pattern row is asked for (it lies outside the area, over it in the panel).
    signal grepRequested

    function openFind() {
        findBar.open();
    }

    // What a copy of the selection takes: its text without control sequences.
    function selectedText() {
        if (!area.hasSelection)
            return "";
        return lineModel.copyText(area.anchorRow, area.anchorColumn, area.cursorRow,
                                  area.cursorColumn);
    }

    function selectAll() {
        if (lineModel.count === 0)
            return;
        area.anchorRow = 0;
        area.anchorColumn = 0;
        area.cursorRow = lineModel.count - 1;
        area.cursorColumn = lineModel.lineLength(lineModel.count - 1);
    }

    function clearSelection() {
        area.anchorRow = -1;
        area.cursorRow = -1;
    }

    // Rows came or went before the selection (a followed log): it stays on the same text.
    function shiftSelection(by) {
        if (area.anchorRow < 0)
            return;
        if (area.anchorRow + by < 0 && area.cursorRow + by < 0) {
            area.clearSelection();
            return;
        }
        area.anchorRow += by;
        area.cursorRow += by;
        if (area.anchorRow < 0) {
            area.anchorRow = 0;
            area.anchorColumn = 0;
        }
        if (area.cursorRow < 0) {
            area.cursorRow = 0;
            area.cursorColumn = 0;
        }
    }

    function copySelection() {
        if (area.hasSelection)
            Clipboard.setText(area.selectedText());
    }

    function atNewestEnd() {
        if (area.session.logView.newestFirst)
            return list.contentY <= list.originY + 2;
        return list.contentY + list.height >= list.originY + list.contentHeight - 2;
    }

    // After a reset the view stands at the top; while following, it goes back to the newest
    // line if it kept to it before (the tail that replaces the fetched text, a new filter).
    function settleAfterReset() {
        area.adjustingScroll = false;
        if (area.olderPlace)
            area.restoreOlderPlace();
        area.measureRows();
        if (!area.session.isFollowing)
            return;
        if (area.stickToNewest) {
            area.scrollToNewest();
        } else if (area.atNewestEnd()) {
            area.stickToNewest = true;
            area.unseenLines = 0;
        }
    }

    // The view's end, with the room kept under the last line (positionViewAtEnd leaves out the
    // list's bottom margin).
    function positionAtEnd() {
        list.positionViewAtEnd();
        const end = list.originY + list.contentHeight + list.bottomMargin - list.height;
        if (end > list.contentY)
            list.contentY = end;
    }

    function scrollToNewest() {
        area.adjustingScroll = true;
        if (area.session.logView.newestFirst)
            list.positionViewAtBeginning();
        else
            area.positionAtEnd();
        area.adjustingScroll = false;
        area.stickToNewest = true;
        area.unseenLines = 0;
    }

    // Scrolls so that shown line `index` (0-based, in the shown order) is at the top, from its
    // start.
    function revealLine(index) {
        if (index < 0 || index >= list.count)
            return;
        list.positionViewAtIndex(index, ListView.Beginning);
        list.contentX = 0;
    }

    // The line of the current match, brought into view unless it is already there; unwrapped,
    // also the match within it.
    function revealCurrentMatch() {
        const row = logFind.currentLine;
        if (row < 0)
            return;
        list.positionViewAtIndex(row, ListView.Contain);
        if (!area.wrap)
            area.revealColumns(row, logFind.currentColumn, logFind.currentLength);
    }

    // Unwrapped: scrolls sideways, as little as it takes, so that columns [column, column +
    // length) of row `row` (which is in view) show, their start first when they do not all fit;
    // to the line's start when they fit from there.
    function revealColumns(row, column, length) {
        const line = list.itemAtIndex(row) as LogLine;
        if (!line)
            return;
        area.noteRowWidth(line);
        const from = line.positionToRectangle(lineModel.drawnColumn(row, column)).x;
        const to = line.positionToRectangle(lineModel.drawnColumn(row, column + length)).x;
        const margin = 2 * AppTheme.spacingLarge;
        let x = list.contentX;
        if (to + margin > x + list.width)
            x = to + margin - list.width;
        if (from - margin < x)
            x = to + margin <= list.width ? 0 : from - margin;
        area.scrollSidewaysTo(x);
    }

    function scrollSidewaysTo(x) {
        list.contentX = Math.max(0, Math.min(x, list.contentWidth - list.width));
    }

    // A row laid out anew (unwrapped) may widen the content.
    function noteRowWidth(line) {
        if (!area.wrap && line.unwrappedWidth > area.widestRow)
            area.widestRow = line.unwrappedWidth;
    }

    // The widest of the rows that exist now, after the text, the font or the wrap changed.
    function measureRows() {
        let widest = 0;
        const rows = list.contentItem.children;
        for (let i = 0; i < rows.length && !area.wrap; ++i) {
            const line = rows[i] as LogLine;
            if (line && line.visible)
                widest = Math.max(widest, line.unwrappedWidth);
        }
        area.widestRow = widest;
        area.scrollSidewaysTo(list.contentX);
    }

    // The row and column under a point of the view; above the first or below the last line:
    // that line's start or end, and in a long line's "more characters" marker, its end.
    function positionAt(x, y) {
        if (list.count === 0)
            return null;
        const cy = list.contentY + Math.max(0, Math.min(y, list.height - 1));
        const cx = list.contentX + x;
        // (At the content's left edge: unwrapped, a row may end left of the point.)
        const line = list.itemAt(0, cy) as LogLine;
        if (!line) {
            const last = list.count - 1;
            if (cy < list.originY)
                return { row: 0, column: 0 };
            return { row: last, column: lineModel.lineLength(last) };
        }
        const drawnColumn = line.positionAt(cx - line.x, cy - line.y);
        return { row: line.index, column: lineModel.lineColumn(line.index, drawnColumn) };
    }

    function scrollBy(dy) {
        const top = list.originY;
        const bottom = Math.max(top, list.originY + list.contentHeight - list.height);
        list.contentY = Math.max(top, Math.min(list.contentY + dy, bottom));
    }

    color: AppTheme.background

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_PageUp:
            area.scrollBy(-list.height * 0.9);
            break;
        case Qt.Key_PageDown:
            area.scrollBy(list.height * 0.9);
            break;
        case Qt.Key_Home:
            list.positionViewAtBeginning();
            break;
        case Qt.Key_End:
            area.positionAtEnd();
            break;
        default:
            return;
        }
        event.accepted = true;
    }

    // The shown lines, and the find over the text they make.
    // Runs once the reset has been laid out (the next turn of the event loop).
    Timer {
        id: settleTimer

        interval: 0
        onTriggered: area.settleAfterReset()
    }

    LogLinesModel {
        id: lineModel

        objectName: "logLines"
        session: area.session
        find: logFind

        // The view's own jump to the top on a reset is not the user's scrolling.
        onModelAboutToBeReset: area.adjustingScroll = true
        onModelReset: {
            area.clearSelection();
            settleTimer.restart();
        }
        onRowsRemoved: (parent, first, last) => {
            if (first === 0)
                area.shiftSelection(first - last - 1);
        }
        onRowsInserted: (parent, first, last) => {
            if (first === 0)
                area.shiftSelection(last - first + 1);
        }
        // (The stream's last lines may come just after following ended: they count too.)
        onAppended: (count) => {
            if (area.stickToNewest)
                area.scrollToNewest();
            else
                area.unseenLines += count;
        }
    }

    LogFind {
        id: logFind

        objectName: "logFind"
        text: lineModel.shownText
        active: findBar.opened
        onCurrentMoved: area.revealCurrentMatch()
    }

    BusyIndicator {
        objectName: "logsLoading"
        anchors.centerIn: parent
        visible: area.session.isLoadingLogs
        running: visible
        Material.accent: AppTheme.accent
    }

    ListView {
        id: list

        objectName: "logList"
        anchors.fill: parent
        anchors.topMargin: AppTheme.spacingMedium
        anchors.bottomMargin: AppTheme.spacingMedium
        visible: !area.session.isLoadingLogs
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: lineModel
        // A line scrolled or trimmed out of view is kept and given the next row that comes in:
        // a followed log brings rows all the time, and a TextEdit is costly to create.
        reuseItems: true
        bottomMargin: area.bottomClearance + (sideBar.visible ? sideBar.height : 0)
        // Unwrapped, the rows scroll sideways together.
        contentWidth: area.wrap ? list.width : Math.max(list.width, area.widestRow)
        flickableDirection: area.wrap ? Flickable.VerticalFlick : Flickable.HorizontalAndVerticalFlick

        delegate: LogLine {
            id: row

            // Unwrapped too: the text runs on past the item's right edge (a TextEdit lays its
            // whole text out again when its width changes, so a row that grew with its text
            // would be laid out twice).
            width: list.width
            wrap: area.wrap
            onUnwrappedWidthChanged: area.noteRowWidth(row)
            lines: lineModel
            font.pixelSize: Math.round(area.session.logView.logFontSize)
            selectionFrom: area.hasSelection && row.index >= area.selectionFirstRow
                           && row.index <= area.selectionLastRow
                           ? (row.index === area.selectionFirstRow ? area.selectionFirstColumn : 0)
                           : -1
            selectionTo: row.index === area.selectionLastRow ? area.selectionLastColumn : -1

            // The pattern row's break between two groups of lines: a thin rule, no text.
            required property bool separator

            Rectangle {
                objectName: "grepSeparator"
                visible: row.separator
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: AppTheme.spacingMedium
                anchors.rightMargin: AppTheme.spacingMedium
                height: 1
                color: AppTheme.mutedText
                opacity: 0.6
            }
        }

        ScrollBar.vertical: ScrollBar {
            objectName: "logScrollBar"
        }
        ScrollBar.horizontal: ScrollBar {
            id: sideBar

            objectName: "logHorizontalScrollBar"
            // Shown for as long as there is something beside the view, not only while scrolling:
            // nothing else tells that the rows go on to the right.
            visible: !area.wrap && list.contentWidth > list.width + 0.5
            policy: ScrollBar.AlwaysOn
        }

        // The user's scrolling decides whether the view keeps to the newest end; growth of the
        // lines while it does moves the view along.
        onContentYChanged: {
            if (area.adjustingScroll || !area.session.isFollowing)
                return;
            area.stickToNewest = area.atNewestEnd();
            if (area.stickToNewest)
                area.unseenLines = 0;
        }
        onContentHeightChanged: {
            if (area.session.isFollowing && area.stickToNewest && !area.adjustingScroll)
                area.scrollToNewest();
        }
    }

    // Selection by mouse over the lines (the list itself scrolls by wheel and scroll bar only).
    MouseArea {
        objectName: "logMouse"
        anchors.fill: list
        anchors.rightMargin: AppTheme.spacingMedium // the scroll bar stays draggable
        anchors.bottomMargin: sideBar.visible ? sideBar.height : 0 // and the one at the bottom
        visible: list.visible
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.IBeamCursor
        preventStealing: true

        // Shift with the wheel scrolls the unwrapped rows sideways; a plain wheel goes on to the
        // list (which takes a touchpad's sideways swipe itself).
        WheelHandler {
            enabled: !area.wrap
            acceptedModifiers: Qt.ShiftModifier
            target: null
            onWheel: (event) => {
                const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x;
                area.scrollSidewaysTo(list.contentX - delta / 120 * lineMetrics.averageCharacterWidth
                                      * AppTheme.logWheelColumns);
            }
        }

        onPressed: (mouse) => {
            area.forceActiveFocus(Qt.MouseFocusReason);
            if (mouse.button === Qt.RightButton) {
                contextMenu.popup();
                return;
            }
            const at = area.positionAt(mouse.x, mouse.y);
            if (!at) {
                area.clearSelection();
                return;
            }
            if (!(mouse.modifiers & Qt.ShiftModifier) || area.anchorRow < 0) {
                area.anchorRow = at.row;
                area.anchorColumn = at.column;
            }
            area.cursorRow = at.row;
            area.cursorColumn = at.column;
        }
        onPositionChanged: (mouse) => {
            if (!(mouse.buttons & Qt.LeftButton) || area.anchorRow < 0)
                return;
            // Dragging past an edge scrolls the lines beyond it in.
            if (mouse.y < 0)
                area.scrollBy(mouse.y);
            else if (mouse.y > height)
                area.scrollBy(mouse.y - height);
            if (!area.wrap && mouse.x < 0)
                area.scrollSidewaysTo(list.contentX + mouse.x);
            else if (!area.wrap && mouse.x > width)
                area.scrollSidewaysTo(list.contentX + mouse.x - width);
            const at = area.positionAt(mouse.x, mouse.y);
            if (!at)
                return;
            area.cursorRow = at.row;
            area.cursorColumn = at.column;
        }
    }

    AppMenu {
        id: contextMenu

        objectName: "logContextMenu"

        MenuItem {
            objectName: "logCopySelection"
            text: "Copy"
            enabled: area.hasSelection
            onTriggered: area.copySelection()
        }
        MenuItem {
            objectName: "logSelectAll"
            text: "Select All"
            onTriggered: area.selectAll()
        }
        MenuItem {
            objectName: "logGrep"
            text: "Filter Lines (Ctrl+G)"
            onTriggered: area.grepRequested()
        }
    }

    // The state notifies every change with one signal; these pick out the ones that matter.
    readonly property bool following: session.isFollowing
    readonly property bool newestFirst: session.logView.newestFirst
    // A string, not a var: a var bound to the state's value is notified on every change of the
    // state, and would clear the count of new lines each time.
    readonly property string podName: session.podName ?? ""

    onFollowingChanged: {
        if (following)
            scrollToNewest();
    }
    onNewestFirstChanged: {
        if (following)
            scrollToNewest();
    }
    onPodNameChanged: unseenLines = 0
    // Once the rows have been laid out anew (the next turn of the event loop).
    Timer {
        id: measureTimer

        interval: 0
        onTriggered: area.measureRows()
    }
    onWrapChanged: measureTimer.restart()
    readonly property real fontSize: session.logView.logFontSize
    onFontSizeChanged: measureTimer.restart()

    NewLinesChip {
        objectName: "newLinesChip"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: area.session.logView.newestFirst ? undefined : parent.bottom
        anchors.top: area.session.logView.newestFirst ? parent.top : undefined
        anchors.margins: AppTheme.spacingMedium
        visible: area.unseenLines > 0 && !area.session.isLoadingLogs
        count: area.unseenLines
        upward: area.session.logView.newestFirst
        onClicked: area.scrollToNewest()
    }

    // "Load older lines": the line at the top of the view stays there once the older lines
    // came (they go before it; newest first, after it). It is looked for by its text near
    // where it should be, as the log may have grown meanwhile.
    property var olderPlace: null

    function loadOlderLines() {
        const top = list.indexAt(list.contentX + 1, list.contentY + 1);
        const item = top >= 0 ? list.itemAtIndex(top) : null;
        area.olderPlace = top < 0 ? null : {
            "fromEnd": lineModel.count - top,
            "index": top,
            "text": lineModel.lineText(top),
            "offset": item ? list.contentY - item.y : 0,
            "newestFirst": area.session.logView.newestFirst
        };
        area.session.loadOlderLines();
    }

    function restoreOlderPlace() {
        const place = area.olderPlace;
        area.olderPlace = null;
        const count = lineModel.count;
        const expected = place.newestFirst ? place.index : count - place.fromEnd;
        let found = -1;
        for (let d = 0; d < 5000 && found < 0; ++d) {
            if (expected - d >= 0 && expected - d < count
                    && lineModel.lineText(expected - d) === place.text)
                found = expected - d;
            else if (expected + d < count && expected + d >= 0
                     && lineModel.lineText(expected + d) === place.text)
                found = expected + d;
        }
        if (found < 0)
            found = Math.max(0, Math.min(expected, count - 1));
        list.positionViewAtIndex(found, ListView.Beginning);
        list.contentY += place.offset;
    }

    LogOlderLinesChip {
        objectName: "loadOlderLines"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: area.session.logView.newestFirst ? undefined : parent.top
        anchors.bottom: area.session.logView.newestFirst ? parent.bottom : undefined
        anchors.margins: AppTheme.spacingMedium
        upward: !area.session.logView.newestFirst
        visible: area.session.canLoadOlder && !area.session.isLoadingLogs && list.visible
                 && (area.session.logView.newestFirst ? list.atYEnd : list.atYBeginning)
        onClicked: area.loadOlderLines()
    }

    LogFindBar {
        id: findBar

        objectName: "logFindBar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: AppTheme.spacingSmall
        anchors.rightMargin: AppTheme.spacingXLarge
        width: Math.min(implicitWidth, parent.width - 28)
        find: logFind
        // Focus goes back to the log area, so that the panel's keys keep working.
        onClosed: area.forceActiveFocus()
        onGrepRequested: area.grepRequested()
    }

    // The selection's copy, as the lines themselves never hold the focus.
    Shortcut {
        sequence: "Ctrl+C"
        enabled: area.activeFocus && area.hasSelection
        onActivated: area.copySelection()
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
