import QtQuick
import QtQuick.Controls

import Quillmar

// While a followed log grows out of view: how many lines arrived, with an arrow toward the end
// where they are. A click brings them into view.
AbstractButton {
    id: chip

    property int count: 0
    property bool upward: false

    text: (upward ? "↑ " : "↓ ") + count + (count === 1 ? " new line" : " new lines")
    implicitWidth: contentItem.implicitWidth + 2 * AppTheme.spacingMedium
    implicitHeight: 28
    hoverEnabled: true

    background: Rectangle {
        radius: height / 2
        color: chip.hovered ? Qt.lighter(AppTheme.cyan, 1.2) : AppTheme.cyan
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
