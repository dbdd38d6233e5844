import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The tooltip of every control here, declared as a child of the item it explains. The style's
// tooltip (and with it the attached ToolTip.text) reads markup in its text; this one shows the
// text as written.
ToolTip {
    id: tip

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
        radius: 2
    }
}
