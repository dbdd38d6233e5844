import QtQuick
import QtQuick.Controls

import Quillmar

// The home screen's dialogs and what follows them. Each opening builds a fresh dialog (empty
// fields) and destroys it after it closed, which also releases its texts. A dialog's value is
// acted on only after it has closed; dialogs belong to this item, so when the home screen goes
// away an open dialog goes with it and nothing follows.
Item {
    id: root

    objectName: "homeDialogs"

    property var flows: null // HomeDialogFlows, or a stand-in in tests
    property var provider: null // AppProvider, or a stand-in in tests
    // The file-open seam for the add dialog.
    property var filePicker: null

    // The dialog opened last (tests reach nested dialogs through it).
    property var lastOpened: null
    // Dialogs of this item open now (auto-refresh pauses meanwhile).
    property int openCount: 0

    // Creates, opens and hands the closing value to `then`; gives the dialog.
    function show(component, properties, then) {
        const dialog = component.createObject(root, properties || {});
        lastOpened = dialog;
        openCount += 1;
        dialog.closedWith.connect(function (value) {
            root.openCount -= 1;
            if (root.lastOpened === dialog)
                root.lastOpened = null;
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

    function openCustomCommand() {
        return show(customCommandComponent, {}, function (command) {
            if (root.isValue(command) && root.flows)
                root.flows.runCustomCommand(command);
        });
    }

    function openCreateNamespace() {
        return show(createNamespaceComponent, {}, function (name) {
            if (root.isValue(name) && root.flows)
                root.flows.createNamespace(name);
        });
    }

    function openCreateSecret() {
        return show(createSecretComponent, {}, function (values) {
            if (root.isValue(values) && root.flows)
                root.flows.createSecret(values);
        });
    }

    function openClusterConfig() {
        const current = provider ? provider.currentConfig : null;
        return show(clusterConfigComponent, {
            "configs": provider ? provider.kubeConfigs : [],
            "currentConfigName": root.isValue(current) ? current.name : null,
            "filePicker": root.filePicker
        }, function (choice) {
            if (!root.isValue(choice) || !root.flows)
                return;
            if (choice.action === "select")
                root.flows.selectCluster(choice.config.name, choice.config.path);
            else if (choice.action === "add")
                root.flows.addCluster(choice.name, choice.path);
            else if (choice.action === "delete")
                root.openDeleteConfirmation(choice.config);
        });
    }

    function openDeleteConfirmation(config) {
        return show(deleteConfirmationComponent, {
            "configName": config.name,
            "configPath": config.path
        }, function (confirmed) {
            if (confirmed === true && root.flows)
                root.flows.removeCluster(config.name);
        });
    }

    // The outcome of a create or custom command (the home screen calls it on the state's
    // commandResultReady); not waited for.
    function showCommandResult(title, result) {
        return show(commandResultComponent, {
            "title": title,
            "commandResult": result
        }, null);
    }

    Component {
        id: customCommandComponent
        CustomCommandDialog {}
    }
    Component {
        id: createNamespaceComponent
        CreateNamespaceDialog {}
    }
    Component {
        id: createSecretComponent
        CreateDockerRegistrySecretDialog {}
    }
    Component {
        id: clusterConfigComponent
        ClusterConfigDialog {}
    }
    Component {
        id: deleteConfirmationComponent
        DeleteClusterConfigDialog {}
    }
    Component {
        id: commandResultComponent
        CommandResultDialog {}
    }
}
