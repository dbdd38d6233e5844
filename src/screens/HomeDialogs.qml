import QtQuick
import QtQuick.Controls

import Quillmar

// The home screen's dialogs and what follows them: each opens through DialogHost.show, and a
// dialog's value is acted on only after it has closed.
DialogHost {
    id: root

    objectName: "homeDialogs"

    property var flows: null // HomeDialogFlows, or a stand-in in tests
    property var provider: null // AppProvider, or a stand-in in tests
    // The file-open seam for the add dialog.
    property var filePicker: null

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
