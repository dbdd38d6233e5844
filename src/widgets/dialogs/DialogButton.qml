import QtQuick
import QtQuick.Controls

// "Cancel"-style outlined buttons and filled confirm buttons of the dialogs.
Button {
    id: button

    property bool filled: false
    property color fillColor: "#3FB950"

    font.family: "JetBrains Mono"
    font.capitalization: Font.MixedCase
    hoverEnabled: true

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.filled ? "#0D1117" : button.fillColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 38
        radius: 4
        color: button.filled ? (button.down ? Qt.darker(button.fillColor, 1.2) : button.fillColor)
                             : (button.hovered ? Qt.rgba(button.fillColor.r, button.fillColor.g, button.fillColor.b, 0.1)
                                               : "transparent")
        border.color: button.fillColor
        border.width: button.filled ? 0 : 1
    }
}
