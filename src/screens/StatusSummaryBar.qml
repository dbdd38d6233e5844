pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The pods of the whole list by phase, one segment per phase in its status colour, widths by
// count. Clicking a segment filters the list to that phase; clicking it again clears that.
Item {
    id: bar

    required property ListFilterModel filter
    readonly property int total: filter.sourceCount
    // [{phase, count}] in the order of filter.phases. The items below are one per phase, made
    // once: a live list changes the counts several times a second, and a Repeater over the
    // counts themselves would make all its items anew each time.
    readonly property var counts: filter.phaseCounts
    readonly property string tooltipText: countLines(counts)

    // "Running: 12", one line per phase.
    function countLines(counts: var): string {
        const lines = [];
        for (let i = 0; i < counts.length; ++i)
            lines.push(counts[i].phase + ": " + counts[i].count);
        return lines.join("\n");
    }

    implicitHeight: 14

    Rectangle {
        anchors.fill: track
        color: AppTheme.field
    }

    Row {
        id: track

        anchors.fill: parent
        anchors.leftMargin: AppTheme.spacingSmall
        anchors.rightMargin: AppTheme.spacingSmall
        anchors.topMargin: 3
        anchors.bottomMargin: 3

        Repeater {
            model: bar.filter.phases

            Rectangle {
                id: segment

                required property string modelData
                required property int index
                readonly property string phase: modelData
                readonly property int count: bar.counts[index].count
                readonly property bool chosen: bar.filter.phase === phase

                objectName: "statusSegment_" + phase
                width: bar.total > 0 ? track.width * count / bar.total : 0
                height: track.height
                visible: count > 0
                color: AppTheme.getStatusColor(phase)
                // With a phase chosen, the others fade so the choice reads at a glance.
                opacity: bar.filter.phase === "" || chosen ? 1 : 0.3

                TapHandler {
                    cursorShape: Qt.PointingHandCursor
                    onTapped: bar.filter.togglePhase(segment.phase)
                }
            }
        }
    }

    HoverHandler {
        id: hover
    }

    // A row of the tooltip's legend.
    Component {
        id: legendRow

        Row {
            id: row

            required property string modelData
            required property int index

            objectName: "statusLegend_" + modelData
            spacing: AppTheme.spacingSmall

            Rectangle {
                objectName: "statusLegendSwatch"
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: AppTheme.radiusTiny
                color: AppTheme.getStatusColor(row.modelData)
            }

            AppLabel {
                objectName: "statusLegendText"
                text: row.modelData + ": " + bar.counts[row.index].count
                font: tip.font
                color: AppTheme.text
            }
        }
    }

    // A legend: each phase's colour beside its count.
    AppToolTip {
        id: tip

        objectName: "statusSummaryToolTip"
        visible: hover.hovered && bar.total > 0
        delay: 300
        text: bar.tooltipText + "\nClick a colour to show only that phase"

        contentItem: Column {
            spacing: AppTheme.spacingTiny

            Repeater {
                model: bar.filter.phases
                delegate: legendRow
            }

            AppLabel {
                text: "Click a colour to show only that phase"
                font: tip.font
                color: AppTheme.mutedText
            }
        }
    }
}
