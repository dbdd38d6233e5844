import QtQuick
import QtQuick.Controls

import Quillmar

// The menu item of every menu and combo box here: its text shown as written (the style's item
// reads markup in it), laid out as the style lays out its own. It shows no icon.
MenuItem {
    id: item

    contentItem: AppLabel {
        readonly property real arrowPadding: item.subMenu && item.arrow ? item.arrow.width + item.spacing : 0
        readonly property real indicatorPadding: item.checkable && item.indicator ? item.indicator.width + item.spacing : 0

        leftPadding: !item.mirrored ? indicatorPadding : arrowPadding
        rightPadding: item.mirrored ? indicatorPadding : arrowPadding
        text: item.text
        font: item.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
