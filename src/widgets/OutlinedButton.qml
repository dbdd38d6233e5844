import QtQuick
import QtQuick.Controls

import Quillmar

// The outlined button ("Cancel" and the like): text and a 1-pixel border in the primary colour
// (or `accentColor`), a faint fill of it under the pointer.
Button {
    id: button

    property color accentColor: AppTheme.green

    font.family: AppTheme.fontFamily
    font.capitalization: Font.MixedCase
    hoverEnabled: true

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: button.accentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 38
        radius: AppTheme.radiusSmall
        color: button.hovered ? AppTheme.withAlpha(button.accentColor, 0.1) : "transparent"
        border.color: button.accentColor
        border.width: 1
    }
}
