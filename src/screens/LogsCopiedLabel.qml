import QtQuick
import QtQuick.Controls

// The floating "Logs copied!" confirmation: 60 from the window's right edge, at 30 % of its
// height, gone after 1500 ms. Each copy creates its own label, which removes itself.
Rectangle {
    id: label

    objectName: "logsCopiedLabel"
    x: parent ? parent.width - 60 - width : 0
    y: parent ? parent.height * 0.3 : 0
    z: 2000
    width: text.implicitWidth + 24
    height: text.implicitHeight + 12
    radius: 4
    color: "#3FB950"

    Label {
        id: text

        anchors.centerIn: parent
        text: "Logs copied!"
        color: "#F0F6FC"
        font.pixelSize: 12
        font.weight: Font.Medium
    }

    Timer {
        interval: 1500
        running: true
        onTriggered: label.destroy()
    }
}
