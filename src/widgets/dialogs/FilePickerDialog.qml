import QtQuick

import Quillmar

// The view of the FilePicker seam: opens a file dialog (open or save) for each request of the
// picker.
// The dialog is created by URL only when asked for, so a QML module that it needs and that is
// missing on this machine fails the pick ("Error selecting file: ...") instead of the app.
DialogHost {
    id: host

    property FilePicker picker: null
    // Tests point this at a dialog that cannot load.
    property url dialogSource: Qt.resolvedUrl("FileOpenDialog.qml")
    readonly property var dialog: lastOpened

    function openFor(title, nameFilters, saving, proposedPath) {
        const component = Qt.createComponent(host.dialogSource);
        if (component.status !== Component.Ready) {
            host.picker.fail(component.status === Component.Error
                             ? component.errorString().trim()
                             : "The file dialog is not ready");
            return;
        }
        const created = show(component, {
            "picker": host.picker,
            "title": title,
            "nameFilters": nameFilters,
            "saving": saving,
            "proposedPath": proposedPath
        }, function (path) {
            if (typeof path === "string" && path.length > 0)
                host.picker.acceptPath(path);
            else
                host.picker.reject();
        });
        if (!created)
            host.picker.fail("The file dialog could not be created: " + component.errorString().trim());
    }

    objectName: "filePickerDialog"

    Connections {
        target: host.picker

        function onRequested(title, nameFilters, saving, proposedPath) {
            host.openFor(title, nameFilters, saving, proposedPath);
        }
    }
}
