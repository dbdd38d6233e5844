import QtQuick
import QtQuick.Controls
import QtTest

import Quillmar

// The dialogs as the user meets them: messages under the fields, values returned trimmed,
// nothing returned by Cancel, Escape or a click outside.
TestCase {
    id: tc

    name: "Dialogs"
    when: windowShown
    width: 1100
    height: 900

    Component {
        id: namespaceComponent
        CreateNamespaceDialog {}
    }
    Component {
        id: secretComponent
        CreateDockerRegistrySecretDialog {}
    }
    Component {
        id: commandComponent
        CustomCommandDialog {}
    }
    Component {
        id: resultComponent
        CommandResultDialog {}
    }
    Component {
        id: clusterComponent
        ClusterConfigDialog {}
    }
    Component {
        id: deleteComponent
        DeleteClusterConfigDialog {}
    }
    Component {
        id: pickerComponent
        // Stands in for the file-open dialog: records each request and answers `answer`.
        QtObject {
            property var requests: []
            property var answer: null
            function pickFile(title, extensions) {
                requests = requests.concat([{
                            "title": title,
                            "extensions": extensions
                        }]);
                return answer;
            }
        }
    }

    SignalSpy {
        id: doneSpy
        signalName: "closedWith"
    }

    function open(component, properties) {
        const dialog = createTemporaryObject(component, tc, properties || {});
        verify(dialog);
        doneSpy.clear();
        doneSpy.target = dialog;
        dialog.open();
        tryCompare(dialog, "opened", true);
        return dialog;
    }

    function part(dialog, objectName) {
        const found = findChild(dialog.contentItem, objectName) || findChild(dialog.header, objectName);
        verify(found, "no item named " + objectName);
        return found;
    }

    function click(dialog, objectName) {
        mouseClick(part(dialog, objectName));
    }

    // Waits for the dialog to close and gives what it returned.
    function returned(dialog) {
        doneSpy.wait(10000);
        compare(doneSpy.count, 1);
        verify(!dialog.visible);
        return doneSpy.signalArguments[0][0];
    }

    // The last click did not close the dialog: close() clears `opened` at once (its exit
    // transition and closedWith come later), so this holds right after the click.
    function verifyStillOpen(dialog, why) {
        verify(dialog.opened, why || "the dialog stays open");
        compare(doneSpy.count, 0);
    }

    function messageOf(dialog, field) {
        const label = part(dialog, field + "Message");
        return label.visible ? label.text : "";
    }

    function colorIs(actual, expected) {
        return Qt.colorEqual(actual, expected);
    }

    // --- create namespace ---

    function test_namespace_data() {
        return [
            { tag: "empty", text: "", message: "Namespace name is required" },
            { tag: "blanks", text: "   ", message: "Namespace name is required" },
            { tag: "upper case", text: "Team-B", message: "Invalid namespace name" },
            { tag: "leading hyphen", text: "-team", message: "Invalid namespace name" },
            { tag: "trailing hyphen", text: "team-", message: "Invalid namespace name" },
            { tag: "dot", text: "team.b", message: "Invalid namespace name" },
            { tag: "underscore", text: "team_b", message: "Invalid namespace name" },
            { tag: "one letter", text: "a", message: "", value: "a" },
            { tag: "one digit", text: "7", message: "", value: "7" },
            { tag: "blanks around", text: "  team-b  ", message: "", value: "team-b" }
        ];
    }

    function test_namespace(data) {
        const dialog = open(namespaceComponent);
        const input = part(dialog, "namespaceNameInput");
        verify(input.activeFocus, "the name field has the focus on open");
        compare(input.placeholderText, "my-namespace");
        input.text = data.text;
        click(dialog, "createButton");
        if (data.message.length > 0) {
            compare(messageOf(dialog, "namespaceName"), data.message);
            verifyStillOpen(dialog);
            // The message stays while typing; only "Create" checks again.
            input.text = "fixed";
            compare(messageOf(dialog, "namespaceName"), data.message);
            click(dialog, "createButton");
            compare(returned(dialog), "fixed");
        } else {
            compare(returned(dialog), data.value);
        }
    }

    function test_namespaceHeader() {
        const dialog = open(namespaceComponent);
        compare(part(dialog, "headerTitle").text, "Create Namespace");
        compare(part(dialog, "headerIcon").name, "plus");
        verify(colorIs(part(dialog, "headerLine").color, "#3FB950"));
        compare(part(dialog, "headerLine").height, 2);
    }

    // Every way out but "Create" returns nothing, also with valid text in the field.
    function test_dismiss_data() {
        return [
            { tag: "namespace: Cancel", component: namespaceComponent, how: "cancel" },
            { tag: "namespace: Escape", component: namespaceComponent, how: "escape" },
            { tag: "namespace: outside", component: namespaceComponent, how: "outside" },
            { tag: "secret: Cancel", component: secretComponent, how: "cancel" },
            { tag: "secret: Escape", component: secretComponent, how: "escape" },
            { tag: "secret: outside", component: secretComponent, how: "outside" },
            { tag: "command: Cancel", component: commandComponent, how: "cancel" },
            { tag: "command: Escape", component: commandComponent, how: "escape" },
            { tag: "command: outside", component: commandComponent, how: "outside" },
            { tag: "result: Escape", component: resultComponent, how: "escape" },
            { tag: "cluster: outside", component: clusterComponent, how: "outside" },
            { tag: "cluster: Escape", component: clusterComponent, how: "escape" },
            { tag: "delete: Escape", component: deleteComponent, how: "escape" },
            { tag: "delete: outside", component: deleteComponent, how: "outside" }
        ];
    }

    function test_dismiss(data) {
        const dialog = open(data.component);
        if (data.how === "cancel")
            click(dialog, "cancelButton");
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape);
        else
            mouseClick(tc, 4, 4);
        compare(returned(dialog), null);
    }

    // --- registry secret ---

    function fillSecret(dialog, values) {
        part(dialog, "secretNameInput").text = values[0];
        part(dialog, "registryServerInput").text = values[1];
        part(dialog, "usernameInput").text = values[2];
        part(dialog, "passwordInput").text = values[3];
        part(dialog, "emailInput").text = values[4];
    }

    function test_secretLooks() {
        const dialog = open(secretComponent);
        compare(part(dialog, "headerTitle").text, "Create Docker Registry Secret");
        compare(part(dialog, "headerIcon").name, "key");
        verify(colorIs(part(dialog, "headerLine").color, "#D29922"));
        for (const name of ["secretNameInput", "registryServerInput", "usernameInput", "passwordInput", "emailInput"])
            verify(!part(dialog, name).activeFocus, name + " must not have the focus on open");
        compare(part(dialog, "secretNameInput").placeholderText, "my-registry-secret");
        compare(part(dialog, "usernameInput").placeholderText, "username");
        compare(part(dialog, "passwordInput").placeholderText, "\u2022".repeat(8));
        compare(part(dialog, "passwordInput").echoMode, TextInput.Password);
        verify(part(dialog, "registryServerInput").placeholderText.length > 0);
        verify(part(dialog, "emailInput").placeholderText.indexOf("@") > 0);
    }

    function test_secretValidation_data() {
        const good = ["regcred", "docker.io", "bot", "s3cret", "bot@example.com"];
        const none = ["", "", "", "", ""];
        return [
            { tag: "all empty", values: ["", "", "", "", ""],
              messages: ["Secret name is required", "Registry server is required", "Username is required",
                         "Password is required", "Email is required"] },
            { tag: "all blanks", values: [" ", "  ", "\t", "   ", " "],
              messages: ["Secret name is required", "Registry server is required", "Username is required",
                         "Password is required", "Email is required"] },
            { tag: "password of blanks", values: ["regcred", "docker.io", "bot", "    ", "bot@example.com"],
              messages: ["", "", "", "Password is required", ""] },
            { tag: "e-mail with trailing blank", values: ["regcred", "docker.io", "bot", "pw", "bot@example.com "],
              messages: ["", "", "", "", "Invalid email format"] },
            { tag: "e-mail with plus sign", values: ["regcred", "docker.io", "bot", "pw", "bot+ci@example.com"],
              messages: ["", "", "", "", "Invalid email format"] },
            { tag: "e-mail with five-letter end", values: ["regcred", "docker.io", "bot", "pw", "bot@example.email"],
              messages: ["", "", "", "", "Invalid email format"] },
            { tag: "e-mail without dot", values: ["", "docker.io", "bot", "pw", "bot@example"],
              messages: ["Secret name is required", "", "", "", "Invalid email format"] }
        ];
    }

    function test_secretValidation(data) {
        const dialog = open(secretComponent);
        fillSecret(dialog, data.values);
        click(dialog, "createButton");
        const fields = ["secretName", "registryServer", "username", "password", "email"];
        for (let i = 0; i < fields.length; ++i)
            compare(messageOf(dialog, fields[i]), data.messages[i], fields[i]);
        verifyStillOpen(dialog);
    }

    // Values come back trimmed, the password too; the password field is empty once closed.
    function test_secretResult() {
        const dialog = open(secretComponent);
        fillSecret(dialog, [" regcred ", " docker.io", "bot ", "  s3 cret  ", "bot@example.com"]);
        click(dialog, "createButton");
        const value = returned(dialog);
        compare(value, {
            "name": "regcred",
            "server": "docker.io",
            "username": "bot",
            "password": "s3 cret",
            "email": "bot@example.com"
        });
        compare(part(dialog, "passwordInput").text, "");
    }

    function test_secretPasswordClearedOnDismiss() {
        const dialog = open(secretComponent);
        fillSecret(dialog, ["regcred", "docker.io", "bot", "s3cret", "bot@example.com"]);
        keyClick(Qt.Key_Escape);
        compare(returned(dialog), null);
        compare(part(dialog, "passwordInput").text, "");
    }

    // --- custom command ---

    function test_customCommand_data() {
        return [
            { tag: "empty", text: "", message: "Command is required" },
            { tag: "spaces", text: "    ", message: "Command is required" },
            { tag: "line feeds", text: "\n\n", message: "Command is required" },
            { tag: "plain", text: "get pods", value: "get pods" },
            { tag: "blanks around", text: "   get pods  ", value: "get pods" },
            { tag: "inner blanks kept", text: "get   pods -n dev", value: "get   pods -n dev" }
        ];
    }

    function test_customCommand(data) {
        const dialog = open(commandComponent);
        const input = part(dialog, "commandInput");
        verify(input.activeFocus, "the command field has the focus on open");
        compare(input.placeholderText, "get pods --all-namespaces");
        compare(part(dialog, "commandPrefix").text, "kubectl ");
        compare(part(dialog, "headerTitle").text, "Execute Custom Command");
        verify(colorIs(part(dialog, "headerLine").color, "#39C5CF"));
        input.text = data.text;
        click(dialog, "executeButton");
        if (data.message) {
            compare(messageOf(dialog, "command"), data.message);
            verifyStillOpen(dialog);
        } else {
            compare(returned(dialog), data.value);
        }
    }

    // The field grows to three lines, then scrolls.
    function test_customCommandHeight() {
        const dialog = open(commandComponent);
        const input = part(dialog, "commandInput");
        const box = part(dialog, "commandBox");
        input.text = "get pods";
        waitForRendering(box);
        const oneLine = box.height;
        input.text = "a\nb\nc";
        tryVerify(() => box.height > oneLine + 20);
        waitForRendering(box);
        const threeLines = box.height;
        const threeLinesText = input.implicitHeight;
        input.text = "a\nb\nc\nd\ne\nf";
        tryVerify(() => input.implicitHeight > threeLinesText + 20);
        // The frame that shows the six lines is laid out.
        waitForRendering(input);
        compare(box.height, threeLines);
    }

    // --- command result ---

    function test_result_data() {
        return [
            { tag: "success", result: { success: true, output: "pod/web-1 created\n", error: "", exitCode: 0 },
              text: "pod/web-1 created\n", icon: "check-circle", line: "#3FB950" },
            { tag: "failure", result: { success: false, output: "ignored", error: "Error from server (AlreadyExists)", exitCode: 1 },
              text: "Error from server (AlreadyExists)", icon: "error", line: "#F85149" },
            { tag: "empty output", result: { success: true, output: "", error: "", exitCode: 0 },
              text: "", icon: "check-circle", line: "#3FB950" }
        ];
    }

    function test_result(data) {
        const dialog = open(resultComponent, { "title": "Create Namespace", "commandResult": data.result });
        compare(part(dialog, "headerTitle").text, "Create Namespace");
        compare(part(dialog, "headerIcon").name, data.icon);
        verify(colorIs(part(dialog, "headerIcon").color, data.line));
        verify(colorIs(part(dialog, "headerLine").color, data.line));
        const text = part(dialog, "resultText");
        compare(text.text, data.text);
        verify(text.readOnly && text.selectByMouse);
        compare(text.font.family, "JetBrains Mono");
        compare(text.font.pixelSize, 12);
        verify(colorIs(text.color, "#F0F6FC"));
        click(dialog, "closeButton");
        compare(returned(dialog), null);
    }

    // A long text keeps the body at 600 × 400 and scrolls.
    function test_resultScrolls() {
        const lines = [];
        for (let i = 0; i < 200; ++i)
            lines.push("line " + i);
        const dialog = open(resultComponent, { "title": "Custom Command",
                                 "commandResult": { success: true, output: lines.join("\n"), error: "", exitCode: 0 } });
        const scroll = part(dialog, "resultScroll");
        compare(scroll.width, 600);
        compare(scroll.height, 400);
        verify(part(dialog, "resultText").height > 400);
    }

    // --- cluster configuration ---

    readonly property var clusters: [
        { "name": "alpha", "path": "/k/alpha.cfg" },
        { "name": "beta", "path": "/k/beta.cfg" },
        { "name": "alpha", "path": "/k/alpha-2.cfg" }
    ]

    function rowOf(dialog, index) {
        return part(dialog, "clusterRow" + index);
    }

    function test_clusterRows_data() {
        return [
            { tag: "none selected", current: null, marked: [false, false, false] },
            { tag: "beta selected", current: "beta", marked: [false, true, false] },
            { tag: "shared name selected", current: "alpha", marked: [true, false, true] },
            { tag: "unknown name", current: "gamma", marked: [false, false, false] }
        ];
    }

    function test_clusterRows(data) {
        const dialog = open(clusterComponent, { "configs": clusters, "currentConfigName": data.current });
        compare(part(dialog, "headerTitle").text, "Select Cluster");
        compare(part(dialog, "headerIcon").name, "cloud");
        verify(colorIs(part(dialog, "headerLine").color, "#39C5CF"));
        for (let i = 0; i < clusters.length; ++i) {
            const row = rowOf(dialog, i);
            compare(findChild(row, "clusterName").text, clusters[i].name);
            compare(findChild(row, "clusterPath").text, clusters[i].path);
            compare(findChild(row, "currentMark").visible, data.marked[i], "row " + i);
            verify(colorIs(findChild(row, "clusterName").color, data.marked[i] ? "#3FB950" : "#F0F6FC"));
            compare(findChild(row, "clusterName").font.bold, data.marked[i]);
            verify(colorIs(findChild(row, "clusterIcon").color, data.marked[i] ? "#3FB950" : "#39C5CF"));
            verify(data.marked[i] ? row.color.a > 0 : row.color.a === 0);
        }
    }

    function test_clusterChoice_data() {
        return [
            { tag: "select second", target: "clusterRowArea1", value: { "action": "select", "config": { "name": "beta", "path": "/k/beta.cfg" } } },
            { tag: "select third", target: "clusterRowArea2", value: { "action": "select", "config": { "name": "alpha", "path": "/k/alpha-2.cfg" } } },
            { tag: "delete first", target: "deleteConfigButton0", value: { "action": "delete", "config": { "name": "alpha", "path": "/k/alpha.cfg" } } },
            { tag: "close button", target: "closeButton", value: null }
        ];
    }

    function test_clusterChoice(data) {
        const dialog = open(clusterComponent, { "configs": clusters, "currentConfigName": "beta" });
        click(dialog, data.target);
        compare(returned(dialog), data.value);
    }

    // More clusters than the window can show: the dialog stays inside the window and its list
    // scrolls.
    function test_clusterListScrolls() {
        const many = [];
        for (let i = 0; i < 30; ++i)
            many.push({ "name": "cluster-" + i, "path": "/k/" + i + ".cfg" });
        const dialog = open(clusterComponent, { "configs": many, "currentConfigName": null });
        const scroll = part(dialog, "clusterScroll");
        verify(dialog.height <= tc.height, "dialog " + dialog.height + " in a window of " + tc.height);
        verify(scroll.height < scroll.contentHeight);
        verify(scroll.height > 0);
    }

    function openAdd(picker) {
        const dialog = open(clusterComponent, { "configs": clusters, "currentConfigName": "alpha", "filePicker": picker });
        click(dialog, "addConfigButton");
        const add = dialog.addDialog;
        verify(add, "the add dialog opens");
        tryCompare(add, "opened", true);
        return [dialog, add];
    }

    // Blank fields do nothing; the picked path and the typed name come back trimmed as "add".
    function test_addCluster() {
        const picker = createTemporaryObject(pickerComponent, tc);
        const [dialog, add] = openAdd(picker);
        compare(add.title, "Add Cluster Config");
        const name = part(add, "configNameInput");
        verify(name.activeFocus, "the name field has the focus on open");
        compare(name.placeholderText, "my-cluster");
        compare(part(add, "kubeconfigFileInput").placeholderText, "Select kubeconfig file");
        verify(part(add, "kubeconfigFileInput").readOnly);

        name.text = "  staging  ";
        mouseClick(part(add, "addButton"));
        verify(add.opened, "no file: Add does nothing");

        // A cancelled file-open dialog changes nothing.
        picker.answer = null;
        mouseClick(part(add, "browseButton"));
        compare(picker.requests.length, 1);
        compare(picker.requests[0].title, "Select Kubeconfig File");
        compare(picker.requests[0].extensions.length, 0);
        compare(part(add, "kubeconfigFileInput").text, "");

        picker.answer = "/home/ops/staging.kubeconfig";
        mouseClick(part(add, "kubeconfigFileArea"));
        compare(picker.requests.length, 2);
        compare(part(add, "kubeconfigFileInput").text, "/home/ops/staging.kubeconfig");
        compare(name.text, "  staging  ");

        name.text = "   ";
        mouseClick(part(add, "addButton"));
        verify(add.opened, "blank name: Add does nothing");

        name.text = "  staging  ";
        mouseClick(part(add, "addButton"));
        compare(returned(dialog), { "action": "add", "name": "staging", "path": "/home/ops/staging.kubeconfig" });
    }

    function test_addCancelledKeepsClusterList_data() {
        return [
            { tag: "Cancel", how: "cancel" },
            { tag: "Escape", how: "escape" }
        ];
    }

    function test_addCancelledKeepsClusterList(data) {
        const picker = createTemporaryObject(pickerComponent, tc);
        const [dialog, add] = openAdd(picker);
        part(add, "configNameInput").text = "staging";
        if (data.how === "cancel")
            mouseClick(part(add, "cancelButton"));
        else
            keyClick(Qt.Key_Escape);
        tryCompare(dialog, "addDialog", null);
        verifyStillOpen(dialog);
        // A new opening starts empty.
        compare(dialog.addDialog, null);
        click(dialog, "addConfigButton");
        tryCompare(dialog.addDialog, "opened", true);
        compare(part(dialog.addDialog, "configNameInput").text, "");
    }

    // --- delete confirmation ---

    function test_deleteConfirmation_data() {
        return [
            { tag: "Delete", button: "deleteButton", value: true },
            { tag: "Cancel", button: "cancelButton", value: false }
        ];
    }

    function test_deleteConfirmation(data) {
        const dialog = open(deleteComponent, { "configName": "beta", "configPath": "/k/beta.cfg" });
        compare(part(dialog, "headerTitle").text, "Delete Cluster Config");
        compare(part(dialog, "headerIcon").name, "warning");
        verify(colorIs(part(dialog, "headerLine").color, "#F85149"));
        compare(part(dialog, "configNameText").text, "Name: beta");
        compare(part(dialog, "configPathText").text, "Path: /k/beta.cfg");
        verify(colorIs(part(dialog, "configBox").border.color, "#D29922"));
        click(dialog, data.button);
        compare(returned(dialog), data.value);
    }
}
