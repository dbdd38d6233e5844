import QtQuick
import QtQuick.Controls

import Quillmar

// The filled confirm button of a dialog ("Create", "Delete", ...), beside an OutlinedButton.
Button {
    id: button

    property color fillColor: AppTheme.green
    property color textColor: AppTheme.background

    font.family: AppTheme.fontFamily
    font.capitalization: Font.MixedCase
    hoverEnabled: true

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: button.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 38
        radius: AppTheme.radiusSmall
        color: button.down ? Qt.darker(button.fillColor, 1.2) : button.fillColor
    }
}
