import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The tooltip of every control here, declared as a child of the item it explains. The style's
// tooltip (and with it the attached ToolTip.text) reads markup in its text; this one shows the
// text as written. It shows only once the user has pointed since the window last changed size
// or place: an item that slid under a still pointer (the window maximised at start) is told it
// is hovered, and its tooltip stays unseen until the pointer moves.
ToolTip {
    id: tip

    Binding {
        target: tip.contentItem
        property: "visible"
        value: PointerActivity.pointed
    }

    Binding {
        target: tip.background
        property: "visible"
        value: PointerActivity.pointed
    }

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: AppTheme.text
    }

    // Opaque: the style's tooltip lets the log lines under it show through its text.
    background: Rectangle {
        implicitHeight: tip.Material.tooltipHeight
        color: AppTheme.surface
        border.color: AppTheme.outline
        radius: AppTheme.radiusTiny
    }
}
