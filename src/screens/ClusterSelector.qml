import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The selected cluster's name in a compact box; a click opens the cluster dialog. Its implicit
// width fits the whole name; given less (the top bar keeps its buttons), the name is elided and
// its tooltip shows it whole above the shortcut.
AbstractButton {
    id: selector

    required property AppProvider provider
    readonly property string label: provider.currentConfig != null ? provider.currentConfig.name : "Select Cluster"
    readonly property bool elided: text.truncated

    objectName: "clusterSelector"
    implicitHeight: 36
    implicitWidth: leftPadding + rightPadding + row.implicitWidth
    leftPadding: AppTheme.spacingMedium
    rightPadding: AppTheme.spacingMedium
    hoverEnabled: true

    AppToolTip {
        objectName: "clusterSelectorToolTip"
        visible: selector.hovered
        text: (selector.elided ? selector.label + "\n" : "") + "Select cluster (Ctrl+K)"
        delay: 500
    }

    background: Rectangle {
        radius: AppTheme.radiusLarge
        color: selector.hovered ? Qt.lighter(AppTheme.surface, 1.4) : AppTheme.surface
        border.width: 1
        border.color: AppTheme.accentOutline
    }

    // A child rather than the contentItem: the ids inside are read above, and a deferred
    // contentItem would have to be built at once for that.
    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: selector.leftPadding
        anchors.rightMargin: selector.rightPadding
        spacing: AppTheme.spacingSmall

        AppIcon {
            id: cloud

            name: "cloud"
            color: AppTheme.accent
        }

        AppLabel {
            id: text

            objectName: "clusterSelectorText"
            text: selector.label
            color: AppTheme.text
            font.pixelSize: AppTheme.textSizeBody
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }

        AppIcon {
            id: arrow

            name: "arrow-drop-down"
            color: AppTheme.mutedText
        }
    }
}
