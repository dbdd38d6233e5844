pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The list of the forwards under the top bar's button. Copy puts the local address on the
// clipboard; Open shows http://127.0.0.1:PORT in the browser (the port is kubectl's number,
// read as a number); Stop ends the forward and removes its row.
Popup {
    id: popup

    property PortForwardList forwards: null

    function copy(address) {
        Clipboard.setText(address);
    }
    function openInBrowser(localPort) {
        Qt.openUrlExternally("http://127.0.0.1:" + localPort + "/");
    }

    objectName: "portForwardsPopup"
    width: AppTheme.forwardsListWidth
    padding: AppTheme.spacingSmall
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: AppTheme.surface
        radius: AppTheme.radiusSmall
        border.color: AppTheme.outline
        border.width: 1
    }

    // The one item inside: the popup takes its implicit height.
    ListView {
        id: list

        objectName: "portForwardsList"
        width: popup.availableWidth
        implicitHeight: Math.min(contentHeight, AppTheme.forwardsListMaxHeight)
        clip: true
        spacing: AppTheme.spacingTiny
        boundsBehavior: Flickable.StopAtBounds
        model: popup.forwards

        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        delegate: PortForwardRow {
            width: ListView.view.width
            onCopyRequested: popup.copy(address)
            onOpenRequested: popup.openInBrowser(localPort)
            onStopRequested: popup.forwards.stop(index)
        }
    }
}
