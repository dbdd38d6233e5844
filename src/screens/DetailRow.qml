import QtQuick
import QtQuick.Controls

import Quillmar

// One fact of the selected pod: "Label:" in a fixed 80-wide column, the value wrapping beside it.
Item {
    id: row

    property string label
    property string value

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    AppLabel {
        id: labelText

        objectName: row.objectName + "Label"
        width: 80
        text: row.label + ":"
        color: AppTheme.mutedText
        font.pixelSize: AppTheme.textSizeSmall
        font.weight: Font.Medium
        elide: Text.ElideRight
    }

    Label {
        id: valueText

        objectName: row.objectName + "Value"
        anchors.left: labelText.right
        anchors.right: parent.right
        text: row.value
        textFormat: Text.PlainText
        color: AppTheme.text
        font.pixelSize: AppTheme.textSizeSmall
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
}
