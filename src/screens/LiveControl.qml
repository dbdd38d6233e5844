pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The top bar's switch of how the lists follow the cluster: Live (they change as the cluster
// does) or Off (listed on selection and refresh only); a click goes from one to the other. A
// badge says which; amber while live updates are refused and the lists are read again on a
// timer instead.
ToolButton {
    id: control

    required property AppProvider provider
    readonly property bool on: provider.live
    readonly property bool refused: provider.live && provider.liveNotice != null

    objectName: "liveControl"
    onClicked: provider.live = !provider.live

    AppToolTip {
        objectName: "liveToolTip"
        visible: control.hovered
        delay: 500
        text: control.refused ? String(control.provider.liveNotice) + " Click to switch off."
              : control.on ? "Lists: live, they follow the cluster as it changes. Click to switch off."
              : "Lists: off, read again on Refresh (F5). Click to make them live."
    }

    AppIcon {
        anchors.centerIn: parent
        width: 22
        height: 22
        name: "refresh"
        color: control.refused ? AppTheme.amber : control.on ? AppTheme.accent : AppTheme.mutedText
    }

    AppLabel {
        objectName: "liveLabel"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spacingTiny
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.spacingCompact
        text: control.on ? "live" : "off"
        color: control.refused ? AppTheme.amber : control.on ? AppTheme.accent : AppTheme.mutedText
        font.pixelSize: AppTheme.textSizeBadge
        font.bold: true
    }
}
