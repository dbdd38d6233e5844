import QtQuick
import QtQuick.Controls

import Quillmar

// "Forward a port" of the pod's facts: asks for the ports, then starts the forward in the
// application's list (the top bar shows it). The pod's name and namespace are taken when the
// dialog opens, so a live update of the record meanwhile changes nothing.
PanelIconButton {
    id: button

    required property var pod
    property PortForwardList forwards: null
    readonly property alias dialogs: dialogs

    function openDialog() {
        const name = pod.name;
        const ns = pod.namespaceName;
        return dialogs.show(dialogComponent, {
            "podName": name,
            "ports": pod.ports
        }, function (value) {
            if (dialogs.isValue(value) && button.forwards)
                button.forwards.forward(name, ns, value.localPort, value.remotePort);
        });
    }

    objectName: "forwardPortButton"
    text: "Forward a port"
    iconName: "cloud"
    tint: AppTheme.accent
    enabled: forwards !== null
    onClicked: openDialog()

    DialogHost {
        id: dialogs
    }

    Component {
        id: dialogComponent
        PortForwardDialog {}
    }
}
