import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// "Restart" and "Scale" of the selected pod's workload, for the pod's facts header: each behind
// its confirmation (scaling to zero asks twice); a restart's progress follows in a small panel.
// Shown only for a pod of a Deployment, StatefulSet or DaemonSet (no Scale for a DaemonSet).
RowLayout {
    id: root

    property AppProvider provider: null
    property var pod: null
    property bool actionsEnabled: true
    readonly property alias actions: actions
    readonly property alias dialogs: dialogs
    readonly property alias rolloutPanel: rolloutPanel
    // "deployment "web" in namespace "default"" for the questions.
    readonly property string workloadText: actions.kind.toLowerCase() + " \"" + actions.name
                                           + "\" in namespace \"" + actions.namespaceName + "\""
    function podsText(count) {
        return count === 1 ? "1 pod" : count + " pods";
    }

    function openRestart() {
        if (!actions.available)
            return null;
        return dialogs.show(confirmComponent, {
            "title": "Restart " + actions.kind,
            "question": "Restart " + root.workloadText + "?",
            "detail": "Its " + root.podsText(actions.podCount()) + " are replaced one by one (kubectl rollout restart).",
            "confirmText": "Restart"
        }, function (confirmed) {
            if (confirmed === true)
                actions.restart();
        });
    }

    function openScale() {
        if (!actions.canScale)
            return null;
        return dialogs.show(scaleComponent, {
            "workloadLabel": actions.kind + " \"" + actions.name + "\" in namespace \""
                             + actions.namespaceName + "\"",
            "currentCount": actions.podCount()
        }, function (count) {
            if (!dialogs.isValue(count))
                return;
            if (count === 0)
                root.confirmScaleToZero();
            else
                actions.scale(count);
        });
    }

    function confirmScaleToZero() {
        return dialogs.show(confirmComponent, {
            "title": "Scale to zero",
            "question": "Scale " + root.workloadText + " to 0 replicas?",
            "detail": "All of its " + root.podsText(actions.podCount()) + " are deleted and none take their place.",
            "confirmText": "Scale to 0",
            "confirmColor": AppTheme.red
        }, function (confirmed) {
            if (confirmed === true)
                actions.scale(0);
        });
    }

    visible: actions.available
    spacing: 0

    WorkloadActions {
        id: actions

        provider: root.provider
        pod: root.pod
        onSnackBar: function (text, kind) {
            root.ApplicationWindow.window.showSnackBar(text, kind); // qmllint disable
        }
    }

    PanelIconButton {
        objectName: "restartWorkloadButton"
        text: "Restart " + actions.kind + ": replace its pods one by one"
        iconName: "refresh"
        tint: AppTheme.accent
        busy: actions.busy || actions.rollout.running
        enabled: root.actionsEnabled && !actions.busy
        onClicked: root.openRestart()
    }

    PanelIconButton {
        objectName: "scaleWorkloadButton"
        visible: actions.canScale
        text: "Scale " + actions.kind + ": set its number of pods"
        iconName: "arrow-upward"
        tint: AppTheme.accent
        enabled: root.actionsEnabled && !actions.busy
        onClicked: root.openScale()
    }

    RolloutPanel {
        id: rolloutPanel

        progress: actions.rollout
        x: root.width - width
        y: root.height + AppTheme.spacingTiny
    }

    DialogHost {
        id: dialogs
    }

    Component {
        id: confirmComponent
        WorkloadConfirmDialog {}
    }
    Component {
        id: scaleComponent
        ScaleWorkloadDialog {}
    }
}
