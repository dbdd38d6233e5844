pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel

import Quillmar

// The file-open dialog for one file. Our own because the stock non-native dialog of Qt 6.4 hides
// hidden entries and takes no typed path, and the kubeconfig almost every user has is
// ~/.kube/config. It starts in ~/.kube when there is one, shows hidden entries, takes a typed
// path (absolute, "~/..." or relative to the folder shown) and offers the caller's filters, the
// last of which is "All files". Ends with the chosen file's full path, or null.
DialogFrame {
    id: dialog

    property FilePicker picker: null
    property var nameFilters: []
    property url folder: picker ? picker.startFolder() : ""
    readonly property string folderPath: picker ? picker.localPath(folder) : ""
    readonly property url parentFolder: picker ? picker.parentFolder(folder) : ""
    property string message

    // Opens a typed path: a folder is shown, a file ends the dialog, anything else is reported.
    function openPath(text) {
        const target = dialog.picker.resolvePath(text, dialog.folder);
        if (target.kind === "folder")
            showFolder(target.url);
        else if (target.kind === "file")
            finish(target.path);
        else
            message = "No such file or folder: " + target.path;
    }

    function showFolder(url) {
        message = "";
        list.currentIndex = -1;
        dialog.folder = url;
    }

    function openEntry(index) {
        if (index < 0 || index >= folderModel.count)
            return;
        const path = folderModel.get(index, "filePath");
        if (folderModel.get(index, "fileIsDir"))
            showFolder(folderModel.get(index, "fileUrl"));
        else
            finish(path);
    }

    objectName: "fileOpenDialog"
    iconName: "folder-open"
    lineColor: AppTheme.accent
    width: Math.min(640, parent ? parent.width - 32 : 640)

    onOpened: pathField.forceActiveFocus()
    onFolderPathChanged: pathField.text = folderPath === "/" ? "/" : folderPath + "/"

    FolderListModel {
        id: folderModel

        folder: dialog.folder
        showHidden: true
        showDirsFirst: true
        showDotAndDotDot: false
        sortCaseSensitive: false
        nameFilters: dialog.picker ? dialog.picker.filterGlobs(filterBox.currentText) : ["*"]
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                ToolButton {
                    id: upButton

                    objectName: "fileDialogUp"
                    enabled: dialog.parentFolder.toString().length > 0
                    implicitWidth: 40
                    implicitHeight: 40
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Up one folder"
                    ToolTip.delay: 500
                    onClicked: dialog.showFolder(dialog.parentFolder)

                    contentItem: Canvas {
                        opacity: upButton.enabled ? 1 : 0.4
                        onPaint: {
                            const ctx = getContext("2d");
                            ctx.reset();
                            ctx.strokeStyle = AppTheme.text;
                            ctx.lineWidth = 2;
                            ctx.lineCap = "round";
                            ctx.lineJoin = "round";
                            const cx = width / 2, cy = height / 2;
                            ctx.beginPath();
                            ctx.moveTo(cx, cy + 7);
                            ctx.lineTo(cx, cy - 7);
                            ctx.moveTo(cx - 6, cy - 1);
                            ctx.lineTo(cx, cy - 7);
                            ctx.lineTo(cx + 6, cy - 1);
                            ctx.stroke();
                        }
                    }
                }

                TextField {
                    id: pathField

                    objectName: "fileDialogPath"
                    Layout.fillWidth: true
                    color: AppTheme.text
                    placeholderText: "Type a path, e.g. ~/.kube/config"
                    placeholderTextColor: AppTheme.mutedText
                    selectByMouse: true
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                    leftPadding: 10
                    rightPadding: 10
                    onAccepted: dialog.openPath(text)
                    onTextEdited: {
                        dialog.message = "";
                        list.currentIndex = -1;
                    }
                    Keys.onDownPressed: {
                        list.forceActiveFocus();
                        if (list.currentIndex < 0 && folderModel.count > 0)
                            list.currentIndex = 0;
                    }
                    background: Rectangle {
                        color: AppTheme.field
                        radius: 4
                        border.color: pathField.activeFocus ? AppTheme.accent : AppTheme.mutedText
                        border.width: pathField.activeFocus ? 2 : 1
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                color: AppTheme.background
                border.color: AppTheme.field
                border.width: 1
                radius: 4

                ListView {
                    id: list

                    objectName: "fileDialogList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: folderModel
                    currentIndex: -1
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: true
                    ScrollBar.vertical: ScrollBar {}
                    Keys.onReturnPressed: dialog.openEntry(currentIndex)
                    Keys.onEnterPressed: dialog.openEntry(currentIndex)
                    onCurrentIndexChanged: {
                        if (currentIndex >= 0 && !folderModel.get(currentIndex, "fileIsDir"))
                            pathField.text = folderModel.get(currentIndex, "filePath");
                    }

                    delegate: ItemDelegate {
                        id: entry

                        required property int index
                        required property string fileName
                        required property bool fileIsDir

                        objectName: "fileDialogEntry"
                        width: ListView.view.width
                        height: 34
                        highlighted: ListView.isCurrentItem
                        onClicked: {
                            list.currentIndex = index;
                            list.forceActiveFocus();
                        }
                        onDoubleClicked: dialog.openEntry(index)

                        contentItem: RowLayout {
                            spacing: 10

                            AppIcon {
                                visible: entry.fileIsDir
                                name: "folder"
                                color: AppTheme.accent
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                            }
                            Canvas {
                                // A sheet with a folded corner.
                                visible: !entry.fileIsDir
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                                onPaint: {
                                    const ctx = getContext("2d");
                                    ctx.reset();
                                    ctx.scale(width / 24, height / 24);
                                    ctx.strokeStyle = AppTheme.mutedText;
                                    ctx.lineWidth = 2;
                                    ctx.lineJoin = "round";
                                    ctx.beginPath();
                                    ctx.moveTo(5, 3);
                                    ctx.lineTo(14, 3);
                                    ctx.lineTo(19, 8);
                                    ctx.lineTo(19, 21);
                                    ctx.lineTo(5, 21);
                                    ctx.closePath();
                                    ctx.moveTo(14, 3);
                                    ctx.lineTo(14, 8);
                                    ctx.lineTo(19, 8);
                                    ctx.stroke();
                                }
                            }
                            Label {
                                text: entry.fileName
                                color: AppTheme.text
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 13
                                elide: Text.ElideMiddle
                                Layout.fillWidth: true
                            }
                        }
                    }

                    Label {
                        objectName: "fileDialogEmpty"
                        anchors.centerIn: parent
                        visible: folderModel.status === FolderListModel.Ready && folderModel.count === 0
                        text: "No matching files in this folder"
                        color: AppTheme.mutedText
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 12
                    }
                }
            }

            Label {
                objectName: "fileDialogMessage"
                visible: dialog.message.length > 0
                text: dialog.message
                color: AppTheme.red
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            spacing: 8

            ComboBox {
                id: filterBox

                objectName: "fileDialogFilter"
                model: dialog.nameFilters.length > 0 ? dialog.nameFilters : ["All files (*)"]
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                Layout.fillWidth: true
                Layout.maximumWidth: 260
            }
            Item {
                Layout.fillWidth: true
            }
            DialogButton {
                objectName: "cancelButton"
                text: "Cancel"
                fillColor: AppTheme.accent
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "openButton"
                text: "Open"
                filled: true
                fillColor: AppTheme.accent
                onClicked: {
                    const current = list.currentIndex;
                    // A highlighted folder whose path is still in the field opens; otherwise
                    // the field decides (it shows the highlighted file, or what was typed).
                    if (current >= 0 && folderModel.get(current, "fileIsDir"))
                        dialog.openEntry(current);
                    else
                        dialog.openPath(pathField.text);
                }
            }
        }
    }
}
