import QtQuick
import QtQuick.Controls.Material.impl

import Quillmar

// A menu row among choices of which one holds at a time: a round indicator instead of a box.
AppMenuItem {
    id: item

    checkable: true
    indicator: RadioIndicator {
        x: item.mirrored ? item.width - width - item.rightPadding : item.leftPadding
        y: item.topPadding + (item.availableHeight - height) / 2
        control: item
    }
}
