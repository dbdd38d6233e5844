import QtQuick
import QtQuick.Controls

import Quillmar

// One pod event: the reason (amber with a warning sign for Warning events), how often it
// occurred (×N), its age, and the message below.
Item {
    id: row

    required property var event

    readonly property color tone: event.isWarning ? AppTheme.amber : AppTheme.mutedText

    implicitHeight: column.implicitHeight + 8

    Column {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        y: 4
        spacing: AppTheme.spacingHair

        Item {
            width: parent.width
            height: reasonLabel.implicitHeight

            DetailsIcon {
                id: mark

                objectName: "eventWarningMark"
                anchors.verticalCenter: parent.verticalCenter
                width: row.event.isWarning ? 14 : 0
                height: 14
                visible: row.event.isWarning
                name: "warning"
                color: AppTheme.amber
            }

            AppLabel {
                id: reasonLabel

                objectName: "eventReason"
                anchors.left: mark.right
                anchors.leftMargin: row.event.isWarning ? 6 : 0
                anchors.right: countLabel.left
                anchors.rightMargin: AppTheme.spacingCompact
                text: row.event.reason.length > 0 ? row.event.reason : row.event.type
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: row.event.isWarning ? AppTheme.amber : AppTheme.text
                font.pixelSize: AppTheme.textSizeSmall
                font.bold: true
            }

            AppLabel {
                id: countLabel

                objectName: "eventCount"
                anchors.right: ageLabel.left
                anchors.rightMargin: AppTheme.spacingSmall
                visible: row.event.count > 1
                width: visible ? implicitWidth : 0
                text: "×" + row.event.count
                color: row.tone
                font.pixelSize: AppTheme.textSizeHint
            }

            AppLabel {
                id: ageLabel

                objectName: "eventAge"
                anchors.right: parent.right
                text: row.event.age
                textFormat: Text.PlainText
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.textSizeHint
            }
        }

        AppLabel {
            objectName: "eventMessage"
            width: parent.width
            visible: text.length > 0
            text: row.event.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeHint
        }
    }
}
