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
                objectName: "logDocument"
                document: logText.textDocument
                homeState: area.homeState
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
}
