import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The frame every dialog here shares: modal, square corners on the panel colour, a heading band
// with an icon, the title and a 2-pixel line in the dialog's colour. A dialog ends with
// finish(value); Escape, a click outside or close() end it with null. `closedWith` is emitted once
// the dialog has closed, so whoever acts on the value does so with the dialog gone.
// A dialog declares one content item, ending with a DialogFooter; the frame takes its implicit
// size.
Dialog {
    id: frame

    property string iconName
    property color lineColor: AppTheme.accent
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

    font.family: AppTheme.fontFamily

    background: Rectangle {
        color: AppTheme.surface
        radius: 0
        border.color: AppTheme.field
        border.width: 1
    }

    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }

    header: Rectangle {
        objectName: "dialogHeader"
        color: AppTheme.surface
        implicitHeight: AppTheme.barHeight

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spacingXLarge
            anchors.rightMargin: AppTheme.spacingMedium
            spacing: AppTheme.spacingMedium

            AppIcon {
                objectName: "headerIcon"
                name: frame.iconName
                color: frame.iconColor
                cutColor: AppTheme.surface
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            AppLabel {
                objectName: "headerTitle"
                text: frame.title
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeTitle
                font.weight: Font.Bold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Row {
                id: actions
                spacing: AppTheme.spacingTiny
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
