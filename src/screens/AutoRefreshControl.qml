pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The top bar's choice of quiet auto-refresh for the pod list: Off, 5 s, 15 s or 60 s, from a
// menu. The chosen interval shows as a badge on the icon.
ToolButton {
    id: control

    required property AutoRefresh autoRefresh
    readonly property bool on: autoRefresh.intervalSeconds > 0

    objectName: "autoRefreshControl"
    onClicked: menu.open()

    AppToolTip {
        visible: control.hovered && !menu.visible
        delay: 500
        text: control.on ? "Auto-refresh pods: every " + control.autoRefresh.intervalSeconds + " s"
                           + (control.autoRefresh.paused ? " (paused while a dialog is open)" : "")
                         : "Auto-refresh pods: off"
    }

    AppIcon {
        anchors.centerIn: parent
        width: 22
        height: 22
        name: "refresh"
        color: control.on ? AppTheme.accent : AppTheme.mutedText
    }

    // The interval as a small badge; a dot beside it while a refresh runs.
    AppLabel {
        objectName: "autoRefreshLabel"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spacingTiny
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.spacingCompact
        text: control.on ? control.autoRefresh.intervalSeconds + "s" : "off"
        color: control.on ? AppTheme.accent : AppTheme.mutedText
        font.pixelSize: AppTheme.textSizeBadge
        font.bold: true
    }

    Rectangle {
        objectName: "autoRefreshActivity"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spacingCompact
        anchors.top: parent.top
        anchors.topMargin: AppTheme.spacingSmall
        width: 6
        height: 6
        radius: width / 2
        color: AppTheme.accent
        visible: control.autoRefresh.isRefreshing
    }

    Menu {
        id: menu

        objectName: "autoRefreshMenu"
        y: control.height

        Repeater {
            model: control.autoRefresh.intervalChoices

            AppRadioMenuItem {
                required property int modelData

                objectName: "autoRefreshChoice_" + modelData
                text: modelData > 0 ? "Every " + modelData + " s" : "Off"
                checked: control.autoRefresh.intervalSeconds === modelData
                onTriggered: control.autoRefresh.intervalSeconds = modelData
            }
        }
    }
}
