import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The outcome of one kubectl run under a heading: output on success, standard error on failure,
// selectable. Set `title` and `commandResult` (a CommandResult) before opening; closes without a
// value. (The result is not called `result`: Dialog already has a property of that name.)
DialogFrame {
    id: dialog

    property var commandResult: null
    readonly property bool success: commandResult !== null && commandResult !== undefined
                                    && commandResult.success === true
    readonly property string shownText: {
        if (commandResult === null || commandResult === undefined)
            return "";
        return (success ? commandResult.output : commandResult.error) || "";
    }

    objectName: "commandResultDialog"
    iconName: success ? "check-circle" : "error"
    lineColor: success ? AppTheme.green : AppTheme.red

    ColumnLayout {
        // Sized by the dialog, which can be lower than the content: it then scrolls.
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroll
            objectName: "resultScroll"
            Layout.preferredWidth: 600
            Layout.preferredHeight: Math.min(output.implicitHeight, 400)
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            background: Rectangle {
                color: AppTheme.background
            }

            TextEdit {
                id: output
                objectName: "resultText"
                width: scroll.availableWidth
                padding: dialog.shownText.length > 0 ? 16 : 0
                text: dialog.shownText
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: AppTheme.text
                selectionColor: AppTheme.accent
                selectedTextColor: AppTheme.background
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall

                // The selection menu: copy and select all.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    cursorShape: Qt.IBeamCursor
                    onClicked: mouse => selectionMenu.popup()
                }
                AppMenu {
                    id: selectionMenu
                    objectName: "resultSelectionMenu"
                    MenuItem {
                        text: "Copy"
                        enabled: output.selectedText.length > 0
                        onTriggered: output.copy()
                    }
                    MenuItem {
                        text: "Select All"
                        onTriggered: output.selectAll()
                    }
                }
            }
        }

        DialogFooter {
            Layout.leftMargin: AppTheme.spacingMedium
            Layout.rightMargin: AppTheme.spacingMedium
            Layout.topMargin: AppTheme.spacingMedium
            Layout.bottomMargin: AppTheme.spacingMedium

            OutlinedButton {
                objectName: "closeButton"
                text: "Close"
                onClicked: dialog.close()
            }
        }
    }
}
