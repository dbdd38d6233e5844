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
    readonly property string tooltipText: countLines(filter.phaseCounts)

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
            model: bar.filter.phaseCounts

            Rectangle {
                id: segment

                required property var modelData
                readonly property string phase: modelData.phase
                readonly property bool chosen: bar.filter.phase === phase

                objectName: "statusSegment_" + phase
                width: bar.total > 0 ? track.width * modelData.count / bar.total : 0
                height: track.height
                visible: modelData.count > 0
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

            required property var modelData

            objectName: "statusLegend_" + modelData.phase
            spacing: AppTheme.spacingSmall

            Rectangle {
                objectName: "statusLegendSwatch"
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: AppTheme.radiusTiny
                color: AppTheme.getStatusColor(row.modelData.phase)
            }

            AppLabel {
                objectName: "statusLegendText"
                text: row.modelData.phase + ": " + row.modelData.count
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
                model: bar.filter.phaseCounts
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
