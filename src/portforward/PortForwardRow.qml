import QtQuick
import QtQuick.Layouts

import Quillmar

// One forward of the top bar's list: pod and port, its state, the local address while it is
// active, kubectl's words when it has any, and Copy, Open and Stop (Remove once it has ended).
Rectangle {
    id: row

    required property int index
    required property string pod
    required property int remotePort
    required property int localPort
    required property string address
    required property int forwardState
    required property string errorText

    readonly property bool ended: forwardState === PortForward.Failed
                                  || forwardState === PortForward.Stopped

    signal copyRequested
    signal openRequested
    signal stopRequested

    objectName: "portForwardRow" + index
    implicitHeight: column.implicitHeight + 2 * AppTheme.spacingSmall
    radius: AppTheme.radiusSmall
    color: AppTheme.field

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: AppTheme.spacingSmall
        spacing: AppTheme.spacingTiny

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spacingSmall

            AppLabel {
                objectName: "forwardTarget"
                text: row.pod + " : " + row.remotePort
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeList
                font.weight: Font.Medium
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }

            AppLabel {
                objectName: "forwardState"
                text: {
                    switch (row.forwardState) {
                    case PortForward.Starting: return "Starting…";
                    case PortForward.Active: return "Active";
                    case PortForward.Failed: return "Failed";
                    default: return "Stopped";
                    }
                }
                color: {
                    switch (row.forwardState) {
                    case PortForward.Starting: return AppTheme.amber;
                    case PortForward.Active: return AppTheme.green;
                    case PortForward.Failed: return AppTheme.red;
                    default: return AppTheme.mutedText;
                    }
                }
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
            }
        }

        AppLabel {
            objectName: "forwardAddress"
            visible: row.address.length > 0
            text: row.address
            color: AppTheme.cyan
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeSmall
            Layout.fillWidth: true
        }

        // kubectl's words, plain and cut to a few lines (the text itself is bounded).
        AppLabel {
            objectName: "forwardError"
            visible: row.errorText.length > 0
            text: row.errorText
            color: row.forwardState === PortForward.Failed ? AppTheme.red : AppTheme.amber
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeHint
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 6
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spacingSmall

            Item {
                Layout.fillWidth: true
            }
            OutlinedButton {
                objectName: "copyForwardButton"
                visible: row.address.length > 0
                text: "Copy"
                accentColor: AppTheme.accent
                onClicked: row.copyRequested()
            }
            OutlinedButton {
                objectName: "openForwardButton"
                visible: row.address.length > 0
                text: "Open"
                accentColor: AppTheme.accent
                onClicked: row.openRequested()
            }
            OutlinedButton {
                objectName: "stopForwardButton"
                text: row.ended ? "Remove" : "Stop"
                accentColor: AppTheme.red
                onClicked: row.stopRequested()
            }
        }
    }
}
