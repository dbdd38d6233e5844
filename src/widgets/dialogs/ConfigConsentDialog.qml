pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Asks before a config.yaml found in the start directory is used: it names the file and the
// kubeconfig files it points at (a kubeconfig can make kubectl run programs on this computer).
// Ends with true ("Use this file"), false ("Use my own") or null when closed otherwise, which
// counts as "Use my own". Everything shown comes from the file: plain text only.
DialogFrame {
    id: dialog

    // The config.yaml in question.
    property string configPath
    // Its clusters (each with a name and a resolved path), and its default cluster or null.
    property var clusters: []
    property var defaultCluster: null
    // Why it cannot be loaded as it stands, or null.
    property var problem: null
    // Clusters listed by name; the rest are counted.
    readonly property int shownLimit: 12
    readonly property int moreCount: Math.max(0, clusters.length - shownLimit)

    objectName: "configConsentDialog"
    title: "Use this config.yaml?"
    iconName: "warning"
    lineColor: AppTheme.amber

    onOpened: useOwnButton.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 560
            Layout.maximumWidth: dialog.parent ? dialog.parent.width - 72 : 560
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingRoomy

            AppLabel {
                text: "Quillmar was started in a directory that holds a config.yaml of its own:"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeBody
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            AppLabel {
                objectName: "consentConfigPath"
                text: dialog.configPath
                textFormat: Text.PlainText
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeBody
                font.bold: true
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 4
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            AppLabel {
                objectName: "consentClustersIntro"
                text: dialog.clusters.length === 0
                      ? "It names no kubeconfig file."
                      : "It points kubectl at these kubeconfig files. A kubeconfig can make kubectl "
                        + "run programs on this computer: use it only if you trust where the "
                        + "directory came from."
                color: AppTheme.mutedText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "consentClusterBox"
                visible: dialog.clusters.length > 0
                Layout.fillWidth: true
                implicitHeight: clusterColumn.implicitHeight + 2 * AppTheme.spacingMedium
                color: AppTheme.background
                border.color: AppTheme.amber
                border.width: 1
                radius: AppTheme.radiusSmall

                ColumnLayout {
                    id: clusterColumn

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: AppTheme.spacingMedium
                    spacing: AppTheme.spacingSmall

                    Repeater {
                        model: dialog.clusters.slice(0, dialog.shownLimit)

                        delegate: ColumnLayout {
                            id: clusterRow

                            required property var modelData
                            required property int index

                            objectName: "consentCluster" + index
                            spacing: 0
                            Layout.fillWidth: true

                            AppLabel {
                                objectName: "consentClusterName"
                                text: clusterRow.modelData.name
                                      + (dialog.defaultCluster === clusterRow.modelData.name
                                         ? "  (default)" : "")
                                textFormat: Text.PlainText
                                color: AppTheme.text
                                font.family: AppTheme.fontFamily
                                font.pixelSize: AppTheme.textSizeSmall
                                font.bold: true
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            AppLabel {
                                objectName: "consentClusterPath"
                                text: clusterRow.modelData.path
                                textFormat: Text.PlainText
                                color: AppTheme.mutedText
                                font.family: AppTheme.fontFamily
                                font.pixelSize: AppTheme.textSizeHint
                                wrapMode: Text.WrapAnywhere
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                    }

                    AppLabel {
                        objectName: "consentMoreClusters"
                        visible: dialog.moreCount > 0
                        text: "… and " + dialog.moreCount + " more"
                        color: AppTheme.mutedText
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSizeHint
                        Layout.fillWidth: true
                    }
                }
            }

            AppLabel {
                objectName: "consentProblem"
                visible: dialog.problem !== null && dialog.problem !== undefined
                text: visible ? "It cannot be loaded as it is: " + dialog.problem : ""
                textFormat: Text.PlainText
                color: AppTheme.red
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 4
                elide: Text.ElideRight
                Layout.fillWidth: true
            }

            AppLabel {
                text: "\"Use my own\" reads the config.yaml in your Documents folder instead. "
                      + "Your answer is remembered for this file as long as its content stays "
                      + "the same."
                color: AppTheme.mutedText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeHint
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        DialogFooter {
            OutlinedButton {
                id: useOwnButton

                objectName: "useOwnConfigButton"
                text: "Use my own"
                onClicked: dialog.finish(false)
            }
            DialogButton {
                objectName: "useStartConfigButton"
                text: "Use this file"
                fillColor: AppTheme.amber
                onClicked: dialog.finish(true)
            }
        }
    }
}
