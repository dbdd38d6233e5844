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
// Its save form chooses a file to write: it starts in the folder of the proposed path with that
// path typed, and ends with a path in a folder that exists, whether or not the file does.
DialogFrame {
    id: dialog

    property FilePicker picker: null
    property var nameFilters: []
    property bool saving: false
    property string proposedPath
    property url folder: picker ? (saving ? picker.folderOf(proposedPath) : picker.startFolder()) : ""
    readonly property string folderPath: picker ? picker.localPath(folder) : ""
    readonly property url parentFolder: picker ? picker.parentFolder(folder) : ""
    property string message

    // Opens a typed path: a folder is shown, a file ends the dialog, anything else is reported.
    function openPath(text) {
        openTarget(dialog.picker.resolvePath(text, dialog.folder));
    }

    // `target` is what FilePicker.resolvePath gives: {kind, url, path}.
    function openTarget(target) {
        if (target.kind === "folder")
            showFolder(target.url);
        else if (target.kind === "file" || (dialog.saving && target.parentIsFolder))
            finish(target.path);
        else
            message = (dialog.saving ? "No such folder: " : "No such file or folder: ") + target.path;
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

    onOpened: {
        pathField.forceActiveFocus();
        // The proposed name, selected for typing over it.
        if (dialog.saving && dialog.proposedPath.length > 0) {
            pathField.text = dialog.proposedPath;
            const slash = pathField.text.lastIndexOf("/");
            pathField.select(slash + 1, pathField.text.length);
        }
    }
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
            Layout.margins: AppTheme.spacingXLarge
            spacing: AppTheme.spacingSnug

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spacingSmall

                ToolButton {
                    id: upButton

                    objectName: "fileDialogUp"
                    enabled: String(dialog.parentFolder).length > 0
                    implicitWidth: 40
                    implicitHeight: 40
                    hoverEnabled: true
                    onClicked: dialog.showFolder(dialog.parentFolder)

                    AppToolTip {
                        visible: upButton.hovered
                        text: "Up one folder"
                        delay: 500
                    }

                    contentItem: Item {
                        AppIcon {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            opacity: upButton.enabled ? 1 : 0.4
                            name: "arrow-upward"
                        }
                    }
                }

                AppTextField {
                    id: pathField

                    objectName: "fileDialogPath"
                    Layout.fillWidth: true
                    placeholderText: "Type a path, e.g. ~/.kube/config"
                    selectByMouse: true
                    font.pixelSize: AppTheme.textSizeList
                    leftPadding: AppTheme.spacingSnug
                    rightPadding: AppTheme.spacingSnug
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
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                color: AppTheme.background
                border.color: AppTheme.field
                border.width: 1
                radius: AppTheme.radiusSmall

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
                            spacing: AppTheme.spacingSnug

                            AppIcon {
                                visible: entry.fileIsDir
                                name: "folder"
                                color: AppTheme.accent
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                            }
                            AppIcon {
                                visible: !entry.fileIsDir
                                name: "file"
                                color: AppTheme.mutedText
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                            }
                            AppLabel {
                                text: entry.fileName
                                color: AppTheme.text
                                font.family: AppTheme.fontFamily
                                font.pixelSize: AppTheme.textSizeList
                                elide: Text.ElideMiddle
                                Layout.fillWidth: true
                            }
                        }
                    }

                    AppLabel {
                        objectName: "fileDialogEmpty"
                        anchors.centerIn: parent
                        visible: folderModel.status === FolderListModel.Ready && folderModel.count === 0
                        text: "No matching files in this folder"
                        color: AppTheme.mutedText
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textSizeSmall
                    }
                }
            }

            AppLabel {
                objectName: "fileDialogMessage"
                visible: dialog.message.length > 0
                text: dialog.message
                color: AppTheme.red
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        DialogFooter {
            leading: AppComboBox {
                id: filterBox

                objectName: "fileDialogFilter"
                model: dialog.nameFilters.length > 0 ? dialog.nameFilters : ["All files (*)"]
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textSizeSmall
                Layout.fillWidth: true
                Layout.maximumWidth: 260
            }

            OutlinedButton {
                objectName: "cancelButton"
                text: "Cancel"
                accentColor: AppTheme.accent
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "openButton"
                text: dialog.saving ? "Choose" : "Open"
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
