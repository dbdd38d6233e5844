pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Which pods of a workload too big to merge whole go into the merged logs view: the workload's
// pods as check boxes, the first `limit` checked, a filter over the names for workloads of
// hundreds of pods. Ends with the chosen names in the workload's order (finish), or null.
// Enter shows the logs when the choice is valid; Escape cancels.
DialogFrame {
    id: dialog

    property int limit: 50
    // How the heading line names the workload ("Deployment web", "the workload of pod x").
    property string workloadLabel
    // The workload's pods, given at opening; `checks[i]` tells whether podNames[i] is chosen.
    property var podNames: []
    property var checks: []
    readonly property int chosenCount: checks.reduce((n, c) => c ? n + 1 : n, 0)
    readonly property bool canShow: chosenCount > 0 && chosenCount <= limit
    // Indices into podNames of the names holding the filter text (any case), in order.
    readonly property var shownIndices: {
        const needle = filterField.text.trim().toLowerCase();
        const shown = [];
        for (let i = 0; i < podNames.length; ++i) {
            if (needle.length === 0 || podNames[i].toLowerCase().includes(needle))
                shown.push(i);
        }
        return shown;
    }

    function chosenNames() {
        return podNames.filter((_, i) => checks[i]);
    }

    function setChecked(indices, checked) {
        const next = checks.slice();
        for (const i of indices)
            next[i] = checked;
        checks = next;
    }

    function showLogs() {
        if (opened && canShow)
            finish(chosenNames());
    }

    objectName: "workloadPodPicker"
    title: "Choose Pods"
    iconName: "pod"
    lineColor: AppTheme.accent

    // The first `limit` pods are chosen to begin with.
    Component.onCompleted: checks = podNames.map((_, i) => i < limit)
    onOpened: filterField.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // Enter from the filter field or a check box (neither takes it) shows the logs.
        Keys.onReturnPressed: dialog.showLogs()
        Keys.onEnterPressed: dialog.showLogs()

        ColumnLayout {
            Layout.preferredWidth: 460
            Layout.maximumWidth: dialog.parent ? dialog.parent.width - 72 : 460
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingMedium

            Label {
                objectName: "podPickerSummary"
                Layout.fillWidth: true
                text: "Up to " + dialog.limit + " of the " + dialog.podNames.length + " pods of "
                      + dialog.workloadLabel + " go into the merged view."
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeBody
            }

            AppTextField {
                id: filterField

                objectName: "podPickerFilter"
                Layout.fillWidth: true
                placeholderText: "Filter pods by name"
                selectByMouse: true
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 320
                color: AppTheme.background
                border.color: AppTheme.field
                border.width: 1
                radius: AppTheme.radiusSmall

                ListView {
                    id: list

                    objectName: "podPickerList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: dialog.shownIndices
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                    }

                    delegate: CheckBox {
                        id: row

                        // An index into the dialog's podNames.
                        required property int modelData
                        readonly property string podName: dialog.podNames[modelData] ?? ""

                        objectName: "pickPod_" + podName
                        width: ListView.view.width
                        leftPadding: AppTheme.spacingSmall
                        topPadding: AppTheme.spacingCompact
                        bottomPadding: AppTheme.spacingCompact
                        text: podName
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSizeSmall
                        checked: dialog.checks[modelData] === true
                        onToggled: dialog.setChecked([modelData], checked)

                        contentItem: AppLabel {
                            leftPadding: row.indicator && !row.mirrored ? row.indicator.width + row.spacing : 0
                            rightPadding: row.indicator && row.mirrored ? row.indicator.width + row.spacing : 0
                            text: row.text
                            font: row.font
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                Label {
                    objectName: "podPickerNoMatch"
                    anchors.centerIn: parent
                    visible: list.count === 0
                    text: "No pod name holds \"" + filterField.text.trim() + "\""
                    textFormat: Text.PlainText
                    color: AppTheme.mutedText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textSizeSmall
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spacingSmall

                AppLabel {
                    objectName: "podPickerCount"
                    Layout.fillWidth: true
                    text: dialog.chosenCount > dialog.limit
                          ? dialog.chosenCount + " chosen: at most " + dialog.limit
                          : dialog.chosenCount + " chosen"
                    color: dialog.chosenCount > dialog.limit ? AppTheme.red : AppTheme.mutedText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textSizeSmall
                }
                OutlinedButton {
                    objectName: "podPickerCheckShown"
                    text: "Check shown"
                    accentColor: AppTheme.accent
                    font.pixelSize: AppTheme.textSizeSmall
                    enabled: list.count > 0
                    onClicked: dialog.setChecked(dialog.shownIndices, true)
                }
                OutlinedButton {
                    objectName: "podPickerUncheckAll"
                    text: "Uncheck all"
                    accentColor: AppTheme.accent
                    font.pixelSize: AppTheme.textSizeSmall
                    enabled: dialog.chosenCount > 0
                    onClicked: dialog.checks = dialog.podNames.map(() => false)
                }
            }
        }

        DialogFooter {
            OutlinedButton {
                objectName: "podPickerCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "podPickerShow"
                text: "Show Logs"
                enabled: dialog.canShow
                fillColor: enabled ? AppTheme.green : AppTheme.field
                textColor: enabled ? AppTheme.background : AppTheme.mutedText
                onClicked: dialog.showLogs()
            }
        }
    }
}
