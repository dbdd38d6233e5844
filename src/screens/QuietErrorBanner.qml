import QtQuick
import QtQuick.Controls

import Quillmar

// A thin banner over the pod list while the last quiet re-listing failed; the list below keeps
// what it showed. The next successful load takes it away.
Rectangle {
    id: banner

    property var message: null

    objectName: "quietErrorBanner"
    visible: message !== null && message !== undefined
    implicitHeight: text.implicitHeight + 12
    color: AppTheme.withAlpha(AppTheme.red, 0.15)
    border.width: 1
    border.color: AppTheme.red

    AppToolTip {
        objectName: "quietErrorToolTip"
        visible: hover.hovered && text.truncated
        text: banner.visible ? String(banner.message) : ""
        delay: 500
    }

    HoverHandler {
        id: hover
    }

    AppLabel {
        id: text

        objectName: "quietErrorText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: AppTheme.spacingSmall
        text: banner.visible ? "Reading the list again failed: " + banner.message : ""
        elide: Text.ElideRight
        maximumLineCount: 2
        wrapMode: Text.Wrap
        color: AppTheme.red
        font.pixelSize: AppTheme.textSizeHint
    }
}
