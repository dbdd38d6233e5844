// Each fault the check knows, marked where it must be reported.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T

Item {
    id: root

    property string outside

    Label { // expect: text-format
        text: root.outside
    }

    T.Label { // expect: text-format
        text: root.outside
    }

    Text {
        text: root.outside
        textFormat: Text.RichText // expect: not-plain
    }

    Text {
        textFormat: Text.AutoText // expect: not-plain
    }

    TextEdit { // expect: text-format
        text: root.outside
    }

    TextArea { // expect: text-format
    }

    // A child's format is not its parent's.
    Label { // expect: text-format
        Text {
            textFormat: Text.PlainText
        }
    }

    Item {
        ToolTip.visible: true // expect: attached-tooltip
        ToolTip.text: root.outside // expect: attached-tooltip
    }

    Rectangle {
        ToolTip { // expect: tooltip
            text: root.outside
        }
    }

    component Tip: ToolTip { // expect: tooltip
    }

    IconLabel { // expect: icon-label
        text: root.outside
    }

    CheckBox {
        text: root.outside // expect: control-text
    }

    // A literal continued on the next line is computed.
    Button {
        text: "Logs of " // expect: control-text
              + root.outside
    }

    MenuItem {
        text: root.outside // expect: control-text
    }

    ItemDelegate {
        text: root.outside // expect: control-text
        // A label elsewhere than the contentItem does not stand in for it.
        background: Rectangle {}
    }

    ComboBox { // expect: combobox-delegate
        model: [root.outside]
    }

    Dialog { // expect: dialog-header
        title: root.outside
    }

    GroupBox { // expect: groupbox-label
        title: root.outside
    }

    Button {
        text: root.outside
        contentItem: Label { // expect: text-format
            text: root.outside
        }
    }
}
