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
    readonly property alias actions: workload
    readonly property alias dialogs: dialogs
    readonly property alias rolloutPanel: rolloutPanel
    // "deployment "web" in namespace "default"" for the questions.
    readonly property string workloadText: workload.kind.toLowerCase() + " \"" + workload.name
                                           + "\" in namespace \"" + workload.namespaceName + "\""
    function podsText(count) {
        return count === 1 ? "1 pod" : count + " pods";
    }

    function openRestart() {
        if (!workload.available)
            return null;
        return dialogs.show(confirmComponent, {
            "title": "Restart " + workload.kind,
            "question": "Restart " + root.workloadText + "?",
            "detail": (workload.podCount() === 1 ? "Its pod is replaced"
                       : "Its " + root.podsText(workload.podCount()) + " are replaced one by one")
                      + " (kubectl rollout restart).",
            "confirmText": "Restart"
        }, function (confirmed) {
            if (confirmed === true)
                workload.restart();
        });
    }

    function openScale() {
        if (!workload.canScale)
            return null;
        return dialogs.show(scaleComponent, {
            "workloadLabel": workload.kind + " \"" + workload.name + "\" in namespace \""
                             + workload.namespaceName + "\"",
            "currentCount": workload.podCount()
        }, function (count) {
            if (!dialogs.isValue(count))
                return;
            if (count === 0)
                root.confirmScaleToZero();
            else
                workload.scale(count);
        });
    }

    function confirmScaleToZero() {
        return dialogs.show(confirmComponent, {
            "title": "Scale to zero",
            "question": "Scale " + root.workloadText + " to 0 replicas?",
            "detail": (workload.podCount() === 1 ? "Its pod is deleted and none takes its place."
                       : "All of its " + root.podsText(workload.podCount())
                         + " are deleted and none take their place."),
            "confirmText": "Scale to 0",
            "confirmColor": AppTheme.red
        }, function (confirmed) {
            if (confirmed === true)
                workload.scale(0);
        });
    }

    visible: workload.available
    spacing: 0

    WorkloadActions {
        id: workload

        provider: root.provider
        pod: root.pod
        onSnackBar: function (text, kind) {
            root.ApplicationWindow.window.showSnackBar(text, kind); // qmllint disable
        }
    }

    PanelIconButton {
        objectName: "restartWorkloadButton"
        text: "Restart " + workload.kind + ": replace its pods one by one"
        iconName: "refresh"
        tint: AppTheme.accent
        busy: workload.busy || workload.rolloutRunning
        enabled: root.actionsEnabled && !workload.busy
        onClicked: root.openRestart()
    }

    PanelIconButton {
        objectName: "scaleWorkloadButton"
        visible: workload.canScale
        text: "Scale " + workload.kind + ": set its number of pods"
        iconName: "arrow-upward"
        tint: AppTheme.accent
        enabled: root.actionsEnabled && !workload.busy
        onClicked: root.openScale()
    }

    RolloutPanel {
        id: rolloutPanel

        actions: workload
        onCloseRequested: workload.closeRollout()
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
