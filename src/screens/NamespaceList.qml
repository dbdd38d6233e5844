pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

import "list_keys.js" as ListKeys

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

    signal tabbed
    signal backtabbed

    function chooseCurrent() {
        const row = currentItem as NamespaceListItem;
        if (row)
            row.tap();
    }

    objectName: "namespaceList"
    activeFocusOnTab: true
    keyNavigationEnabled: false
    // The keyboard arrives on the chosen namespace.
    onActiveFocusChanged: {
        if (activeFocus) {
            const row = namespaceFilterModel.rowOfName(selectedName);
            if (row >= 0)
                currentIndex = row;
            else if (currentIndex < 0 && count > 0)
                currentIndex = 0;
        }
    }
    Keys.onPressed: event => {
        const next = ListKeys.target(list, event.key);
        if (next >= 0) {
            list.currentIndex = next;
            list.positionViewAtIndex(next, ListView.Contain);
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            list.chooseCurrent();
        } else if (event.key === Qt.Key_Tab) {
            list.tabbed();
        } else if (event.key === Qt.Key_Backtab) {
            list.backtabbed();
        } else {
            return;
        }
        event.accepted = true;
    }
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
        required property int index

        width: ListView.view.width
        namespaceName: name
        isSelected: name === list.selectedName
        isCurrent: ListView.isCurrentItem && list.activeFocus
        onTap: {
            const row = index;
            list.homeState.chooseNamespace(name);
            // The keyboard follows the mouse into the list, on this row.
            list.forceActiveFocus();
            list.currentIndex = row;
        }
        onCopy: Clipboard.setText(name)
    }
}
