import QtQuick
import QtQuick.Controls

import Quillmar

// The selected pod's events under a heading that collapses them: newest first, "No events" when
// there are none, an error line when they could not be read. They load with the logs. Only the
// newest ones are kept; the heading says how many older ones were left out.
Rectangle {
    id: section

    required property HomeScreenState homeState
    property bool expanded: true
    // The list shows a few events and scrolls the rest, leaving the height to the logs.
    property real maximumListHeight: 150
    readonly property alias eventsState: eventsState

    implicitHeight: heading.height + (expanded ? body.height + 8 : 0) + 1
    color: AppTheme.field
    clip: true

    PodEventsState {
        id: eventsState

        homeState: section.homeState
    }

    AbstractButton {
        id: heading

        objectName: "eventsToggle"
        width: parent.width
        height: 32
        hoverEnabled: true
        onClicked: section.expanded = !section.expanded

        AppToolTip {
            visible: heading.hovered
            delay: 500
            text: section.expanded ? "Hide events" : "Show events"
        }

        contentItem: Item {
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: AppTheme.spacingSmall

                DetailsIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: section.expanded ? "arrow-downward" : "arrow-upward"
                    color: AppTheme.mutedText
                }

                AppLabel {
                    objectName: "eventsHeading"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Events" + (eventsState.count > 0 ? " (" + eventsState.count + ")" : "")
                    color: AppTheme.text
                    font.pixelSize: AppTheme.textSizeBody
                    font.bold: true
                }

                AppLabel {
                    objectName: "eventsMore"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: eventsState.moreCount > 0
                    text: Number(eventsState.moreCount).toLocaleString(Qt.locale("en_US"), "f", 0)
                          + " more, older, not shown"
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.textSizeHint
                }
            }

            AppLabel {
                objectName: "eventsWarnings"
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.spacingMedium
                anchors.verticalCenter: parent.verticalCenter
                visible: eventsState.warningCount > 0
                text: eventsState.warningCount + (eventsState.warningCount === 1 ? " warning" : " warnings")
                color: AppTheme.amber
                font.pixelSize: AppTheme.textSizeHint
            }
        }

        background: Rectangle {
            color: heading.hovered ? AppTheme.surface : "transparent"
        }
    }

    Item {
        id: body

        objectName: "eventsBody"
        anchors.top: heading.bottom
        x: 12
        width: parent.width - 24
        visible: section.expanded
        height: eventsState.count > 0 && eventsState.error == null
                ? Math.min(list.contentHeight, section.maximumListHeight)
                : stateLabel.implicitHeight

        AppLabel {
            id: stateLabel

            objectName: eventsState.error != null ? "eventsError"
                      : eventsState.isLoading ? "eventsLoading" : "eventsEmpty"
            width: parent.width
            visible: eventsState.error != null || eventsState.count === 0
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: eventsState.error != null ? "Error: " + eventsState.error
                : eventsState.isLoading ? "Loading events…" : "No events"
            color: eventsState.error != null ? AppTheme.red : AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeSmall
        }

        ListView {
            id: list

            objectName: "eventsList"
            anchors.fill: parent
            visible: eventsState.count > 0 && eventsState.error == null
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: eventsState.events
            ScrollBar.vertical: ScrollBar {}

            delegate: EventRow {
                required property var modelData
                required property int index

                objectName: "eventRow" + index
                width: ListView.view.width
                event: modelData
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0.5
        color: AppTheme.mutedText
    }
}
