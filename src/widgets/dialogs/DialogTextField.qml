import QtQuick
import QtQuick.Controls

import Quillmar

// A labelled text field with its validation message under it. The message is set only by the
// dialog's confirm button and stays until that button is pressed again.
Column {
    id: field

    property alias label: labelText.text
    property alias placeholderText: input.placeholderText
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias readOnly: input.readOnly
    property alias input: input
    property string message
    // Room at the right end of the input for an icon button.
    property real trailingSpace: 0

    spacing: AppTheme.spacingCompact

    function forceInputFocus() {
        input.forceActiveFocus();
    }

    AppLabel {
        id: labelText
        color: AppTheme.mutedText
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSizeSmall
    }

    AppTextField {
        id: input
        objectName: field.objectName + "Input"
        width: field.width
        rightPadding: AppTheme.spacingMedium + field.trailingSpace
        invalid: field.message.length > 0
    }

    AppLabel {
        objectName: field.objectName + "Message"
        visible: field.message.length > 0
        text: field.message
        color: AppTheme.red
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSizeSmall
    }
}
