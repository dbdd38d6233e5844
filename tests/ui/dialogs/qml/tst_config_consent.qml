import QtQuick
import QtQuick.Controls
import QtTest

import Quillmar

// The question before a start directory's config.yaml is used: what it shows (as plain text,
// bounded), and what each way of closing it answers.
TestCase {
    id: tc

    name: "ConfigConsentDialog"
    when: windowShown
    width: 1000
    height: 800

    Component {
        id: consentComponent
        ConfigConsentDialog {}
    }

    SignalSpy {
        id: doneSpy
        signalName: "closedWith"
    }

    function clustersOf(count) {
        const list = [];
        for (let i = 0; i < count; ++i)
            list.push({ "name": "c" + i, "path": "/work/repo/k" + i + ".yaml" });
        return list;
    }

    function open(properties) {
        const dialog = createTemporaryObject(consentComponent, tc, properties);
        verify(dialog);
        doneSpy.clear();
        doneSpy.target = dialog;
        dialog.open();
        tryCompare(dialog, "opened", true);
        return dialog;
    }

    function part(dialog, objectName) {
        const found = findChild(dialog.contentItem, objectName);
        verify(found, "no item named " + objectName);
        return found;
    }

    function returned(dialog) {
        doneSpy.wait(10000);
        compare(doneSpy.count, 1);
        return doneSpy.signalArguments[0][0];
    }

    function test_namesTheFileAndItsKubeconfigs() {
        const dialog = open({
            "configPath": "/work/repo/config.yaml",
            "clusters": [{ "name": "repo", "path": "/work/repo/k.yaml" },
                         { "name": "<b>loud</b>", "path": "/work/<i>x</i>.yaml" }],
            "defaultCluster": "repo"
        });
        compare(dialog.title, "Use this config.yaml?");
        compare(part(dialog, "consentConfigPath").text, "/work/repo/config.yaml");
        const first = part(dialog, "consentCluster0");
        compare(findChild(first, "consentClusterName").text, "repo  (default)");
        compare(findChild(first, "consentClusterPath").text, "/work/repo/k.yaml");
        // Names from the file are never markup.
        const second = part(dialog, "consentCluster1");
        const loud = findChild(second, "consentClusterName");
        compare(loud.text, "<b>loud</b>");
        compare(loud.textFormat, Text.PlainText);
        compare(findChild(second, "consentClusterPath").textFormat, Text.PlainText);
        verify(!part(dialog, "consentMoreClusters").visible);
        verify(!part(dialog, "consentProblem").visible);
        dialog.close();
    }

    function test_manyClustersAreCounted() {
        const dialog = open({ "configPath": "/w/config.yaml", "clusters": clustersOf(30) });
        verify(findChild(dialog.contentItem, "consentCluster11"));
        verify(!findChild(dialog.contentItem, "consentCluster12"));
        const more = part(dialog, "consentMoreClusters");
        verify(more.visible);
        compare(more.text, "… and 18 more");
        // Never taller than the window.
        verify(dialog.height <= tc.height);
        dialog.close();
    }

    function test_fileThatCannotBeLoaded() {
        const dialog = open({
            "configPath": "/w/config.yaml",
            "clusters": [],
            "problem": "Exception: Failed to parse AppConfig: <b>x</b>"
        });
        compare(part(dialog, "consentClustersIntro").text, "It names no kubeconfig file.");
        verify(!part(dialog, "consentClusterBox").visible);
        const problem = part(dialog, "consentProblem");
        verify(problem.visible);
        compare(problem.text, "It cannot be loaded as it is: Exception: Failed to parse AppConfig: <b>x</b>");
        compare(problem.textFormat, Text.PlainText);
        dialog.close();
    }

    function test_answers_data() {
        return [
            { tag: "use this file", how: "useStartConfigButton", answer: true },
            { tag: "use my own", how: "useOwnConfigButton", answer: false },
            { tag: "Escape", how: "escape", answer: null }
        ];
    }

    function test_answers(data) {
        const dialog = open({ "configPath": "/w/config.yaml", "clusters": clustersOf(1) });
        if (data.how === "escape")
            keyClick(Qt.Key_Escape);
        else
            mouseClick(part(dialog, data.how));
        compare(returned(dialog), data.answer);
        verify(!dialog.visible);
    }

    // The safe answer has the focus: a key pressed at start-up keeps the user's own file.
    function test_keyKeepsYourOwn() {
        const dialog = open({ "configPath": "/w/config.yaml", "clusters": clustersOf(1) });
        tryVerify(function () { return part(dialog, "useOwnConfigButton").activeFocus; });
        keyClick(Qt.Key_Space);
        compare(returned(dialog), false);
    }
}
