pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// "Current" and one tab per checkpoint; scrolls sideways when wider than the column.
Rectangle {
    id: tabRow

    required property HomeScreenState homeState

    // "Current", then the checkpoints.
    function tabs(checkpoints: var): var {
        const all = [{ name: "Current" }];
        for (let i = 0; i < checkpoints.length; ++i)
            all.push(checkpoints[i]);
        return all;
    }

    implicitHeight: 44
    color: AppTheme.surface

    ListView {
        objectName: "checkpointTabs"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // "Current" first, then the checkpoints in the order taken.
        model: tabRow.tabs(tabRow.homeState.checkpoints)

        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
            height: 4
        }

        delegate: Item {
            required property var modelData
            required property int index

            width: tab.implicitWidth
            height: ListView.view.height

            CheckpointTab {
                id: tab

                objectName: parent.index === 0 ? "checkpointTabCurrent" : "checkpointTab" + (parent.index - 1)
                anchors.verticalCenter: parent.verticalCenter
                index: parent.index - 1
                label: parent.modelData.name
                removable: index >= 0
                selected: tabRow.homeState.selectedCheckpointIndex === index
                onSelectRequested: tabRow.homeState.selectCheckpoint(index)
                onRemoveRequested: tabRow.homeState.removeCheckpoint(index)
            }
        }
    }
}
