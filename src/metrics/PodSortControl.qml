pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

import Quillmar

// The pod list's order: by name (the server's), age (newest first), restarts, CPU or memory (the
// most first). CPU and memory are offered once the cluster has given usage; where it cannot,
// the tooltip says why, and nothing else about usage shows.
ToolButton {
    id: control

    required property ListFilterModel filter
    property MetricsPoller poller: null
    readonly property bool usageShown: poller !== null && poller.available
    readonly property var choices: [
        { "key": "name", "label": "Name", "role": "", "descending": false },
        { "key": "age", "label": "Age", "role": "createdMSecs", "descending": true },
        { "key": "restarts", "label": "Restarts", "role": "restarts", "descending": true },
        { "key": "cpu", "label": "CPU", "role": "cpu", "descending": true },
        { "key": "memory", "label": "Memory", "role": "memory", "descending": true }
    ]
    readonly property string current: {
        for (const choice of choices) {
            if (choice.role === filter.sortRole)
                return choice.label;
        }
        return "Name";
    }

    function sortBy(key: string) {
        for (const choice of choices) {
            if (choice.key === key) {
                filter.sortDescending = choice.descending;
                filter.sortRole = choice.role;
            }
        }
    }

    // Usage that can no longer be read sorts nothing: back to the names.
    onUsageShownChanged: {
        if (!usageShown && (filter.sortRole === "cpu" || filter.sortRole === "memory"))
            sortBy("name");
    }

    objectName: "podSort"
    implicitWidth: 32
    implicitHeight: 34
    padding: AppTheme.spacingTiny
    hoverEnabled: true
    display: AbstractButton.IconOnly
    text: "Sort pods by " + current
    onClicked: menu.open()

    AppToolTip {
        objectName: "podSortToolTip"
        visible: control.hovered && !menu.visible
        delay: 500
        text: control.poller !== null && control.poller.unavailableReason !== null
              ? control.text + ". " + control.poller.unavailableReason
              : control.text
    }

    contentItem: AppIcon {
        implicitWidth: 16
        implicitHeight: 16
        name: control.filter.sortRole === "" ? "arrow-upward" : "arrow-downward"
        color: control.filter.sortRole === "" ? AppTheme.mutedText : AppTheme.accent
    }

    AppMenu {
        id: menu

        objectName: "podSortMenu"
        y: control.height

        Repeater {
            model: control.choices

            delegate: AppRadioMenuItem {
                required property var modelData

                objectName: "podSort_" + modelData.key
                visible: control.usageShown || (modelData.key !== "cpu" && modelData.key !== "memory")
                height: visible ? implicitHeight : 0
                text: modelData.label
                checked: control.current === modelData.label
                onTriggered: control.sortBy(modelData.key)
            }
        }
    }
}
