import QtQuick

// How every dialog opens: show() makes a fresh dialog from its component (empty fields), opens it
// and destroys it once it has closed, which also releases its texts; the value it closed with is
// handed to `then` only after that. Dialogs belong to the host, so when the host goes away an open
// dialog goes with it and nothing follows.
Item {
    id: host

    // The dialog opened last while it is open (tests reach nested dialogs through it).
    property var lastOpened: null
    // Dialogs of this host open now (auto-refresh pauses meanwhile).
    property int openCount: 0

    // Creates the dialog with `properties`, opens it and hands the closing value to `then`;
    // gives the dialog, or null when it could not be made (the component's errorString says why).
    function show(component, properties, then) {
        const dialog = component.createObject(host, properties || {});
        if (!dialog)
            return null;
        lastOpened = dialog;
        openCount += 1;
        dialog.closedWith.connect(function (value) {
            host.openCount -= 1;
            if (host.lastOpened === dialog)
                host.lastOpened = null;
            dialog.destroy();
            if (then)
                then(value);
        });
        dialog.open();
        return dialog;
    }

    function isValue(value) {
        return value !== null && value !== undefined;
    }
}
