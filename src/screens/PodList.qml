import QtQuick
import QtQuick.Controls

import Quillmar

// The pods in the order fetched, built on demand as rows scroll into view; "No pods found"
// when there are none.
Item {
    id: pane

    required property AppProvider provider
    required property HomeScreenState homeState

    objectName: "podPane"

    Label {
        objectName: "noPodsText"
        anchors.centerIn: parent
        visible: pane.provider.podCount === 0
        text: "No pods found"
        color: AppTheme.mutedText
    }

    ListView {
        id: list

        objectName: "podList"
        anchors.fill: parent
        visible: pane.provider.podCount > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: pane.provider.podModel
        ScrollBar.vertical: ScrollBar {}

        delegate: PodListItem {
            required property int index

            width: ListView.view.width
            // Names alone are compared: same-named pods of other namespaces are marked too.
            isSelected: pane.homeState.selectedPodName === name
            onTap: pane.homeState.selectPod(index)
            onCopy: Clipboard.setText(name)
        }
    }
}
