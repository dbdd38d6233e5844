import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// One container of the selected pod: name (init containers marked), state and reason in the
// status colours, restarts.
RowLayout {
    id: row

    required property var container

    // Container states in the pod-phase colours: running is healthy, waiting is pending,
    // a clean exit succeeded, any other exit failed.
    readonly property string phase: {
        const c = row.container;
        if (c.state === "Running")
            return "Running";
        if (c.state === "Waiting")
            return "Pending";
        if (c.state === "Terminated")
            return c.reason === "Completed" ? "Succeeded" : "Failed";
        return "Unknown";
    }

    spacing: AppTheme.spacingSmall

    Label {
        id: nameLabel

        objectName: row.objectName + "Name"
        Layout.preferredWidth: 140
        text: row.container.init ? row.container.name + " (init)" : row.container.name
        textFormat: Text.PlainText
        color: AppTheme.text
        font.pixelSize: AppTheme.textSizeSmall
        elide: Text.ElideRight

        AppToolTip {
            objectName: row.objectName + "NameToolTip"
            visible: nameArea.containsMouse && nameLabel.truncated
            text: nameLabel.text
        }

        MouseArea {
            id: nameArea

            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
    }

    Label {
        objectName: row.objectName + "State"
        Layout.fillWidth: true
        text: row.container.stateText
        textFormat: Text.PlainText
        color: AppTheme.getStatusColor(row.phase)
        font.pixelSize: AppTheme.textSizeSmall
        font.weight: Font.Medium
        elide: Text.ElideRight
    }

    AppLabel {
        objectName: row.objectName + "Restarts"
        text: row.container.restarts === 1 ? "1 restart" : row.container.restarts + " restarts"
        color: row.container.restarts > 0 ? AppTheme.amber : AppTheme.mutedText
        font.pixelSize: AppTheme.textSizeSmall
    }
}
