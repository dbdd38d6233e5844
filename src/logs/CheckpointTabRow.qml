pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// "Current" and one tab per checkpoint; scrolls sideways when wider than the column.
Rectangle {
    id: tabRow

    required property LogSession session
    readonly property CheckpointList checkpoints: session.checkpoints

    implicitHeight: 44
    color: AppTheme.surface

    // "Current" stays in place; the checkpoints, in the order taken, scroll beside it.
    CheckpointTab {
        id: currentTab

        objectName: "checkpointTabCurrent"
        anchors.left: parent.left
        anchors.leftMargin: AppTheme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        label: "Current"
        selected: tabRow.checkpoints.selectedIndex === -1
        onSelectRequested: tabRow.checkpoints.select(-1)
    }

    ListView {
        objectName: "checkpointTabs"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: currentTab.right
        anchors.right: parent.right
        anchors.leftMargin: AppTheme.spacingSmall
        anchors.rightMargin: AppTheme.spacingMedium
        orientation: ListView.Horizontal
        spacing: AppTheme.spacingSmall
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: tabRow.checkpoints

        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
            height: 4
        }

        delegate: Item {
            required property string name
            required property int index

            width: tab.implicitWidth
            height: ListView.view.height

            CheckpointTab {
                id: tab

                objectName: "checkpointTab" + parent.index
                anchors.verticalCenter: parent.verticalCenter
                index: parent.index
                label: parent.name
                removable: true
                selected: tabRow.checkpoints.selectedIndex === index
                onSelectRequested: tabRow.checkpoints.select(index)
                onRemoveRequested: tabRow.checkpoints.remove(index)
            }
        }
    }
}
