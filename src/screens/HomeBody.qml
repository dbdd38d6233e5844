import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The body of the home screen: the first state that holds, in this order: loading, error,
// no cluster selected, the three panes. The panes stay built while hidden, so a reload does not
// rebuild them and the selection shows again unchanged.
Item {
    id: body

    required property AppProvider provider
    required property HomeScreenState homeState
    property FilePicker filePicker: null
    // How far the floating button reaches up from the bottom right (the logs leave room for it).
    property real floatingClearance: 0
    // How far the floating button is lifted off the bottom: above the shell tabs while they show,
    // so that it covers the logs' corner (which leave room for it) and never a terminal's rows.
    readonly property real floatingLift: bodyState === "panes" && detailsPane.hasTerminals
                                         ? detailsPane.terminalHeight + 1 : 0
    // A listing of many pages shows its rows as they arrive (podsExpected > 0).
    readonly property string bodyState: provider.isLoading && provider.podsExpected === 0 ? "loading"
                                      : provider.error != null ? "error"
                                      : provider.currentConfig == null ? "noCluster" : "panes"

    // A dialog of the details panel is open (deleting a pod, saving logs).
    readonly property bool dialogOpen: details.dialogs.openCount > 0
    readonly property bool detailsHaveFocus: details.activeFocus

    // The pods' usage, asked for while the pod list is shown.
    MetricsPoller {
        id: podMetrics

        objectName: "podMetrics"
        provider: body.provider
        active: body.bodyState === "panes"
    }

    function groupedNumber(n: int): string {
        return Number(n).toLocaleString(Qt.locale("en_US"), "f", 0);
    }

    function openDeleteDialog() {
        details.openDeleteDialog();
    }

    // A shell in the selected pod, in a new terminal tab that takes the keyboard.
    function openShell() {
        if (body.homeState.openShell())
            terminalDock.focusCurrent();
    }

    objectName: "homeBody"

    LoadingPage {
        objectName: "bodyLoading"
        anchors.fill: parent
        visible: active
        active: body.bodyState === "loading"
        provider: body.provider
    }

    // A long error (a command's whole standard error) scrolls inside the body; the icon above it
    // and Retry below it stay in view.
    Item {
        objectName: "bodyError"
        anchors.fill: parent
        anchors.margins: AppTheme.spacingXXLarge
        visible: body.bodyState === "error"

        Column {
            id: errorColumn

            anchors.centerIn: parent
            width: Math.min(parent.width, 640)
            spacing: AppTheme.spacingLarge

            AppIcon {
                id: errorIcon

                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 48
                name: "error"
                color: AppTheme.red
            }

            Flickable {
                id: errorScroll

                objectName: "bodyErrorScroll"
                width: parent.width
                height: Math.min(errorText.implicitHeight,
                                 errorColumn.parent.height - errorIcon.height - retry.height
                                 - 2 * errorColumn.spacing)
                contentWidth: width
                contentHeight: errorText.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // Dragging selects the text; the wheel and the bar scroll.
                interactive: false

                ScrollBar.vertical: ScrollBar {
                    objectName: "bodyErrorScrollBar"
                    policy: errorScroll.contentHeight > errorScroll.height ? ScrollBar.AlwaysOn
                                                                          : ScrollBar.AlwaysOff
                }

                TextEdit {
                    id: errorText

                    objectName: "bodyErrorText"
                    width: errorScroll.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: true
                    text: body.bodyState === "error" ? "Error: " + body.provider.error : ""
                    color: AppTheme.red
                    selectionColor: AppTheme.accent
                    selectedTextColor: AppTheme.background
                    font.family: AppTheme.fontFamily
                }

                WheelHandler {
                    onWheel: event => {
                        const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2
                        errorScroll.contentY = Math.max(0, Math.min(errorScroll.contentHeight - errorScroll.height,
                                                                    errorScroll.contentY - step))
                    }
                }
            }

            FilledButton {
                id: retry

                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Retry"
                onClicked: body.homeState.retry()
            }
        }
    }

    Column {
        objectName: "bodyNoCluster"
        anchors.centerIn: parent
        spacing: AppTheme.spacingMedium
        visible: body.bodyState === "noCluster"

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            name: "cloud-off"
            color: AppTheme.mutedText
        }

        AppLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No cluster selected"
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeHeadline
        }

        AppLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Select a cluster from the dropdown above"
            color: AppTheme.mutedText
        }
    }

    Item {
        id: panes

        objectName: "bodyPanes"
        anchors.fill: parent
        visible: body.bodyState === "panes"

        // Wide: 1 : 1 : 3 side by side, less the two dividers. Narrower than the three panes
        // can use (the start size, 600 wide), the two lists share a band at the top, 2 : 3, and
        // the details take the whole width under them.
        readonly property bool stacked: width < AppTheme.sideBySideMinWidth
        readonly property real unit: (width - 2) / 5
        // The lists' share of the height while stacked; the divider under them drags it.
        property real listsShare: 0.28
        // The details keep what they need to stay usable (ten log lines among it).
        readonly property real listsHeight: stacked ? Math.round(Math.max(120, Math.min(height * listsShare,
                                                                                        height - 1 - detailsHeader.height
                                                                                        - details.minimumHeight)))
                                                    : height

        Column {
            id: namespacePane

            objectName: "namespacePane"
            x: 0
            width: panes.stacked ? Math.round((panes.width - 1) * 2 / 5) : panes.unit
            height: panes.listsHeight

            PaneHeader {
                id: namespaceHeader

                width: parent.width
                objectName: "namespacesHeader"
                iconName: "folder"
                active: namespaceList.activeFocus
                hint: "↑ ↓ Home End PgUp PgDn move, Enter chooses, Tab goes to the pods"
                text: "Namespaces (" + body.provider.namespaceCount + ")"
            }

            NamespaceList {
                id: namespaceList

                width: parent.width
                height: parent.height - namespaceHeader.height
                provider: body.provider
                homeState: body.homeState
                onTabbed: podList.focusList()
                onBacktabbed: details.forceActiveFocus()
            }
        }

        Rectangle {
            x: namespacePane.width
            width: 1
            height: panes.listsHeight
            color: AppTheme.field
        }

        Column {
            id: podPane

            objectName: "podPane"
            x: namespacePane.width + 1
            width: panes.stacked ? panes.width - x : panes.unit
            height: panes.listsHeight

            PaneHeader {
                id: podHeader

                width: parent.width
                objectName: "podsHeader"
                iconName: "pod"
                active: podList.listView.activeFocus
                hint: "↑ ↓ Home End PgUp PgDn move, Enter selects, Tab goes to the details, "
                      + "Delete deletes the selected pod, Ctrl+L filters"
                // While the pages of a long list arrive: how many of about how many.
                text: "Pods (" + (body.provider.podsExpected > 0 && !podList.filtering
                                  ? body.groupedNumber(body.provider.podCount) + " of about "
                                    + body.groupedNumber(body.provider.podsExpected)
                                  : podList.countText) + ")"
                // Without a namespace of its own the listing is kubectl's choice: the
                // context's namespace, named once it has been read.
                detail: body.provider.currentNamespace != null ? " in " + body.provider.currentNamespace
                        : body.provider.contextNamespace != null ? " in " + body.provider.contextNamespace
                        : ""
            }

            PodList {
                id: podList

                metrics: podMetrics

                width: parent.width
                height: parent.height - podHeader.height
                provider: body.provider
                homeState: body.homeState
                quietError: body.provider.quietError
                onTabbed: details.forceActiveFocus()
                onBacktabbed: namespaceList.forceActiveFocus()
            }
        }

        Rectangle {
            x: panes.stacked ? 0 : podPane.x + podPane.width
            y: panes.stacked ? panes.listsHeight : 0
            width: panes.stacked ? parent.width : 1
            height: panes.stacked ? 1 : parent.height
            color: listsDivider.containsMouse || listsDivider.pressed ? AppTheme.accent : AppTheme.field

            // Stacked, the line between the lists and the details moves with the mouse.
            MouseArea {
                id: listsDivider

                objectName: "listsDivider"
                enabled: panes.stacked
                anchors.fill: parent
                anchors.topMargin: -4
                anchors.bottomMargin: -4
                hoverEnabled: true
                cursorShape: Qt.SplitVCursor
                onPositionChanged: (mouse) => {
                    if (!pressed)
                        return;
                    const y = mapToItem(panes, mouse.x, mouse.y).y;
                    panes.listsShare = Math.max(0.15, Math.min(0.85, y / panes.height));
                }
            }
        }

        Item {
            id: detailsPane

            objectName: "detailsPane"
            x: panes.stacked ? 0 : podPane.x + podPane.width + 1
            y: panes.stacked ? panes.listsHeight + 1 : 0
            width: parent.width - x
            height: parent.height - y

            // The terminals take the lower part of the pane while there are any; the line
            // above them drags.
            readonly property bool hasTerminals: body.homeState.shells.count > 0
            property real terminalShare: 0.45
            readonly property real terminalHeight: hasTerminals
                                                   ? Math.round(Math.max(120, Math.min(height * terminalShare,
                                                                                       height - detailsHeader.height - 160)))
                                                   : 0

            PaneHeader {
                id: detailsHeader

                width: parent.width
                objectName: "detailsHeader"
                iconName: "info"
                active: details.activeFocus
                hint: "F5 refreshes the logs while the keyboard is here, Tab goes to the namespaces"
                text: "Details & Logs"
            }

            DetailsViewSwitch {
                anchors.right: detailsHeader.right
                anchors.rightMargin: AppTheme.spacingMedium
                anchors.verticalCenter: detailsHeader.verticalCenter
                visible: details.hasPod
                panel: details
            }

            DetailsPanel {
                id: details

                KeyNavigation.tab: namespaceList
                KeyNavigation.backtab: podList.listView
                y: detailsHeader.height
                width: parent.width
                height: parent.height - detailsHeader.height
                        - (detailsPane.hasTerminals ? detailsPane.terminalHeight + 1 : 0)
                homeState: body.homeState
                provider: body.provider
                metrics: podMetrics
                filePicker: body.filePicker
                floatingClearance: body.floatingClearance
                onShellRequested: body.openShell()
            }

            Rectangle {
                visible: detailsPane.hasTerminals
                y: details.y + details.height
                width: parent.width
                height: 1
                color: terminalDivider.containsMouse || terminalDivider.pressed ? AppTheme.accent
                                                                                : AppTheme.field

                MouseArea {
                    id: terminalDivider

                    objectName: "terminalDivider"
                    anchors.fill: parent
                    anchors.topMargin: -4
                    anchors.bottomMargin: -4
                    hoverEnabled: true
                    cursorShape: Qt.SplitVCursor
                    onPositionChanged: (mouse) => {
                        if (!pressed)
                            return;
                        const y = mapToItem(detailsPane, mouse.x, mouse.y).y;
                        detailsPane.terminalShare = Math.max(0.15, Math.min(0.85,
                                                                            1 - y / detailsPane.height));
                    }
                }
            }

            TerminalDock {
                id: terminalDock

                visible: detailsPane.hasTerminals
                y: parent.height - height
                width: parent.width
                height: detailsPane.terminalHeight
                tabs: body.homeState.shells
            }
        }
    }
}
