import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The frame every dialog here shares: modal, square corners on the panel colour, a heading band
// with an icon, the title and a 2-pixel line in the dialog's colour. A dialog ends with
// finish(value); Escape, a click outside or close() end it with null. `closedWith` is emitted once
// the dialog has closed, so whoever acts on the value does so with the dialog gone.
// A dialog declares one content item; the frame takes its implicit size.
Dialog {
    id: frame

    property string iconName
    property color lineColor: "#39C5CF"
    property color iconColor: lineColor
    // Extra items at the right end of the heading band (icon buttons).
    property alias headerActions: actions.data
    property var value: null

    signal closedWith(var value)

    function finish(result) {
        value = result;
        close();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    topPadding: 0
    bottomPadding: 0
    // Never taller than the window: the content scrolls instead.
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)

    font.family: "JetBrains Mono"

    background: Rectangle {
        color: "#161B22"
        radius: 0
        border.color: "#21262D"
        border.width: 1
    }

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    header: Rectangle {
        objectName: "dialogHeader"
        color: "#161B22"
        implicitHeight: 56

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 12
            spacing: 12

            DialogIcon {
                objectName: "headerIcon"
                name: frame.iconName
                color: frame.iconColor
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                objectName: "headerTitle"
                text: frame.title
                color: "#F0F6FC"
                font.family: "JetBrains Mono"
                font.pixelSize: 18
                font.weight: Font.Bold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Row {
                id: actions
                spacing: 4
            }
        }

        Rectangle {
            objectName: "headerLine"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: frame.lineColor
        }
    }

    onClosed: {
        const result = value;
        value = null;
        closedWith(result);
    }
}
