import QtQuick
import QtQuick.Controls

import Quillmar

// "Range" of the logs header: how far back the pod's log is fetched. "Since…" asks for a start
// time first; the other choices fetch at once.
PanelIconButton {
    id: button

    required property LogSession session
    readonly property alias menu: rangeMenu
    readonly property alias dialogs: dialogs

    function openStartDialog() {
        return dialogs.show(startDialog, {
            "session": button.session
        }, null);
    }

    objectName: "logRangeButton"
    text: "Range: " + session.rangeLabel
    iconName: "schedule"
    // Another range than the usual one is marked.
    tint: session.rangeLabel === "Last 1,000 lines" ? AppTheme.mutedText : AppTheme.accent
    onClicked: rangeMenu.popup(button, 0, button.height)

    AppMenu {
        id: rangeMenu

        objectName: "logRangeMenu"

        AppRadioMenuItem {
            objectName: "range_tail"
            text: button.session.rangeKey === "tail" ? button.session.rangeLabel : "Last 1,000 lines"
            checked: button.session.rangeKey === "tail"
            onTriggered: {
                button.session.chooseRange("tail");
                checked = Qt.binding(() => button.session.rangeKey === "tail");
            }
        }
        AppRadioMenuItem {
            objectName: "range_5m"
            text: "Last 5 minutes"
            checked: button.session.rangeKey === "5m"
            onTriggered: {
                button.session.chooseRange("5m");
                checked = Qt.binding(() => button.session.rangeKey === "5m");
            }
        }
        AppRadioMenuItem {
            objectName: "range_1h"
            text: "Last hour"
            checked: button.session.rangeKey === "1h"
            onTriggered: {
                button.session.chooseRange("1h");
                checked = Qt.binding(() => button.session.rangeKey === "1h");
            }
        }
        AppRadioMenuItem {
            objectName: "range_24h"
            text: "Last 24 hours"
            checked: button.session.rangeKey === "24h"
            onTriggered: {
                button.session.chooseRange("24h");
                checked = Qt.binding(() => button.session.rangeKey === "24h");
            }
        }
        AppRadioMenuItem {
            objectName: "range_since"
            text: "Since…"
            checked: button.session.rangeKey === "since"
            onTriggered: {
                button.openStartDialog();
                checked = Qt.binding(() => button.session.rangeKey === "since");
            }
        }
        AppRadioMenuItem {
            objectName: "range_whole"
            text: "Whole log"
            checked: button.session.rangeKey === "whole"
            onTriggered: {
                button.session.chooseRange("whole");
                checked = Qt.binding(() => button.session.rangeKey === "whole");
            }
        }
    }

    DialogHost {
        id: dialogs
    }

    Component {
        id: startDialog
        LogStartTimeDialog {}
    }
}
