import QtQuick

import Quillmar

// The view of the FilePicker seam: opens a file dialog (open or save) for each request of the
// picker.
// The dialog is created by URL only when asked for, so a QML module that it needs and that is
// missing on this machine fails the pick ("Error selecting file: ...") instead of the app.
Item {
    id: host

    property FilePicker picker: null
    // Tests point this at a dialog that cannot load.
    property url dialogSource: Qt.resolvedUrl("FileOpenDialog.qml")
    readonly property var dialog: d.dialog

    objectName: "filePickerDialog"

    QtObject {
        id: d

        property var dialog: null

        function open(title, nameFilters, saving, proposedPath) {
            const component = Qt.createComponent(host.dialogSource);
            if (component.status !== Component.Ready) {
                host.picker.fail(component.status === Component.Error
                                 ? component.errorString().trim()
                                 : "The file dialog is not ready");
                return;
            }
            const created = component.createObject(host, {
                "picker": host.picker,
                "title": title,
                "nameFilters": nameFilters,
                "saving": saving,
                "proposedPath": proposedPath
            });
            if (!created) {
                host.picker.fail("The file dialog could not be created: " + component.errorString().trim());
                return;
            }
            d.dialog = created;
            created.closedWith.connect(function (path) {
                if (d.dialog === created)
                    d.dialog = null;
                created.destroy();
                if (typeof path === "string" && path.length > 0)
                    host.picker.acceptPath(path);
                else
                    host.picker.reject();
            });
            created.open();
        }
    }

    Connections {
        target: host.picker

        function onRequested(title, nameFilters, saving, proposedPath) {
            d.open(title, nameFilters, saving, proposedPath);
        }
    }
}
