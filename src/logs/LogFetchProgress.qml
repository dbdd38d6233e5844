import QtQuick
import QtQuick.Layouts

import Quillmar

// A long fetch under way: how much it has read, and Stop, which ends kubectl and shows the
// lines that came.
RowLayout {
    id: row

    required property LogSession session

    visible: session.fetchProgress.length > 0
    spacing: AppTheme.spacingSmall

    AppLabel {
        objectName: "logFetchProgress"
        text: row.session.fetchProgress
        color: AppTheme.mutedText
        font.pixelSize: AppTheme.textSizeSmall
        Layout.fillWidth: true
        elide: Text.ElideRight
    }

    OutlinedButton {
        objectName: "logFetchStop"
        text: "Stop"
        visible: row.session.canStopFetch
        onClicked: row.session.stopFetch()
    }
}
