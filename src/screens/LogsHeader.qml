pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The logs header: heading, the five level chips (wrapping) and the log buttons, each tooltip
// naming its shortcut.
Rectangle {
    id: header

    required property HomeScreenState homeState
    signal copyRequested
    signal findRequested
    signal saveRequested

    implicitHeight: column.implicitHeight + 16
    color: AppTheme.surface

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 4

        RowLayout {
            id: layout

            Layout.fillWidth: true
            spacing: 8

            DetailsIcon {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 5
                name: "article"
                color: AppTheme.amber
            }

            AppLabel {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 3
                objectName: "logsTitle"
                text: header.homeState.showingWorkload ? "Logs of " + header.homeState.workloadName
                                                       : "Logs"
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeBody
                font.bold: true
            }

            Flow {
                objectName: "logLevelChips"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 8

                Repeater {
                    model: header.homeState.logView.logLevelChips

                    delegate: LogLevelChip {
                        required property var modelData

                        objectName: "chip_" + modelData.key
                        label: modelData.label
                        chipColor: modelData.color
                        selected: header.homeState.logView.selectedLogLevels.includes(modelData.key)
                        onClicked: header.homeState.logView.toggleLogLevel(modelData.key)
                    }
                }
            }

            Row {
                Layout.alignment: Qt.AlignTop
                spacing: 0

                PanelIconButton {
                    objectName: "findButton"
                    text: "Find (Ctrl+F)"
                    iconName: "search"
                    tint: AppTheme.text
                    onClicked: header.findRequested()
                }
                PanelIconButton {
                    objectName: "decreaseFontButton"
                    text: "Decrease Font Size (Ctrl+-)"
                    iconName: "minus"
                    onClicked: header.homeState.logView.decreaseFontSize()
                }
                PanelIconButton {
                    objectName: "increaseFontButton"
                    text: "Increase Font Size (Ctrl+=)"
                    iconName: "plus"
                    onClicked: header.homeState.logView.increaseFontSize()
                }
                PanelIconButton {
                    objectName: "copyLogsButton"
                    text: "Copy Logs (Ctrl+Shift+C)"
                    iconName: "copy"
                    tint: AppTheme.amber
                    onClicked: header.copyRequested()
                }
                PanelIconButton {
                    objectName: "saveLogsButton"
                    text: "Save Logs (Ctrl+S)"
                    iconName: "save"
                    tint: AppTheme.amber
                    onClicked: header.saveRequested()
                }
                PanelIconButton {
                    objectName: "orderButton"
                    // Names the order that a press switches to.
                    text: header.homeState.logView.newestFirst ? "Oldest First" : "Newest First"
                    iconName: header.homeState.logView.newestFirst ? "arrow-upward" : "arrow-downward"
                    tint: header.homeState.logView.newestFirst ? AppTheme.mutedText : AppTheme.text
                    onClicked: header.homeState.logView.toggleNewestFirst()
                }
                PanelIconButton {
                    objectName: "fieldsViewButton"
                    text: header.homeState.logView.fieldsView ? "Raw View (Ctrl+Shift+J)"
                                                      : "Fields View (Ctrl+Shift+J)"
                    iconName: "label"
                    tint: header.homeState.logView.fieldsView ? AppTheme.accent : AppTheme.mutedText
                    checkable: true
                    checked: header.homeState.logView.fieldsView
                    onClicked: {
                        header.homeState.logView.toggleFieldsView();
                        checked = Qt.binding(() => header.homeState.logView.fieldsView);
                    }
                }
                PanelIconButton {
                    objectName: "checkpointButton"
                    text: "Checkpoint (Ctrl+B)"
                    iconName: "bookmark-add"
                    tint: AppTheme.green
                    onClicked: header.homeState.createCheckpoint()
                }
                PanelIconButton {
                    objectName: "followButton"
                    text: header.homeState.isFollowing ? "Stop Following Logs (Ctrl+Shift+F)"
                                                       : "Follow Logs (Ctrl+Shift+F)"
                    iconName: "follow"
                    tint: header.homeState.isFollowing ? AppTheme.green : AppTheme.mutedText
                    checkable: true
                    checked: header.homeState.isFollowing
                    // The merged logs go on from their fetched tail, so that comes first.
                    enabled: !(header.homeState.showingWorkload && header.homeState.isLoadingLogs)
                    // The state decides: a press asks it, the binding shows its answer.
                    onClicked: {
                        header.homeState.toggleFollow();
                        checked = Qt.binding(() => header.homeState.isFollowing);
                    }
                }
                PanelIconButton {
                    objectName: "refreshLogsButton"
                    text: "Refresh Logs (F5)"
                    iconName: "refresh"
                    tint: AppTheme.accent
                    busy: header.homeState.isLoadingLogs
                    onClicked: header.homeState.refreshLogs()
                }
            }
        }

        LogSourceRow {
            objectName: "logSourceRow"
            Layout.fillWidth: true
            homeState: header.homeState
        }
    }
}
