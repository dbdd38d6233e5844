pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

import "list_keys.js" as ListKeys

// The pods in the order fetched, built on demand as rows scroll into view; "No pods found"
// when there are none. Above them the phase summary and the filter (Ctrl+L); the list shows
// what the filter keeps.
Item {
    id: pane

    required property AppProvider provider
    required property HomeScreenState homeState
    // The pods' usage (the sort control and the rows show it when the cluster gives it).
    property MetricsPoller metrics: null
    readonly property ListFilterModel filterModel: podFilterModel
    // For the pane header: "12 of 20009" while a filter narrows the list, else the count alone.
    readonly property bool filtering: podFilterModel.active
    readonly property string countText: podFilterModel.active ? podFilterModel.count + " of " + provider.podCount
                                                      : String(provider.podCount)

    // Why the last quiet re-listing failed, or null: a banner over the list.
    property var quietError: null
    readonly property alias listView: list

    signal tabbed
    signal backtabbed

    // The keyboard goes to the list, onto the selected pod when it is shown.
    function focusList() {
        list.forceActiveFocus();
    }

    objectName: "podPane"

    ListFilterModel {
        id: podFilterModel

        sourceModel: pane.provider.podModel
        filterText: filterField.text
    }

    // Other rows for a new filter: the list shows the first match, the keyboard cursor on it.
    Connections {
        target: podFilterModel

        function onRefiltered() {
            list.currentIndex = list.count > 0 ? 0 : -1;
            list.positionViewAtBeginning();
        }
    }

    Shortcut {
        sequence: "Ctrl+L"
        onActivated: filterField.focusField()
    }

    StatusSummaryBar {
        id: summary

        objectName: "statusSummary"
        width: parent.width
        filter: podFilterModel
    }

    PodFilterField {
        id: filterField

        objectName: "podFilter"
        anchors.top: summary.bottom
        width: parent.width - sortControl.width
        placeholderText: "Filter pods"
        shortcutHint: "Filter pods by name (Ctrl+L)"
    }

    PodSortControl {
        id: sortControl

        anchors.top: summary.bottom
        anchors.right: parent.right
        filter: podFilterModel
        poller: pane.metrics
    }

    Item {
        id: listArea

        anchors.top: filterField.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        AppLabel {
            objectName: "noPodsText"
            anchors.centerIn: parent
            visible: pane.provider.podCount === 0
            text: "No pods found"
            color: AppTheme.mutedText
        }

        AppLabel {
            objectName: "noMatchingPodsText"
            anchors.centerIn: parent
            visible: pane.provider.podCount > 0 && podFilterModel.count === 0
            text: "No pods match the filter"
            color: AppTheme.mutedText
        }

        QuietErrorBanner {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: AppTheme.spacingTiny
            z: 2
            message: pane.quietError
        }

        ListView {
            id: list

            objectName: "podList"
            anchors.fill: parent
            visible: pane.provider.podCount > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: podFilterModel
            ScrollBar.vertical: ScrollBar {}
            activeFocusOnTab: true
            keyNavigationEnabled: false
            onActiveFocusChanged: {
                if (!activeFocus)
                    return;
                const selected = pane.homeState.selectedPodName;
                const row = selected !== null && selected !== undefined ? podFilterModel.rowOfName(selected) : -1;
                if (row >= 0)
                    currentIndex = row;
                else if (currentIndex < 0 && count > 0)
                    currentIndex = 0;
            }
            Keys.onPressed: event => {
                const next = ListKeys.target(list, event.key);
                if (next >= 0) {
                    list.currentIndex = next;
                    list.positionViewAtIndex(next, ListView.Contain);
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if (list.currentItem !== null)
                        list.currentItem.tap();
                } else if (event.key === Qt.Key_Tab) {
                    pane.tabbed();
                } else if (event.key === Qt.Key_Backtab) {
                    pane.backtabbed();
                } else {
                    return;
                }
                event.accepted = true;
            }

            delegate: PodListItem {
                required property int index

                width: ListView.view.width
                // Names alone are compared: same-named pods of other namespaces are marked too,
                // and the mark follows the pod whatever row the filter puts it on.
                isSelected: pane.homeState.selectedPodName === name
                isCurrent: ListView.isCurrentItem && list.activeFocus
                onTap: {
                    const row = index;
                    pane.homeState.selectPod(podFilterModel.sourceRow(row));
                    // The keyboard follows the mouse into the list, on this row (taking the
                    // focus puts it on the selected pod's row, which is this one by now).
                    list.forceActiveFocus();
                    list.currentIndex = row;
                }
                onCopy: Clipboard.setText(name)
            }
        }
    }
}
