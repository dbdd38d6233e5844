import QtQuick
import QtQuick.Controls

import Quillmar

// The pods in the order fetched, built on demand as rows scroll into view; "No pods found"
// when there are none. Above them the phase summary and the filter (Ctrl+L); the list shows
// what the filter keeps.
Item {
    id: pane

    required property AppProvider provider
    required property HomeScreenState homeState
    readonly property ListFilterModel filterModel: podFilterModel
    // For the pane header: "12 of 20009" while a filter narrows the list, else the count alone.
    readonly property string countText: podFilterModel.active ? podFilterModel.count + " of " + provider.podCount
                                                      : String(provider.podCount)

    objectName: "podPane"

    ListFilterModel {
        id: podFilterModel

        sourceModel: pane.provider.podModel
        filterText: filterField.text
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
        width: parent.width
        placeholderText: "Filter pods"
        shortcutHint: "Filter pods by name (Ctrl+L)"
    }

    Item {
        id: listArea

        anchors.top: filterField.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Label {
            objectName: "noPodsText"
            anchors.centerIn: parent
            visible: pane.provider.podCount === 0
            text: "No pods found"
            color: AppTheme.mutedText
        }

        Label {
            objectName: "noMatchingPodsText"
            anchors.centerIn: parent
            visible: pane.provider.podCount > 0 && podFilterModel.count === 0
            text: "No pods match the filter"
            color: AppTheme.mutedText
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

            delegate: PodListItem {
                required property int index

                width: ListView.view.width
                // Names alone are compared: same-named pods of other namespaces are marked too,
                // and the mark follows the pod whatever row the filter puts it on.
                isSelected: pane.homeState.selectedPodName === name
                onTap: pane.homeState.selectPod(podFilterModel.sourceRow(index))
                onCopy: Clipboard.setText(name)
            }
        }
    }
}
