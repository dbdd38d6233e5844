import QtQuick
import QtQuick.Dialogs

import Quillmar

// The view of the FilePicker seam: the platform's file-open dialog for one file.
FileDialog {
    id: dialog

    property FilePicker picker: null

    objectName: "filePickerDialog"
    fileMode: FileDialog.OpenFile

    onAccepted: picker.accept(selectedFile)
    onRejected: picker.reject()

    property Connections requests: Connections {
        target: dialog.picker

        function onRequested(title, nameFilters) {
            dialog.title = title;
            dialog.nameFilters = nameFilters;
            dialog.open();
        }
    }
}
