import QtQuick
import QtQuick.Controls

import Quillmar

// "Forwards (N)" in the top bar while there are forwards; a click shows their list.
ToolButton {
    id: button

    property PortForwardList forwards: null
    readonly property int count: forwards ? forwards.count : 0
    readonly property alias popup: popup

    objectName: "portForwardsButton"
    visible: count > 0
    text: "Forwards (" + count + ")"
    font.family: AppTheme.fontFamily
    font.pixelSize: AppTheme.textSizeSmall
    font.capitalization: Font.MixedCase
    hoverEnabled: true
    onClicked: popup.opened ? popup.close() : popup.open()
    onCountChanged: {
        if (count === 0)
            popup.close();
    }

    AppToolTip {
        visible: button.hovered && !popup.opened
        delay: 500
        text: "Port forwards"
    }

    contentItem: AppLabel {
        text: button.text
        font: button.font
        color: AppTheme.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    PortForwardsPopup {
        id: popup

        forwards: button.forwards
        x: button.width - width
        y: button.height
    }
}
