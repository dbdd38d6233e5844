// Sound forms the check must let through; nothing here is expected to be found.
// Neither "Label {" nor "ToolTip.text: x" in a comment counts, nor /* Text { */ in a block.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

import Quillmar

Item {
    id: root

    property string outside
    // A string or a regular expression holding braces or quotes does not open anything.
    readonly property string braces: "a { b } ToolTip.visible: {"
    readonly property var pattern: /["{]\/ToolTip.text/g
    readonly property var table: ({ "Label": 1, text: "x" })

    function pick(a, b) {
        const rows = [{ key: "a" }, { key: "b" }];
        return a > b ? rows[0] : rows[1];
    }

    AppLabel {
        text: root.outside
    }

    Text { text: root.outside; textFormat: Text.PlainText }

    TextEdit {
        text: root.outside
        textFormat: TextEdit.PlainText
    }

    TextArea {
        textFormat: TextEdit.PlainText
    }

    Label {
        // Stated after a child object: still the label's own binding.
        Rectangle {
            width: 2
        }
        textFormat: Text.PlainText
        text: root.outside
    }

    AppToolTip {
        visible: true
        text: root.outside
    }

    // Literal texts are written here; a computed one brings its own label.
    Button {
        text: "Retry"
    }
    CheckBox {
        text: qsTr("Previous")
    }
    MenuItem { text: "Copy"; onTriggered: root.pick(1, 2) }
    CheckBox {
        text: root.outside
        contentItem: AppLabel {
            text: root.outside
        }
    }

    ComboBox {
        model: [root.outside]
        delegate: MenuItem {
            required property string modelData
            contentItem: AppLabel {
                text: modelData
            }
        }
    }

    Dialog {
        title: root.outside
        header: AppLabel {
            text: root.outside
        }
    }

    NumberAnimation on opacity {
        to: 1
    }
}
