import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

import Quillmar

// The facts of the selected pod with the "Delete Pod" button in its header, and the way to the
// merged logs of its workload (and back).
Rectangle {
    id: section

    required property var pod
    // The pods of the pod's workload (0: none), and whether their merged logs show.
    property int workloadPodCount: 0
    property bool showingWorkload: false
    // The pod is no longer in the cluster's list: said in the section, the rest stays readable.
    property bool gone: false
    // Runs the workload's restart and scale (WorkloadActionButtons).
    property AppProvider provider: null
    // Where "Forward a port" starts its forwards (the provider's list); the button waits for it.
    property PortForwardList portForwards: null
    signal deleteRequested
    signal shellRequested
    signal workloadLogsRequested
    signal podLogsRequested

    implicitHeight: column.implicitHeight + 24 + 1
    color: AppTheme.field

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: AppTheme.spacingMedium
        spacing: AppTheme.spacingCompact

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spacingSmall

            AppIcon {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: "info"
                color: AppTheme.accent
            }

            AppLabel {
                text: "Pod Details"
                color: AppTheme.text
                font.pixelSize: AppTheme.textSizeBody
                font.bold: true
                Layout.fillWidth: true
            }

            // Restart and scale of the pod's workload.
            WorkloadActionButtons {
                objectName: "workloadActions"
                provider: section.provider
                pod: section.pod
                actionsEnabled: !section.gone
            }

            PortForwardButton {
                pod: section.pod
                forwards: section.portForwards
            }

            PanelIconButton {
                objectName: "shellButton"
                text: "Shell (Ctrl+Shift+E): a terminal in the chosen container"
                iconName: "terminal"
                tint: AppTheme.accent
                enabled: !section.gone
                onClicked: section.shellRequested()
            }

            PanelIconButton {
                objectName: "deletePodButton"
                text: "Delete Pod"
                iconName: "delete"
                tint: AppTheme.red
                onClicked: section.deleteRequested()
            }
        }

        AppLabel {
            objectName: "podGoneNotice"
            visible: section.gone
            Layout.fillWidth: true
            text: "This pod no longer exists. Its details and logs are as they were last read."
            color: AppTheme.amber
            font.pixelSize: AppTheme.textSizeSmall
            wrapMode: Text.Wrap
        }

        Button {
            id: workloadButton

            objectName: "workloadLogsButton"
            visible: section.workloadPodCount > 0
            flat: true
            Layout.topMargin: -AppTheme.spacingTiny
            Layout.bottomMargin: -AppTheme.spacingTiny
            text: section.showingWorkload ? "Back to this pod"
                                          : "Logs of all " + section.workloadPodCount + " pods"
            font.pixelSize: AppTheme.textSizeSmall
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.accent
            onClicked: section.showingWorkload ? section.podLogsRequested()
                                               : section.workloadLogsRequested()

            contentItem: AppLabel {
                text: workloadButton.text
                font: workloadButton.font
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Repeater {
            objectName: "factRows"
            model: {
                const p = section.pod;
                const rows = [["Name", p.name], ["Namespace", p.namespaceName],
                              ["Status", p.status], ["Ready", p.ready],
                              ["Restarts", String(p.restarts)], ["Age", p.age]];
                if (p.hostIP !== null && p.hostIP !== undefined)
                    rows.push(["Node", p.hostIP]);
                return rows;
            }

            delegate: DetailRow {
                required property var modelData

                objectName: "fact" + modelData[0]
                Layout.fillWidth: true
                label: modelData[0]
                value: modelData[1]
            }
        }

        AppLabel {
            visible: section.pod.containers.length > 0
            Layout.topMargin: AppTheme.spacingTiny
            text: "Containers"
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeSmall
            font.weight: Font.Medium
        }

        Repeater {
            objectName: "containerRows"
            model: section.pod.containers

            delegate: ContainerRow {
                required property var modelData
                required property int index

                objectName: "container" + index
                Layout.fillWidth: true
                container: modelData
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
