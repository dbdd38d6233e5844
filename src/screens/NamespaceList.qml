import QtQuick
import QtQuick.Controls

import Quillmar

// The visible namespaces ("default" first, system namespaces hidden; the model does both),
// built on demand as rows scroll into view.
ListView {
    id: list

    required property AppProvider provider
    required property HomeScreenState homeState
    // With no namespace chosen, the "default" row is the marked one.
    readonly property string selectedName: provider.currentNamespace != null ? provider.currentNamespace : "default"

    objectName: "namespaceList"
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: provider.namespaceModel
    ScrollBar.vertical: ScrollBar {}

    delegate: NamespaceListItem {
        required property string name

        width: ListView.view.width
        namespaceName: name
        isSelected: name === list.selectedName
        onTap: list.homeState.chooseNamespace(name)
        onCopy: Clipboard.setText(name)
    }
}
