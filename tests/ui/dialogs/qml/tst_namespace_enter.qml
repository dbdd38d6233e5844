import QtQuick
import QtQuick.Controls
import QtTest

import Quillmar

// Enter in the create-namespace field neither checks nor closes: only "Create" does.
TestCase {
    id: tc

    name: "NamespaceEnter"
    when: windowShown
    width: 800
    height: 600

    Component {
        id: namespaceComponent
        CreateNamespaceDialog {}
    }

    SignalSpy {
        id: doneSpy
        signalName: "closedWith"
    }

    function test_enterDoesNothing_data() {
        return [
            { tag: "valid name, Return", text: "team-b", key: Qt.Key_Return },
            { tag: "valid name, keypad Enter", text: "team-b", key: Qt.Key_Enter },
            { tag: "invalid name, Return", text: "Team_B", key: Qt.Key_Return },
            { tag: "empty, Return", text: "", key: Qt.Key_Return }
        ];
    }

    function test_enterDoesNothing(data) {
        const dialog = createTemporaryObject(namespaceComponent, tc);
        verify(dialog);
        doneSpy.clear();
        doneSpy.target = dialog;
        dialog.open();
        tryCompare(dialog, "opened", true);
        const input = findChild(dialog.contentItem, "namespaceNameInput");
        verify(input);
        tryVerify(() => input.activeFocus);
        input.text = data.text;

        // The key is handled as it arrives: a check would show its message, an accepted name
        // would be the dialog's value and the dialog would be closing, before keyClick returns.
        keyClick(data.key);
        compare(findChild(dialog.contentItem, "namespaceNameMessage").visible, false);
        compare(dialog.value, null);
        verify(dialog.opened);
        compare(doneSpy.count, 0);

        // "Create" still checks what was typed.
        mouseClick(findChild(dialog.contentItem, "createButton"));
        if (data.text === "team-b") {
            doneSpy.wait(10000);
            compare(doneSpy.signalArguments[0][0], "team-b");
        } else {
            compare(findChild(dialog.contentItem, "namespaceNameMessage").visible, true);
        }
    }
}
