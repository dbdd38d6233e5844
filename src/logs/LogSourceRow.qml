pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Which log stream shows: the container (for a pod with several) and the "Previous" toggle
// for the instance before the last restart. Hidden when there is nothing to choose.
RowLayout {
    id: row

    required property LogSession session
    readonly property var pod: session.pod
    readonly property var containers: pod ? pod.containers : []
    readonly property bool hasChoice: containers.length > 1

    visible: hasChoice || session.canShowPreviousLogs || session.previousLogs
    spacing: AppTheme.spacingSmall

    AppLabel {
        visible: row.hasChoice
        text: "Container"
        color: AppTheme.mutedText
        font.pixelSize: AppTheme.textSizeSmall
    }

    AppComboBox {
        id: selector

        objectName: "containerSelector"
        visible: row.hasChoice
        Layout.preferredWidth: 220
        Layout.preferredHeight: 30
        font.pixelSize: AppTheme.textSizeSmall
        model: row.containers.map(c => ({
            name: c.name,
            text: c.init ? c.name + " (init)" : c.name
        }))
        textRole: "text"
        valueRole: "name"
        currentIndex: row.containers.findIndex(c => c.name === row.session.selectedContainer)
        onActivated: index => row.session.chooseContainer(row.containers[index].name)

        AppToolTip {
            visible: selector.hovered
            text: "Container whose logs are shown"
        }
    }

    CheckBox {
        id: previousToggle

        objectName: "previousLogsToggle"
        text: "Previous"
        font.pixelSize: AppTheme.textSizeSmall
        checked: row.session.previousLogs
        enabled: row.session.previousLogs || row.session.canShowPreviousLogs
        onToggled: row.session.togglePreviousLogs()

        AppToolTip {
            visible: previousToggle.hovered
            text: "Logs of the instance before the last restart"
        }
    }

    Item {
        Layout.fillWidth: true
    }
}
