pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The logs header: heading, the level chips and the log buttons, each tooltip naming its
// shortcut. Where the chips do not fit beside the buttons they take a row of their own; where
// not even the buttons fit, the least used of them go into a "More" menu (follow and refresh
// always stay).
Rectangle {
    id: header

    required property LogSession session
    signal copyRequested
    signal findRequested
    signal grepRequested
    signal saveRequested

    // The chips side by side, as they are laid out on one row.
    readonly property real chipsWidth: {
        let width = 0;
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i);
            if (chip)
                width += chip.implicitWidth + (i > 0 ? 8 : 0);
        }
        return width;
    }
    readonly property int buttonCount: 11
    readonly property real buttonWidth: 32
    // The width the row has, less the icon, the title (kept to a short start when tight) and
    // the spacing between them.
    readonly property real rowRoom: width - 20 - 16 - 3 * 8
    readonly property bool chipsInline: rowRoom >= title.implicitWidth + header.chipsWidth + 8
                                                  + header.buttonCount * header.buttonWidth
    // Under buttons of their own, the chips share their row with the log source when both fit.
    // The source stands in the buttons' column, which is as wide as the wider of the two.
    readonly property bool sourceBesideChips: !chipsInline
                                              && rowRoom + 3 * 8 + 16 >= chipsWidth + 8
                                                 + Math.max(source.implicitWidth, buttons.implicitWidth)
    readonly property real buttonRoom: rowRoom - Math.min(title.implicitWidth, 60)
    // The order in which buttons go into the menu when the row is short of room (follow and
    // refresh never do).
    readonly property var overflowOrder: ({
        "fieldsView": 1, "order": 2, "wrap": 3, "decreaseFont": 4, "increaseFont": 5,
        "checkpoint": 6, "save": 7, "copy": 8, "find": 9
    })
    // How many buttons are in the menu instead (the first ones by their overflow order).
    readonly property int overflowCount: buttonRoom >= buttonCount * buttonWidth ? 0
        : Math.min(9, buttonCount - Math.max(0, Math.floor(buttonRoom / buttonWidth) - 1))
    // Names what a press does.
    readonly property string wrapText: session.logView.wrap ? "Don't Wrap Lines (Alt+Z)"
                                                            : "Wrap Lines (Alt+Z)"

    // Whether the button `key` stands in the "More" menu rather than in the row.
    function inMenu(key) {
        return header.overflowOrder[key] <= header.overflowCount;
    }

    implicitHeight: column.implicitHeight + 16
    color: AppTheme.surface

    // The buttons that do not fit, in the order they stand in the row.
    AppMenu {
        id: overflowMenu

        objectName: "logsOverflowMenu"

        AppMenuItem {
            objectName: "menuFind"
            visible: header.inMenu("find")
            height: visible ? implicitHeight : 0
            text: "Find (Ctrl+F)"
            onTriggered: header.findRequested()
        }
        // The pattern row has no button of its own (the row of buttons is full at the smallest
        // window): it is in this menu whenever the menu shows, and in the log area's menu.
        AppMenuItem {
            objectName: "menuGrep"
            text: "Filter Lines (Ctrl+G)"
            onTriggered: header.grepRequested()
        }
        AppMenuItem {
            objectName: "menuDecreaseFont"
            visible: header.inMenu("decreaseFont")
            height: visible ? implicitHeight : 0
            text: "Decrease Font Size (Ctrl+-)"
            onTriggered: header.session.logView.decreaseFontSize()
        }
        AppMenuItem {
            objectName: "menuIncreaseFont"
            visible: header.inMenu("increaseFont")
            height: visible ? implicitHeight : 0
            text: "Increase Font Size (Ctrl+=)"
            onTriggered: header.session.logView.increaseFontSize()
        }
        AppMenuItem {
            objectName: "menuCopyLogs"
            visible: header.inMenu("copy")
            height: visible ? implicitHeight : 0
            text: "Copy Logs (Ctrl+Shift+C)"
            onTriggered: header.copyRequested()
        }
        AppMenuItem {
            objectName: "menuSaveLogs"
            visible: header.inMenu("save")
            height: visible ? implicitHeight : 0
            text: "Save Logs (Ctrl+S)"
            onTriggered: header.saveRequested()
        }
        AppMenuItem {
            objectName: "menuOrder"
            visible: header.inMenu("order")
            height: visible ? implicitHeight : 0
            text: header.session.logView.newestFirst ? "Oldest First" : "Newest First"
            onTriggered: header.session.logView.toggleNewestFirst()
        }
        AppMenuItem {
            objectName: "menuWrap"
            visible: header.inMenu("wrap")
            height: visible ? implicitHeight : 0
            text: header.wrapText
            onTriggered: header.session.logView.toggleWrap()
        }
        AppMenuItem {
            objectName: "menuFieldsView"
            visible: header.inMenu("fieldsView")
            height: visible ? implicitHeight : 0
            text: header.session.logView.fieldsView ? "Raw View (Ctrl+Shift+J)"
                                                      : "Fields View (Ctrl+Shift+J)"
            onTriggered: header.session.logView.toggleFieldsView()
        }
        AppMenuItem {
            objectName: "menuCheckpoint"
            visible: header.inMenu("checkpoint")
            height: visible ? implicitHeight : 0
            text: "Checkpoint (Ctrl+B)"
            onTriggered: header.session.createCheckpoint()
        }
    }

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: AppTheme.spacingMedium
        anchors.rightMargin: AppTheme.spacingSmall
        spacing: AppTheme.spacingTiny

        GridLayout {
            id: layout

            Layout.fillWidth: true
            columns: 4
            columnSpacing: AppTheme.spacingSmall
            rowSpacing: AppTheme.spacingTiny

            DetailsIcon {
                Layout.row: 0
                Layout.column: 0
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 5
                name: "article"
                color: AppTheme.amber
            }

            AppLabel {
                id: title

                Layout.row: 0
                Layout.column: 1
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 3
                // On a row of their own, the chips leave the title the room up to the buttons.
                Layout.fillWidth: !header.chipsInline
                Layout.maximumWidth: Math.max(40, header.width - 24 - 16 - 24 - buttons.width)
                objectName: "logsTitle"
                text: header.session.showingWorkload ? "Logs of " + header.session.workloadName
                                                       : "Logs"
                elide: Text.ElideRight
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeBody
                font.bold: true
            }

            Flow {
                objectName: "logLevelChips"
                Layout.row: header.chipsInline ? 0 : 1
                Layout.column: header.chipsInline ? 2 : 0
                Layout.columnSpan: header.chipsInline ? 1 : header.sourceBesideChips ? 3 : 4
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: AppTheme.spacingSmall

                Repeater {
                    id: chips

                    model: header.session.logView.logLevelChips

                    delegate: LogLevelChip {
                        required property var modelData

                        objectName: "chip_" + modelData.key
                        label: modelData.label
                        chipColor: modelData.color
                        selected: header.session.logView.selectedLogLevels.includes(modelData.key)
                        onClicked: header.session.logView.toggleLogLevel(modelData.key)
                    }
                }

                // How far back the log reaches, after the chips that choose its levels.
                LogRangeButton {
                    session: header.session
                }
            }

            Row {
                id: buttons

                Layout.row: 0
                Layout.column: 3
                Layout.alignment: Qt.AlignTop | Qt.AlignRight
                spacing: 0

                PanelIconButton {
                    objectName: "findButton"
                    visible: !header.inMenu("find")
                    text: "Find (Ctrl+F)"
                    iconName: "search"
                    tint: AppTheme.text
                    onClicked: header.findRequested()
                }
                PanelIconButton {
                    objectName: "decreaseFontButton"
                    visible: !header.inMenu("decreaseFont")
                    text: "Decrease Font Size (Ctrl+-)"
                    iconName: "minus"
                    onClicked: header.session.logView.decreaseFontSize()
                }
                PanelIconButton {
                    objectName: "increaseFontButton"
                    visible: !header.inMenu("increaseFont")
                    text: "Increase Font Size (Ctrl+=)"
                    iconName: "plus"
                    onClicked: header.session.logView.increaseFontSize()
                }
                PanelIconButton {
                    objectName: "copyLogsButton"
                    visible: !header.inMenu("copy")
                    text: "Copy Logs (Ctrl+Shift+C)"
                    iconName: "copy"
                    tint: AppTheme.amber
                    onClicked: header.copyRequested()
                }
                PanelIconButton {
                    objectName: "saveLogsButton"
                    visible: !header.inMenu("save")
                    text: "Save Logs (Ctrl+S)"
                    iconName: "save"
                    tint: AppTheme.amber
                    onClicked: header.saveRequested()
                }
                PanelIconButton {
                    objectName: "orderButton"
                    visible: !header.inMenu("order")
                    // Names the order that a press switches to.
                    text: header.session.logView.newestFirst ? "Oldest First" : "Newest First"
                    iconName: header.session.logView.newestFirst ? "arrow-upward" : "arrow-downward"
                    tint: header.session.logView.newestFirst ? AppTheme.mutedText : AppTheme.text
                    onClicked: header.session.logView.toggleNewestFirst()
                }
                PanelIconButton {
                    objectName: "wrapButton"
                    visible: !header.inMenu("wrap")
                    text: header.wrapText
                    iconName: "wrap-text"
                    tint: header.session.logView.wrap ? AppTheme.accent : AppTheme.mutedText
                    checkable: true
                    checked: header.session.logView.wrap
                    onClicked: {
                        header.session.logView.toggleWrap();
                        checked = Qt.binding(() => header.session.logView.wrap);
                    }
                }
                PanelIconButton {
                    objectName: "fieldsViewButton"
                    visible: !header.inMenu("fieldsView")
                    text: header.session.logView.fieldsView ? "Raw View (Ctrl+Shift+J)"
                                                      : "Fields View (Ctrl+Shift+J)"
                    iconName: "label"
                    tint: header.session.logView.fieldsView ? AppTheme.accent : AppTheme.mutedText
                    checkable: true
                    checked: header.session.logView.fieldsView
                    onClicked: {
                        header.session.logView.toggleFieldsView();
                        checked = Qt.binding(() => header.session.logView.fieldsView);
                    }
                }
                PanelIconButton {
                    objectName: "checkpointButton"
                    visible: !header.inMenu("checkpoint")
                    text: "Checkpoint (Ctrl+B)"
                    iconName: "bookmark-add"
                    tint: AppTheme.green
                    onClicked: header.session.createCheckpoint()
                }
                PanelIconButton {
                    objectName: "followButton"
                    text: header.session.isFollowing ? "Stop Following Logs (Ctrl+Shift+F)"
                                                       : "Follow Logs (Ctrl+Shift+F)"
                    iconName: "follow"
                    tint: header.session.isFollowing ? AppTheme.green : AppTheme.mutedText
                    checkable: true
                    checked: header.session.isFollowing
                    // The merged logs go on from their fetched tail, so that comes first.
                    enabled: !(header.session.showingWorkload && header.session.isLoadingLogs)
                    // The state decides: a press asks it, the binding shows its answer.
                    onClicked: {
                        header.session.toggleFollow();
                        checked = Qt.binding(() => header.session.isFollowing);
                    }
                }
                PanelIconButton {
                    objectName: "refreshLogsButton"
                    text: "Refresh Logs (F5)"
                    iconName: "refresh"
                    tint: AppTheme.accent
                    busy: header.session.isLoadingLogs
                    onClicked: header.session.refreshLogs()
                }
                PanelIconButton {
                    id: moreButton

                    objectName: "logsMoreButton"
                    visible: header.overflowCount > 0
                    text: "More"
                    iconName: "more"
                    tint: AppTheme.text
                    onClicked: overflowMenu.popup(moreButton, 0, moreButton.height)
                }
            }

            LogSourceRow {
                id: source

                objectName: "logSourceRow"
                Layout.row: header.sourceBesideChips ? 1 : header.chipsInline ? 1 : 2
                Layout.column: header.sourceBesideChips ? 3 : 0
                Layout.columnSpan: header.sourceBesideChips ? 1 : 4
                Layout.fillWidth: !header.sourceBesideChips
                Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                session: header.session
            }
        }

        LogFetchProgress {
            objectName: "logFetchProgressRow"
            Layout.fillWidth: true
            session: header.session
        }
    }
}
