// Only the root of the tooltip component of ours may be a ToolTip; one inside it may not.
import QtQuick
import QtQuick.Controls

ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
    }

    ToolTip { // expect: tooltip
    }
}
