pragma ComponentBehavior: Bound

import QtQuick

import Quillmar

import "usage_format.js" as UsageFormat

// Each container's CPU and memory over the session (the last 30 minutes, a point a poll): two
// small line charts beside the figures of the newest poll. Nothing shows without usage.
Rectangle {
    id: section

    required property var pod
    property MetricsPoller poller: null
    readonly property var history: poller !== null && pod !== null && pod !== undefined
                                   && poller.revision >= 0
                                   ? poller.containerHistory(pod.namespaceName, pod.name) : []

    function last(values: var): real {
        for (let i = values.length - 1; i >= 0; --i) {
            if (!isNaN(values[i]))
                return values[i];
        }
        return NaN;
    }

    objectName: "containerUsage"
    visible: poller !== null && poller.available && history.length > 0
    implicitHeight: visible ? column.implicitHeight + 2 * AppTheme.spacingMedium : 0
    color: AppTheme.field

    // The shown pod's history is kept whatever else the poller follows.
    function pinShownPod() {
        if (poller !== null && pod !== null && pod !== undefined)
            poller.setShownPod(pod.namespaceName, pod.name);
    }

    onPodChanged: pinShownPod()
    onPollerChanged: pinShownPod()
    Component.onCompleted: pinShownPod()

    Column {
        id: column

        x: AppTheme.spacingMedium
        y: AppTheme.spacingMedium
        width: parent.width - 2 * AppTheme.spacingMedium
        spacing: AppTheme.spacingSmall

        AppLabel {
            text: "Usage (last 30 minutes)"
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeSmall
            font.weight: Font.Medium
        }

        Repeater {
            objectName: "containerUsageRows"
            model: section.history

            delegate: Column {
                id: entry

                required property var modelData
                required property int index
                readonly property real cpuNow: section.last(modelData.cpu)
                readonly property real memoryNow: section.last(modelData.memory)

                objectName: "containerUsage" + index
                width: column.width
                spacing: AppTheme.spacingHair

                AppLabel {
                    objectName: "containerUsageName"
                    width: parent.width
                    text: entry.modelData.name
                    elide: Text.ElideRight
                    color: AppTheme.text
                    font.pixelSize: AppTheme.textSizeSmall
                }

                Row {
                    spacing: AppTheme.spacingSmall

                    Repeater {
                        model: [
                            { "label": "CPU", "values": entry.modelData.cpu, "colour": AppTheme.chartCpu,
                              "now": isNaN(entry.cpuNow) ? "–" : UsageFormat.cpuText(entry.cpuNow) },
                            { "label": "Memory", "values": entry.modelData.memory, "colour": AppTheme.chartMemory,
                              "now": isNaN(entry.memoryNow) ? "–" : UsageFormat.memoryText(entry.memoryNow) }
                        ]

                        delegate: Column {
                            id: chartColumn

                            required property var modelData

                            width: (column.width - AppTheme.spacingSmall) / 2
                            spacing: AppTheme.spacingHair

                            AppLabel {
                                objectName: "usageNow" + chartColumn.modelData.label
                                text: chartColumn.modelData.label + " " + chartColumn.modelData.now
                                color: chartColumn.modelData.colour
                                font.pixelSize: AppTheme.textSizeHint
                            }

                            UsageChart {
                                objectName: "usageChart" + chartColumn.modelData.label
                                width: parent.width
                                height: 36
                                times: entry.modelData.times
                                values: chartColumn.modelData.values
                                lineColor: chartColumn.modelData.colour
                                gridColor: AppTheme.outline
                            }
                        }
                    }
                }
            }
        }
    }
}
