import QtQuick
import QtQuick.Layouts

import Quillmar

// The row of buttons at the bottom of a dialog, kept to its right end. `leading` items (a
// filter box, say) sit at its left end.
RowLayout {
    id: footer

    default property alias buttons: buttonRow.data
    property alias leading: leadingRow.data

    Layout.fillWidth: true
    Layout.leftMargin: AppTheme.spacingXLarge
    Layout.rightMargin: AppTheme.spacingXLarge
    Layout.bottomMargin: AppTheme.spacingLarge
    spacing: AppTheme.spacingSmall

    RowLayout {
        id: leadingRow

        // Grows only when a leading item asks to (a layout fills by default).
        Layout.fillWidth: leadingRow.children.length > 0
        spacing: AppTheme.spacingSmall
    }
    Item {
        Layout.fillWidth: true
    }
    RowLayout {
        id: buttonRow

        Layout.fillWidth: false
        spacing: AppTheme.spacingSmall
    }
}
