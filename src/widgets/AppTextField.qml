import QtQuick
import QtQuick.Controls

import Quillmar

// The text field of every form: filled, outlined with a small radius, the primary colour and a
// wider border while focused; red border while `invalid` and not focused.
TextField {
    id: input

    property bool invalid: false

    color: AppTheme.text
    placeholderTextColor: AppTheme.mutedText
    selectionColor: AppTheme.green
    selectedTextColor: AppTheme.background
    font.family: AppTheme.fontFamily
    font.pixelSize: AppTheme.textSizeBody
    leftPadding: AppTheme.spacingMedium
    rightPadding: AppTheme.spacingMedium
    topPadding: AppTheme.spacingSnug
    bottomPadding: AppTheme.spacingSnug

    background: Rectangle {
        color: AppTheme.field
        radius: AppTheme.radiusSmall
        border.color: input.activeFocus ? AppTheme.green : (input.invalid ? AppTheme.red : AppTheme.mutedText)
        border.width: input.activeFocus ? 2 : 1
    }
}
