pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// A pod's manifest or description, read-only: a bar (what is shown, "Changed — reload" once the
// pod changed, find, copy, reload) over the lines. managedFields shows folded; its line's click
// opens it. Usable anywhere: give it a PodManifest.
FocusScope {
    id: view

    required property PodManifest manifest
    property real fontPixelSize: AppTheme.textSizeList
    // The find's text while its field is open ("" otherwise), and the row of its current match.
    readonly property string findText: findField.visible ? findField.text : ""
    property int findRow: -1

    signal copied

    function openFind() {
        findField.visible = true;
        findField.forceActiveFocus();
        findField.selectAll();
    }

    function step(forward: bool) {
        const row = view.manifest.findRow(view.findText, view.findRow, forward);
        view.findRow = row;
        if (row >= 0)
            lines.positionViewAtIndex(row, ListView.Center);
    }

    objectName: "manifestView"

    Rectangle {
        id: bar

        anchors.left: parent.left
        anchors.right: parent.right
        height: 44
        color: AppTheme.surface

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spacingMedium
            anchors.rightMargin: AppTheme.spacingSmall
            spacing: AppTheme.spacingSmall

            AppLabel {
                objectName: "manifestTitle"
                text: view.manifest.mode === PodManifest.Yaml ? "Manifest (YAML)" : "Describe"
                color: AppTheme.text
                font.bold: true
            }

            AbstractButton {
                id: staleChip

                objectName: "manifestStale"
                visible: view.manifest.stale
                implicitWidth: contentItem.implicitWidth + 2 * AppTheme.spacingSmall
                implicitHeight: 24
                hoverEnabled: true
                onClicked: view.manifest.reload()

                background: Rectangle {
                    radius: AppTheme.radiusSmall
                    color: staleChip.hovered ? AppTheme.field : "transparent"
                    border.color: AppTheme.amber
                }

                contentItem: AppLabel {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "Changed — reload"
                    color: AppTheme.amber
                    font.pixelSize: AppTheme.textSizeHint
                }
            }

            AppLabel {
                objectName: "manifestTruncated"
                visible: view.manifest.truncated
                text: "cut at 8 MB"
                color: AppTheme.amber
                font.pixelSize: AppTheme.textSizeHint
            }

            Item {
                Layout.fillWidth: true
            }

            TextField {
                id: findField

                objectName: "manifestFindField"
                visible: false
                Layout.preferredWidth: 200
                placeholderText: "Find"
                color: AppTheme.text
                placeholderTextColor: AppTheme.mutedText
                selectionColor: AppTheme.accent
                selectedTextColor: AppTheme.background
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
                topPadding: AppTheme.spacingTiny
                bottomPadding: AppTheme.spacingTiny
                onTextChanged: {
                    view.findRow = -1;
                    if (text.length > 0)
                        view.step(true);
                }
                Keys.onReturnPressed: (event) => view.step((event.modifiers & Qt.ShiftModifier) === 0)
                Keys.onEnterPressed: (event) => view.step((event.modifiers & Qt.ShiftModifier) === 0)
                Keys.onEscapePressed: {
                    findField.visible = false;
                    findField.text = "";
                    lines.forceActiveFocus();
                }
            }

            AppLabel {
                objectName: "manifestFindCount"
                visible: findField.visible && findField.text.length > 0
                text: {
                    const n = view.manifest.count >= 0 ? view.manifest.matchCount(findField.text) : 0;
                    return n === 0 ? "No matches" : n === 1 ? "1 match" : n + " matches";
                }
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.textSizeHint
            }

            PanelIconButton {
                objectName: "manifestFindButton"
                text: "Find (Ctrl+F)"
                iconName: "search"
                onClicked: view.openFind()
            }

            PanelIconButton {
                objectName: "manifestCopyButton"
                text: "Copy (Ctrl+Shift+C)"
                iconName: "copy"
                enabled: view.manifest.hasText
                onClicked: {
                    if (view.manifest.copyText())
                        view.copied();
                }
            }

            PanelIconButton {
                objectName: "manifestReloadButton"
                text: "Reload (F5)"
                iconName: "refresh"
                busy: view.manifest.isLoading
                onClicked: view.manifest.reload()
            }
        }
    }

    AppLabel {
        id: errorText

        objectName: "manifestError"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppTheme.spacingMedium
        visible: view.manifest.error !== null && view.manifest.error !== undefined
        text: visible ? "Error: " + view.manifest.error : ""
        color: AppTheme.red
        wrapMode: Text.Wrap
        maximumLineCount: 6
        elide: Text.ElideRight
    }

    AppLabel {
        objectName: "manifestLoading"
        anchors.centerIn: lines
        visible: view.manifest.isLoading && !view.manifest.hasText
        text: "Loading…"
        color: AppTheme.mutedText
    }

    ListView {
        id: lines

        objectName: "manifestLines"
        anchors.top: errorText.visible ? errorText.bottom : bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: AppTheme.spacingTiny
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        model: view.manifest
        reuseItems: true

        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: TextEdit {
            id: row

            required property int index
            required property string look
            required property bool foldable
            required property bool folded

            function refill() {
                view.manifest.fillRow(row.textDocument, row.index, view.findText);
            }

            width: ListView.view.width
            objectName: "manifestLine"
            leftPadding: AppTheme.spacingMedium
            rightPadding: AppTheme.spacingMedium
            readOnly: true
            selectByMouse: true
            activeFocusOnPress: false
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            color: AppTheme.text
            selectionColor: AppTheme.accent
            selectedTextColor: AppTheme.background
            font.family: AppTheme.fontFamily
            font.pixelSize: view.fontPixelSize
            font.preferShaping: false
            font.kerning: false
            // The current find match's line stands out.
            Rectangle {
                anchors.fill: parent
                z: -1
                color: AppTheme.findMatch
                visible: row.index === view.findRow && view.findText.length > 0
            }

            onLookChanged: refill()
            ListView.onReused: refill()
            Component.onCompleted: refill()

            Connections {
                target: view

                function onFindTextChanged() {
                    row.refill();
                }
            }

            MouseArea {
                objectName: "manifestFoldToggle"
                anchors.fill: parent
                enabled: row.foldable
                cursorShape: Qt.PointingHandCursor
                onClicked: view.manifest.toggleFold(row.index)
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+F"
        enabled: view.visible
        onActivated: view.openFind()
    }
    Shortcut {
        sequence: "Ctrl+Shift+C"
        enabled: view.visible
        onActivated: {
            if (view.manifest.copyText())
                view.copied();
        }
    }
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: view.visible && view.activeFocus
        onActivated: view.manifest.reload()
    }
}
