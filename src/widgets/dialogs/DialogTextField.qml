import QtQuick
import QtQuick.Controls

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

    spacing: 6

    function forceInputFocus() {
        input.forceActiveFocus();
    }

    Label {
        id: labelText
        color: "#B1BAC4"
        font.family: "JetBrains Mono"
        font.pixelSize: 12
    }

    TextField {
        id: input
        objectName: field.objectName + "Input"
        width: field.width
        color: "#F0F6FC"
        placeholderTextColor: "#B1BAC4"
        selectionColor: "#3FB950"
        selectedTextColor: "#0D1117"
        font.family: "JetBrains Mono"
        font.pixelSize: 14
        leftPadding: 12
        rightPadding: 12 + field.trailingSpace
        topPadding: 10
        bottomPadding: 10
        background: Rectangle {
            color: "#21262D"
            radius: 4
            border.color: input.activeFocus ? "#3FB950" : (field.message.length > 0 ? "#F85149" : "#B1BAC4")
            border.width: input.activeFocus ? 2 : 1
        }
    }

    Label {
        objectName: field.objectName + "Message"
        visible: field.message.length > 0
        text: field.message
        color: "#F85149"
        font.family: "JetBrains Mono"
        font.pixelSize: 12
    }
}
