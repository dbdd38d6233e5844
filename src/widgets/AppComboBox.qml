pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

import Quillmar

// The combo box of every view here: the rows of its list show the model's texts as written
// (the style's rows read markup in them); the chosen one is drawn in the accent colour.
ComboBox {
    id: box

    delegate: AppMenuItem {
        required property int index

        objectName: box.objectName + "Row" + index
        width: ListView.view.width
        text: box.textAt(index)
        Material.foreground: box.currentIndex === index ? box.Material.accent : box.Material.foreground
        highlighted: box.highlightedIndex === index
        hoverEnabled: box.hoverEnabled
    }
}
