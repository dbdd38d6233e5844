pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// Lists the configured clusters, marks the selected one and ends with what the user chose:
// {action: "select"|"delete", config: {name, path}} or {action: "add", name, path}; null when
// closed otherwise. It changes nothing itself. Set `configs` (KubeConfig values, in
// configuration order) and `currentConfigName` (text or null) before opening.
DialogFrame {
    id: dialog

    property var configs: []
    property var currentConfigName: null
    // The file-open seam handed on to the add dialog.
    property var filePicker: null
    // The add dialog while it is open.
    property var addDialog: null

    function isCurrent(config) {
        return currentConfigName !== null && currentConfigName !== undefined
                && config.name === currentConfigName;
    }

    // Opens the add dialog over this one and returns at once; a completed add ends this dialog
    // with the "add" result, a cancelled one leaves it as it was.
    function showAddConfigDialog() {
        // Owned by the content item: it goes away with this dialog.
        const add = addDialogComponent.createObject(dialog.contentItem, {
            "filePicker": dialog.filePicker
        });
        addDialog = add;
        add.closedWith.connect(function (result) {
            if (dialog.addDialog === add)
                dialog.addDialog = null;
            add.destroy();
            if (result !== null && result !== undefined && dialog.opened)
                dialog.finish({
                    "action": "add",
                    "name": result.name,
                    "path": result.path
                });
        });
        add.open();
        return add;
    }

    objectName: "clusterConfigDialog"
    title: "Select Cluster"
    iconName: "cloud"
    lineColor: AppTheme.accent

    headerActions: [
        DialogIconButton {
            objectName: "addConfigButton"
            iconName: "plus"
            iconColor: AppTheme.green
            tip: "Add Config"
            onClicked: dialog.showAddConfigDialog()
        },
        DialogIconButton {
            objectName: "closeButton"
            iconName: "close"
            iconColor: AppTheme.text
            tip: "Close"
            onClicked: dialog.close()
        }
    ]

    Component {
        id: addDialogComponent
        AddClusterConfigDialog {}
    }

    ScrollView {
        // Sized by the dialog, which can be lower than the content: it then scrolls.
        anchors.fill: parent
        id: scroll
        objectName: "clusterScroll"
        implicitWidth: 600
        implicitHeight: rows.implicitHeight
        contentWidth: availableWidth
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        Column {
            id: rows
            width: scroll.availableWidth

            Repeater {
                objectName: "clusterRows"
                model: dialog.configs

                delegate: Rectangle {
                    id: row

                    required property var modelData
                    required property int index
                    readonly property bool current: dialog.isCurrent(modelData)

                    objectName: "clusterRow" + index
                    width: rows.width
                    implicitHeight: 64
                    color: current ? AppTheme.greenTint : "transparent"

                    MouseArea {
                        objectName: "clusterRowArea" + row.index
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.finish({
                            "action": "select",
                            "config": {
                                "name": row.modelData.name,
                                "path": row.modelData.path
                            }
                        })
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: AppTheme.spacingXLarge
                        anchors.rightMargin: AppTheme.spacingMedium
                        spacing: AppTheme.spacingRoomy

                        AppIcon {
                            objectName: "clusterIcon"
                            name: "cloud"
                            color: row.current ? AppTheme.green : AppTheme.accent
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                        }
                        ColumnLayout {
                            spacing: AppTheme.spacingHair
                            Layout.fillWidth: true
                            AppLabel {
                                objectName: "clusterName"
                                text: row.modelData.name
                                color: row.current ? AppTheme.green : AppTheme.text
                                font.family: AppTheme.fontFamily
                                font.pixelSize: AppTheme.textSizeBody
                                font.bold: row.current
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            AppLabel {
                                objectName: "clusterPath"
                                text: row.modelData.path
                                color: AppTheme.mutedText
                                font.family: AppTheme.fontFamily
                                font.pixelSize: AppTheme.textSizeHint
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        AppIcon {
                            objectName: "currentMark"
                            visible: row.current
                            name: "check-circle"
                            color: AppTheme.green
                            cutColor: AppTheme.surface
                            Layout.preferredWidth: 22
                            Layout.preferredHeight: 22
                        }
                        DialogIconButton {
                            objectName: "deleteConfigButton" + row.index
                            iconName: "delete"
                            iconColor: AppTheme.red
                            tip: "Delete Config"
                            onClicked: dialog.finish({
                                "action": "delete",
                                "config": {
                                    "name": row.modelData.name,
                                    "path": row.modelData.path
                                }
                            })
                        }
                    }

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: AppTheme.field
                    }
                }
            }
        }
    }
}
