import QtQuick
import QtQuick.Controls

import Quillmar

// The third pane of the home screen: the empty state while no pod is selected, otherwise the
// pod's facts, the logs header, the checkpoint tabs (only while there are checkpoints) and the
// log area. A thin view over HomeScreenState.
// A focus scope: refresh keys (F5, Ctrl+R) act on the logs only while the keyboard focus is in
// this panel, so the lists can take the same keys when they have the focus.
FocusScope {
    id: panel

    property HomeScreenState homeState: null
    // The selected pod's logs.
    readonly property LogSession session: homeState ? homeState.logSession : null
    property AppProvider provider: null
    // The pods' usage: each container's CPU and memory under the pod's facts.
    property MetricsPoller metrics: null
    property FilePicker filePicker: null
    // Room under the last log line for the floating refresh button.
    property real floatingClearance: 0
    readonly property bool hasPod: homeState !== null && homeState.selectedPod !== null
                                   && homeState.selectedPod !== undefined
    // The least height that keeps the panel usable: a few lines of the facts, the logs' header
    // and the log area's least lines (the content sets it while a pod is shown).
    property real minimumHeight: 0
    // Its dialogs (deleting the pod, choosing a workload's pods, saving the logs).
    readonly property alias dialogs: dialogs
    // "Shell" in the pod's facts: the screen opens the terminal.
    signal shellRequested
    // What shows under the pod's facts: its logs, its manifest (YAML) or its description.
    enum View { Logs, Yaml, Describe }
    property int view: DetailsPanel.Logs
    readonly property PodManifest manifest: homeState ? homeState.manifest : null

    function showView(which: int) {
        panel.view = which;
        if (!panel.manifest)
            return;
        if (which !== DetailsPanel.Logs)
            panel.manifest.show(which === DetailsPanel.Yaml ? PodManifest.Yaml : PodManifest.Describe);
        panel.manifest.active = which !== DetailsPanel.Logs;
    }

    // Asks for the selected pod's deletion behind a fresh four-digit code; nothing without a pod.
    function openDeleteDialog() {
        if (!homeState || homeState.selectedPodName === null
                || homeState.selectedPodName === undefined)
            return;
        dialogs.show(deleteComponent, {
            "homeState": homeState,
            "podName": homeState.selectedPodName,
            "code": homeState.deletion.newConfirmationCode()
        }, null);
    }

    // The floating confirmation of "Copy Logs" belongs to the window, which outlives this panel.
    function copyLogs() {
        if (session.copyLogs())
            showCopied();
    }

    function showCopied() {
        panel.ApplicationWindow.window.showLogsCopied(); // qmllint disable
    }

    // The merged logs of the selected pod's workload; a workload of more pods than are merged
    // at once asks which first.
    function showWorkloadLogs() {
        if (session.workloadPodCount <= session.workloadPodLimit) {
            session.showWorkloadLogs();
            return;
        }
        choosePods(session.workloadPodNames(), session.selectedWorkloadName());
    }

    // Asks which of a workload's pods to merge; the chosen ones are shown.
    function choosePods(names, label) {
        return dialogs.show(pickerComponent, {
            "podNames": names,
            "workloadLabel": label,
            "limit": session.workloadPodLimit
        }, function (chosen) {
            if (dialogs.isValue(chosen) && panel.session)
                panel.session.showWorkloadLogsOf(chosen);
        });
    }

    objectName: "detailsPanel"

    Column {
        objectName: "detailsEmpty"
        anchors.centerIn: parent
        spacing: AppTheme.spacingMedium
        visible: !panel.hasPod

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            name: "touch"
            color: AppTheme.mutedText
        }

        AppLabel {
            objectName: "detailsEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Select a pod to view details and logs"
            color: AppTheme.mutedText
        }
    }

    Loader {
        objectName: "detailsContentLoader"
        anchors.fill: parent
        active: panel.hasPod
        sourceComponent: content
    }

    // The content reaches the panel's ids. Not a "bound" component: Qt 6.4's Loader makes its
    // item in a context of its own, where a bound component refuses to be made.
    // qmllint disable unqualified
    Component {
        id: content

        Item {
            id: detailsContent

            objectName: "detailsContent"

            // What the logs take at the least: their header, the tabs, the timeline and the log
            // area's least lines.
            readonly property real logsMinimumHeight: logsHeader.height + tabsLoader.height
                                                      + timeline.height + logArea.minimumHeight
            readonly property bool showingLogs: panel.view === DetailsPanel.Logs

            Binding {
                target: panel
                property: "minimumHeight"
                value: Math.min(upper.contentHeight, 72) + detailsContent.logsMinimumHeight
                restoreMode: Binding.RestoreValue
            }

            // The pod's facts and events take what they need, up to what leaves the log area its
            // least number of lines; beyond that they scroll.
            Flickable {
                id: upper

                objectName: "detailsUpper"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                // A few lines of the facts stay in view whatever the log area asks.
                height: Math.min(contentHeight,
                                 Math.max(72, detailsContent.height - detailsContent.logsMinimumHeight))
                contentWidth: width
                contentHeight: facts.height + usage.height + events.height
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBar {
                    objectName: "detailsUpperScrollBar"
                    policy: upper.contentHeight > upper.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                PodFactsSection {
                    id: facts

                    objectName: "podFacts"
                    width: upper.width
                    pod: panel.homeState.selectedPod
                    gone: panel.homeState.selectedPodGone
                    provider: panel.provider
                    portForwards: panel.provider ? panel.provider.portForwards : null
                    workloadPodCount: panel.session.workloadPodCount
                    showingWorkload: panel.session.showingWorkload
                    onDeleteRequested: panel.openDeleteDialog()
                    onShellRequested: panel.shellRequested()
                    onWorkloadLogsRequested: panel.showWorkloadLogs()
                    onPodLogsRequested: panel.session.showPodLogs()
                }

                ContainerUsageCharts {
                    id: usage

                    y: facts.height
                    width: upper.width
                    height: implicitHeight
                    pod: panel.homeState.selectedPod
                    poller: panel.metrics
                }

                EventsSection {
                    id: events

                    objectName: "eventsSection"
                    y: usage.y + usage.height
                    width: upper.width
                    homeState: panel.homeState
                }
            }

            ManifestView {
                id: manifestView

                anchors.top: upper.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: !detailsContent.showingLogs
                manifest: panel.manifest
                fontPixelSize: panel.session.logView.logFontSize
                onCopied: panel.showCopied()
            }

            // The logs: their header, the checkpoint tabs, the timeline and the lines.
            Item {
                id: logsPane

                objectName: "logsPane"
                anchors.top: upper.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: detailsContent.showingLogs

                LogsHeader {
                    id: logsHeader

                    objectName: "logsHeader"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    session: panel.session
                    onCopyRequested: panel.copyLogs()
                    onFindRequested: logArea.openFind()
                    onGrepRequested: grepRow.open()
                    onSaveRequested: panel.session.saveLogs()
                }

                Loader {
                    id: tabsLoader

                    objectName: "checkpointTabsLoader"
                    anchors.top: logsHeader.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    active: panel.session.checkpoints.count > 0
                    height: active ? implicitHeight : 0

                    sourceComponent: CheckpointTabRow {
                        session: panel.session
                    }
                }

                // Lines per time bucket of the text the log area shows; a bar's click scrolls to it.
                LogTimeline {
                    id: timeline

                    objectName: "logTimeline"
                    anchors.top: tabsLoader.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: implicitHeight
                    text: logArea.find.text
                    loading: panel.session.isLoadingLogs
                    onLineRequested: (index) => logArea.revealLine(index)
                }

                // The pattern row (Ctrl+G): the lines below go through it while it is open.
                LogGrepRow {
                    id: grepRow

                    objectName: "logGrepRow"
                    anchors.top: timeline.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: implicitHeight
                    grep: panel.session.grep
                    onClosed: logArea.forceActiveFocus()
                }

                LogArea {
                    id: logArea

                    objectName: "logArea"
                    anchors.top: grepRow.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    session: panel.session
                    bottomClearance: panel.floatingClearance
                    onGrepRequested: grepRow.open()
                }
            }

            // Live only while a pod is shown; a modal dialog (a popup) blocks them all.
            Shortcut {
                sequence: "Ctrl+F"
                enabled: detailsContent.showingLogs
                onActivated: logArea.openFind()
            }
            Shortcut {
                sequence: "Ctrl+G"
                enabled: detailsContent.showingLogs
                onActivated: grepRow.open()
            }
            // The find bar, when open, takes Esc first.
            Shortcut {
                sequence: "Esc"
                enabled: grepRow.opened && !logArea.findBar.opened
                onActivated: grepRow.close()
            }
            Shortcut {
                sequences: ["F5", "Ctrl+R"]
                enabled: panel.activeFocus && detailsContent.showingLogs
                onActivated: panel.session.refreshLogs()
            }
            Shortcut {
                sequence: "Ctrl+Shift+C"
                enabled: detailsContent.showingLogs
                onActivated: panel.copyLogs()
            }
            Shortcut {
                sequence: "Ctrl+S"
                onActivated: panel.session.saveLogs()
            }
            Shortcut {
                sequences: ["Ctrl+=", "Ctrl++"]
                onActivated: panel.session.logView.increaseFontSize()
            }
            Shortcut {
                sequence: "Ctrl+-"
                onActivated: panel.session.logView.decreaseFontSize()
            }
            Shortcut {
                sequence: "Ctrl+0"
                onActivated: panel.session.logView.resetFontSize()
            }
            Shortcut {
                sequence: "Ctrl+Shift+F"
                onActivated: panel.session.toggleFollow()
            }
            Shortcut {
                sequence: "Ctrl+Shift+J"
                onActivated: panel.session.logView.toggleFieldsView()
            }
            Shortcut {
                sequence: "Ctrl+B"
                onActivated: panel.session.createCheckpoint()
            }
            Shortcut {
                sequence: "Alt+Z"
                onActivated: panel.session.logView.toggleWrap()
            }
        }
    }
    // qmllint enable unqualified

    DialogHost {
        id: dialogs
    }

    // The session asks where to save; the dialog answers the saver itself.
    Connections {
        target: panel.session ? panel.session.logSaver : null

        function onRequested(suggestedPath) {
            dialogs.show(saveComponent, {
                "saver": panel.session.logSaver,
                "filePicker": panel.filePicker,
                "suggestedPath": suggestedPath
            }, null);
        }
    }

    Component {
        id: deleteComponent
        DeletePodDialog {}
    }
    Component {
        id: pickerComponent
        WorkloadPodPicker {}
    }
    Component {
        id: saveComponent
        LogSaveDialog {}
    }
}
