import QtQuick
import QtQuick.Controls
import QtTest

import Quillmar

// The home screen's dialog glue: which state operation follows which dialog, only after the
// dialog has closed, and nothing after a dialog closed without a value.
TestCase {
    id: tc

    name: "HomeDialogs"
    when: windowShown
    width: 1100
    height: 900

    // Records the operations the dialogs lead to, and whether a dialog was still shown then.
    QtObject {
        id: fakeFlows

        property var calls: []
        property bool dialogShownAtCall: false

        function record(call) {
            dialogShownAtCall = dialogShownAtCall || (home.lastOpened !== null && home.lastOpened.visible);
            calls = calls.concat([call]);
        }
        function runCustomCommand(command) { record(["runCustomCommand", command]); }
        function createNamespace(name) { record(["createNamespace", name]); }
        function createSecret(values) { record(["createSecret", values]); }
        function selectCluster(name, path) { record(["selectCluster", name, path]); }
        function addCluster(name, path) { record(["addCluster", name, path]); }
        function removeCluster(name) { record(["removeCluster", name]); }
    }

    QtObject {
        id: fakeProvider

        property var kubeConfigs: [
            { "name": "alpha", "path": "/k/alpha.cfg" },
            { "name": "beta", "path": "/k/beta.cfg" }
        ]
        property var currentConfig: ({ "name": "beta", "path": "/k/beta.cfg" })
    }

    FilePicker {
        id: picker
    }

    HomeDialogs {
        id: home
        anchors.fill: parent
        flows: fakeFlows
        provider: fakeProvider
        filePicker: picker
    }

    function init() {
        fakeFlows.calls = [];
        fakeFlows.dialogShownAtCall = false;
        fakeProvider.currentConfig = { "name": "beta", "path": "/k/beta.cfg" };
    }

    function cleanup() {
        // Leave no dialog behind for the next test.
        if (home.lastOpened)
            home.lastOpened.close();
        tryCompare(home, "lastOpened", null);
    }

    function opened(dialog) {
        verify(dialog);
        tryCompare(dialog, "opened", true);
        return dialog;
    }

    function part(dialog, objectName) {
        const found = findChild(dialog.contentItem, objectName) || findChild(dialog.header, objectName);
        verify(found, "no item named " + objectName);
        return found;
    }

    function expectCalls(expected) {
        tryCompare(fakeFlows, "calls", expected);
        verify(!fakeFlows.dialogShownAtCall, "acted while the dialog was still shown");
    }

    function test_createNamespace() {
        const dialog = opened(home.openCreateNamespace());
        part(dialog, "namespaceNameInput").text = " team-b ";
        mouseClick(part(dialog, "createButton"));
        expectCalls([["createNamespace", "team-b"]]);
    }

    function test_createSecret() {
        const dialog = opened(home.openCreateSecret());
        part(dialog, "secretNameInput").text = "regcred";
        part(dialog, "registryServerInput").text = "docker.io";
        part(dialog, "usernameInput").text = "bot";
        part(dialog, "passwordInput").text = " s3cret ";
        part(dialog, "emailInput").text = "bot@example.com";
        mouseClick(part(dialog, "createButton"));
        expectCalls([["createSecret", {
                          "name": "regcred",
                          "server": "docker.io",
                          "username": "bot",
                          "password": "s3cret",
                          "email": "bot@example.com"
                      }]]);
    }

    function test_customCommand() {
        const dialog = opened(home.openCustomCommand());
        part(dialog, "commandInput").text = "  get pods -A ";
        mouseClick(part(dialog, "executeButton"));
        expectCalls([["runCustomCommand", "get pods -A"]]);
    }

    function test_cancelRunsNothing_data() {
        return [
            { tag: "namespace", open: () => home.openCreateNamespace(), field: "namespaceNameInput" },
            { tag: "secret", open: () => home.openCreateSecret(), field: "secretNameInput" },
            { tag: "command", open: () => home.openCustomCommand(), field: "commandInput" }
        ];
    }

    function test_cancelRunsNothing(data) {
        const dialog = opened(data.open());
        part(dialog, data.field).text = "valid";
        mouseClick(part(dialog, "cancelButton"));
        // The closing value is handled in the step that clears lastOpened.
        tryCompare(home, "lastOpened", null);
        compare(fakeFlows.calls, []);
    }

    // A new opening starts with empty fields.
    function test_freshFieldsEachTime() {
        let dialog = opened(home.openCreateNamespace());
        part(dialog, "namespaceNameInput").text = "team-b";
        keyClick(Qt.Key_Escape);
        tryCompare(home, "lastOpened", null);
        dialog = opened(home.openCreateNamespace());
        compare(part(dialog, "namespaceNameInput").text, "");
    }

    function test_commandResultShown() {
        home.showCommandResult("Create Namespace", {
                                         "success": false,
                                         "output": "",
                                         "error": "AlreadyExists",
                                         "exitCode": 1
                                     });
        const dialog = opened(home.lastOpened);
        compare(dialog.title, "Create Namespace");
        compare(part(dialog, "resultText").text, "AlreadyExists");
        compare(part(dialog, "headerIcon").name, "error");
    }

    function test_clusterListFromProvider_data() {
        return [
            { tag: "beta selected", current: { "name": "beta", "path": "/k/beta.cfg" }, marked: [false, true] },
            { tag: "none selected", current: null, marked: [false, false] }
        ];
    }

    function test_clusterListFromProvider(data) {
        fakeProvider.currentConfig = data.current;
        const dialog = opened(home.openClusterConfig());
        for (let i = 0; i < 2; ++i) {
            const row = part(dialog, "clusterRow" + i);
            compare(findChild(row, "clusterName").text, fakeProvider.kubeConfigs[i].name);
            compare(findChild(row, "currentMark").visible, data.marked[i]);
        }
    }

    function test_selectCluster() {
        const dialog = opened(home.openClusterConfig());
        mouseClick(part(dialog, "clusterRowArea0"));
        expectCalls([["selectCluster", "alpha", "/k/alpha.cfg"]]);
    }

    function test_addCluster() {
        const dialog = opened(home.openClusterConfig());
        mouseClick(part(dialog, "addConfigButton"));
        const add = opened(dialog.addDialog);
        part(add, "configNameInput").text = " staging ";
        // The real seam: a scripted pick resolves the pending task.
        picker.scriptPick("/home/ops/staging.kubeconfig");
        mouseClick(part(add, "browseButton"));
        tryCompare(part(add, "kubeconfigFileInput"), "text", "/home/ops/staging.kubeconfig");
        compare(picker.requestCount(), 1);
        mouseClick(part(add, "addButton"));
        expectCalls([["addCluster", "staging", "/home/ops/staging.kubeconfig"]]);
    }

    function test_deleteCluster_data() {
        return [
            { tag: "confirmed", button: "deleteButton", calls: [["removeCluster", "alpha"]] },
            { tag: "cancelled", button: "cancelButton", calls: [] },
            { tag: "dismissed", button: "", calls: [] }
        ];
    }

    function test_deleteCluster(data) {
        const dialog = opened(home.openClusterConfig());
        mouseClick(part(dialog, "deleteConfigButton0"));
        // The cluster dialog closes first; the confirmation follows it.
        tryVerify(() => home.lastOpened !== null && home.lastOpened !== dialog);
        const confirm = opened(home.lastOpened);
        compare(confirm.title, "Delete Cluster Config");
        compare(part(confirm, "configNameText").text, "Name: alpha");
        compare(part(confirm, "configPathText").text, "Path: /k/alpha.cfg");
        if (data.button.length > 0)
            mouseClick(part(confirm, data.button));
        else
            keyClick(Qt.Key_Escape);
        tryCompare(home, "lastOpened", null);
        expectCalls(data.calls);
    }

    function test_clusterDialogClosedDoesNothing() {
        const dialog = opened(home.openClusterConfig());
        mouseClick(part(dialog, "closeButton"));
        // The closing value is handled in the step that clears lastOpened.
        tryCompare(home, "lastOpened", null);
        compare(fakeFlows.calls, []);
    }
}
