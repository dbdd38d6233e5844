import QtQuick
import QtQuick.Controls

import Quillmar

// "Load older lines" at the oldest end of the list, while the fetched lines filled the range's
// count: a click fetches further back.
AbstractButton {
    id: chip

    property bool upward: true // the oldest end is the top (oldest first)

    text: (upward ? "↑ " : "↓ ") + "Load older lines"
    implicitWidth: contentItem.implicitWidth + 2 * AppTheme.spacingMedium
    implicitHeight: 28
    hoverEnabled: true

    background: Rectangle {
        radius: height / 2
        color: chip.hovered ? Qt.lighter(AppTheme.accent, 1.2) : AppTheme.accent
    }

    contentItem: AppLabel {
        text: chip.text
        color: AppTheme.background
        font.pixelSize: AppTheme.textSizeSmall
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
