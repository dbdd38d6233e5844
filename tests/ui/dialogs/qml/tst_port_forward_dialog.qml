import QtQuick
import QtQuick.Controls
import QtTest

import Quillmar

// The forward dialog as the user meets it: both ports checked on "Forward" (1 to 65535, the
// local one may stay empty), the numbers returned, nothing returned by Cancel or Escape.
TestCase {
    id: tc

    name: "PortForwardDialog"
    when: windowShown
    width: 900
    height: 800

    Component {
        id: dialogComponent
        PortForwardDialog {}
    }

    SignalSpy {
        id: doneSpy
        signalName: "closedWith"
    }

    function open(properties) {
        const dialog = createTemporaryObject(dialogComponent, tc, properties || {});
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

    function returned(dialog) {
        doneSpy.wait(10000);
        compare(doneSpy.count, 1);
        verify(!dialog.visible);
        return doneSpy.signalArguments[0][0];
    }

    function messageOf(dialog, field) {
        const label = part(dialog, field + "Message");
        return label.visible ? label.text : "";
    }

    function test_ports_data() {
        const notAPort = "Enter a port from 1 to 65535";
        return [
            { tag: "pod port only", remote: "8080", local: "", remoteMessage: "", localMessage: "",
              value: { remotePort: 8080, localPort: null } },
            { tag: "both, blanks around", remote: " 80 ", local: " 9000 ", remoteMessage: "",
              localMessage: "", value: { remotePort: 80, localPort: 9000 } },
            { tag: "the ends of the range", remote: "1", local: "65535", remoteMessage: "",
              localMessage: "", value: { remotePort: 1, localPort: 65535 } },
            { tag: "pod port missing", remote: "  ", local: "", remoteMessage: "Port is required",
              localMessage: "" },
            { tag: "pod port 0", remote: "0", local: "", remoteMessage: notAPort, localMessage: "" },
            { tag: "pod port past the range", remote: "65536", local: "", remoteMessage: notAPort,
              localMessage: "" },
            { tag: "pod port with a sign", remote: "+80", local: "", remoteMessage: notAPort,
              localMessage: "" },
            { tag: "pod port as a name", remote: "http", local: "", remoteMessage: notAPort,
              localMessage: "" },
            { tag: "an option for a port", remote: "--address=0.0.0.0", local: "",
              remoteMessage: notAPort, localMessage: "" },
            { tag: "local port 0", remote: "80", local: "0", remoteMessage: "",
              localMessage: notAPort },
            { tag: "local port with a colon", remote: "80", local: "1:2", remoteMessage: "",
              localMessage: notAPort },
            { tag: "local port too long", remote: "80", local: "000080", remoteMessage: "",
              localMessage: notAPort },
            { tag: "both wrong", remote: "-1", local: "1e3", remoteMessage: notAPort,
              localMessage: notAPort }
        ];
    }

    function test_ports(data) {
        const dialog = open({ "podName": "web-1" });
        const remote = part(dialog, "remotePortInput");
        verify(remote.activeFocus, "the pod port has the focus on open");
        remote.text = data.remote;
        part(dialog, "localPortInput").text = data.local;
        mouseClick(part(dialog, "forwardButton"));
        compare(messageOf(dialog, "remotePort"), data.remoteMessage);
        compare(messageOf(dialog, "localPort"), data.localMessage);
        if (data.value === undefined) {
            verify(dialog.opened, "the dialog stays open");
            compare(doneSpy.count, 0);
            // Fixed, then checked again on "Forward" only.
            remote.text = "8080";
            part(dialog, "localPortInput").text = "";
            compare(messageOf(dialog, "remotePort"), data.remoteMessage);
            mouseClick(part(dialog, "forwardButton"));
            compare(returned(dialog), { remotePort: 8080, localPort: null });
        } else {
            compare(returned(dialog), data.value);
        }
    }

    function test_withoutDeclaredPorts() {
        const dialog = open({ "podName": "web-1" });
        compare(part(dialog, "headerTitle").text, "Forward a Port");
        compare(part(dialog, "forwardPodName").text, "Pod: web-1");
        compare(part(dialog, "remotePortInput").text, "");
        verify(!part(dialog, "portChoices").visible);
        compare(part(dialog, "portChoicesHint").text,
                "The pod declares no TCP port: type the one it listens on.");
    }

    function test_dismiss_data() {
        return [{ tag: "cancel" }, { tag: "escape" }];
    }

    function test_dismiss(data) {
        const dialog = open({ "podName": "web-1" });
        part(dialog, "remotePortInput").text = "8080";
        if (data.tag === "cancel")
            mouseClick(part(dialog, "cancelButton"));
        else
            keyClick(Qt.Key_Escape);
        compare(returned(dialog), null);
    }
}
