import QtQuick

import Quillmar

// One shown line of the log area: the row's styled runs (LogLinesModel fills the text document:
// the highlighter's colours and weights, the find's backgrounds), wrapped at the view's width
// or on one line, and the part of the area's selection that falls on it.
TextEdit {
    id: line

    required property int index
    required property string look
    required property LogLinesModel lines
    // The area's selection on this line, [selectionFrom, selectionTo): from -1, none; to -1, the
    // line's end.
    property int selectionFrom: -1
    property int selectionTo: -1
    // Off: the line stays on one row (no line breaking to work out, so it lays out faster).
    property bool wrap: true
    // Set once the item is complete: a wrap set while it is made waits for its first fill.
    property bool filled: false
    // The width the line takes on one row (its text's, with the padding); read from the laid
    // out text, as asking a wrapped TextEdit for its implicit width lays the text out again.
    readonly property real unwrappedWidth: line.wrap ? 0 : line.contentWidth + line.leftPadding
                                                           + line.rightPadding

    function refill() {
        line.lines.fillRow(line.textDocument, line.index);
        line.showSelection();
    }

    function showSelection() {
        const to = line.selectionTo < 0 ? line.length : Math.min(line.selectionTo, line.length);
        if (line.selectionFrom >= 0 && to > line.selectionFrom)
            line.select(line.selectionFrom, to);
        else
            line.deselect();
    }

    objectName: "logLine"
    leftPadding: AppTheme.spacingMedium
    rightPadding: AppTheme.spacingMedium
    readOnly: true
    selectByMouse: false
    // The area draws the selection across lines; a line never takes the focus (a focused
    // read-only TextEdit would claim the panel's shortcut keys).
    persistentSelection: true
    activeFocusOnPress: false
    // The content comes from the model, which fills the text document directly.
    textFormat: TextEdit.PlainText
    wrapMode: line.wrap ? TextEdit.WrapAtWordBoundaryOrAnywhere : TextEdit.NoWrap
    color: AppTheme.text
    selectionColor: AppTheme.accent
    selectedTextColor: AppTheme.background
    font.family: AppTheme.fontFamily
    // Log text needs no typographic shaping (ligatures, kerning); skipping it makes laying out
    // lines several times faster, and scripts that need shaping still get it.
    font.preferShaping: false
    font.kerning: false

    onLookChanged: refill()
    // A new wrap mode re-lays the text but leaves what the item drew before (Qt 6.4): filled
    // anew, it draws the new layout.
    onWrapChanged: {
        if (line.filled)
            line.refill();
    }
    // Reused for another row (its index and look were set anew, the look maybe to the same).
    ListView.onReused: refill()
    onSelectionFromChanged: showSelection()
    onSelectionToChanged: showSelection()
    Component.onCompleted: {
        line.filled = true;
        line.refill();
    }
}
