import QtQuick
import QtQuick.Controls

import Quillmar

// A flat filled button drawn by hand: the same look under every scene-graph backend (the
// style's elevation layer is not drawn by the software renderer), text kept as written, and the
// fill kept while disabled (the setup screen's submit button shows its spinner on green).
Button {
    id: button

    property color fillColor: AppTheme.green
    property color textColor: AppTheme.background
    property string iconName: ""

    implicitHeight: 44
    leftPadding: iconName !== "" ? 44 : 20
    rightPadding: AppTheme.spacingXLarge
    hoverEnabled: true
    font.family: AppTheme.fontFamily
    font.capitalization: Font.MixedCase

    background: Rectangle {
        radius: button.height / 2 > 24 ? AppTheme.radiusLarge : AppTheme.radiusSmall
        color: button.down ? Qt.darker(button.fillColor, 1.2)
                           : button.hovered ? Qt.lighter(button.fillColor, 1.1) : button.fillColor
        opacity: button.enabled || button.keepFillWhenDisabled ? 1 : 0.5
    }

    property bool keepFillWhenDisabled: false

    contentItem: AppLabel {
        text: button.text
        font: button.font
        color: button.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    AppIcon {
        visible: button.iconName !== ""
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: button.iconName
        color: button.textColor
    }
}
