import QtQuick
import QtQuick.Controls

import Quillmar

// The visible namespaces ("default" first, system namespaces hidden; the model does both),
// built on demand as rows scroll into view. Past 15 of them a filter field heads the list.
ListView {
    id: list

    required property AppProvider provider
    required property HomeScreenState homeState
    // With no namespace chosen, the "default" row is the marked one.
    readonly property string selectedName: provider.currentNamespace != null ? provider.currentNamespace : "default"
    readonly property bool filterable: namespaceFilterModel.sourceCount > 15
    property string filterText

    objectName: "namespaceList"
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: namespaceFilterModel
    ScrollBar.vertical: ScrollBar {}
    headerPositioning: ListView.OverlayHeader

    ListFilterModel {
        id: namespaceFilterModel

        sourceModel: list.provider.namespaceModel
        // A field that went away with the namespaces leaves no filter behind.
        filterText: list.filterable ? list.filterText : ""
    }

    header: list.filterable ? fieldComponent : null

    Component {
        id: fieldComponent

        PodFilterField {
            objectName: "namespaceFilter"
            width: list.width
            z: 2
            placeholderText: "Filter namespaces"
            text: list.filterText
            onTextChanged: list.filterText = text
        }
    }

    delegate: NamespaceListItem {
        required property string name

        width: ListView.view.width
        namespaceName: name
        isSelected: name === list.selectedName
        onTap: list.homeState.chooseNamespace(name)
        onCopy: Clipboard.setText(name)
    }
}
