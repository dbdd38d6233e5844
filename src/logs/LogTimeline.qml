import QtQuick
import QtQuick.Controls

import Quillmar

// The strip above the log area: lines per time bucket stacked by level, the count of lines
// without a timestamp beside it. Hovering a bar shows its time range and counts; clicking it asks
// for its first line (lineRequested, an index in the shown order). Hidden while fewer than two
// shown lines carry a timestamp, and while logs are being fetched.
Rectangle {
    id: strip

    // The lines as shown in the log area.
    property string text
    property bool loading: false
    readonly property alias chart: chart

    signal lineRequested(int index)

    visible: chart.shown && !strip.loading
    // Bars of 36 px between the margins.
    implicitHeight: visible ? 36 + 2 * AppTheme.spacingTiny : 0
    color: AppTheme.surface

    LogTimelineChart {
        id: chart

        objectName: "timelineChart"
        anchors.left: parent.left
        anchors.right: untimed.visible ? untimed.left : parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: AppTheme.spacingMedium
        anchors.rightMargin: AppTheme.spacingMedium
        anchors.topMargin: AppTheme.spacingTiny
        anchors.bottomMargin: AppTheme.spacingTiny
        text: strip.text
        hoverX: hover.containsMouse ? hover.mouseX : -1

        // Under the bars: the hovered bucket's slot.
        Rectangle {
            z: -1
            visible: chart.hoveredBucket >= 0
            x: chart.hoveredX
            width: chart.barWidth
            height: chart.height
            color: AppTheme.field
        }

        MouseArea {
            id: hover

            objectName: "timelineMouse"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: chart.hoveredBucket >= 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: (mouse) => {
                const line = chart.firstLine(chart.bucketAt(mouse.x));
                if (line >= 0)
                    strip.lineRequested(line);
            }
        }

        AppToolTip {
            objectName: "timelineToolTip"
            visible: chart.hoveredBucket >= 0
            text: chart.hoveredText
            x: Math.max(0, Math.min(hover.mouseX - width / 2, chart.width - width))
            y: chart.height + AppTheme.spacingCompact
        }
    }

    AppLabel {
        id: untimed

        objectName: "timelineUntimed"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        visible: chart.linesWithoutTime > 0
        text: chart.linesWithoutTime === 1 ? "1 line without time"
                                           : chart.linesWithoutTime + " lines without time"
        color: AppTheme.mutedText
        font.pixelSize: AppTheme.textSizeHint
    }

    // Divides the strip from the log text.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppTheme.field
    }
}
