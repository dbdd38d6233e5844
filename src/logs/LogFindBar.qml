import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The find bar over the log area: the pattern, "3 / 41" or "No matches" (or the expression's
// error), the case and expression toggles, previous / next and close; the buttons leave the
// focus in the field. Enter / Shift+Enter step through the matches, Esc closes; the matching
// itself is LogFind's.
Rectangle {
    id: bar

    required property LogFind find
    readonly property bool opened: visible

    signal closed
    // The pattern row is asked for: the lines that match, rather than the matches among them.
    signal grepRequested

    function open() {
        visible = true;
        field.forceActiveFocus();
        field.selectAll();
    }

    function close() {
        if (!visible)
            return;
        visible = false;
        closed();
    }

    visible: false
    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 8
    color: AppTheme.surface
    border.color: bar.find.error.length > 0 ? AppTheme.red : AppTheme.outline
    radius: AppTheme.radiusLarge

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: AppTheme.spacingSmall
        anchors.rightMargin: AppTheme.spacingTiny
        spacing: AppTheme.spacingTiny

        TextField {
            id: field

            objectName: "findField"
            Layout.preferredWidth: 240
            placeholderText: "Find in logs"
            color: bar.find.error.length > 0 ? AppTheme.red : AppTheme.text
            placeholderTextColor: AppTheme.mutedText
            selectionColor: AppTheme.accent
            selectedTextColor: AppTheme.background
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeSmall
            topPadding: AppTheme.spacingCompact
            bottomPadding: AppTheme.spacingCompact
            background: null
            onTextChanged: bar.find.pattern = text

            Keys.onReturnPressed: (event) => bar.step(event)
            Keys.onEnterPressed: (event) => bar.step(event)
            Keys.onEscapePressed: bar.close()
        }

        AppLabel {
            objectName: "findCounter"
            Layout.maximumWidth: 280
            // An invalid expression says why where the count would be.
            text: bar.find.error.length > 0 ? bar.find.error : bar.find.counterText
            color: bar.find.error.length > 0 ? AppTheme.red : AppTheme.mutedText
            elide: Text.ElideRight
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeHint
        }

        FindToggle {
            objectName: "findCaseToggle"
            text: "Aa"
            tip: "Match Case"
            checked: bar.find.caseSensitive
            onToggled: bar.find.caseSensitive = checked
        }
        FindToggle {
            objectName: "findRegexToggle"
            text: ".*"
            tip: "Regular Expression"
            checked: bar.find.regex
            onToggled: bar.find.regex = checked
        }
        PanelIconButton {
            objectName: "findPrevious"
            focusPolicy: Qt.NoFocus
            text: "Previous Match (Shift+F3)"
            iconName: "arrow-upward"
            onClicked: bar.find.previous()
        }
        PanelIconButton {
            objectName: "findNext"
            focusPolicy: Qt.NoFocus
            text: "Next Match (F3)"
            iconName: "arrow-downward"
            onClicked: bar.find.next()
        }
        PanelIconButton {
            objectName: "findGrepButton"
            focusPolicy: Qt.NoFocus
            text: "Filter Lines (Ctrl+G)"
            iconName: "filter-lines"
            onClicked: bar.grepRequested()
        }
        PanelIconButton {
            objectName: "findClose"
            text: "Close (Esc)"
            iconName: "close"
            onClicked: bar.close()
        }
    }

    function step(event) {
        if (event.modifiers & Qt.ShiftModifier)
            bar.find.previous();
        else
            bar.find.next();
    }

    component FindToggle: ToolButton {
        id: toggle

        property string tip

        implicitWidth: 32
        implicitHeight: 32
        checkable: true
        // A click leaves the keys with the find field: typing and Enter go on there.
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.textSizeSmall
        font.bold: true

        AppToolTip {
            visible: toggle.hovered
            delay: 500
            text: toggle.tip
        }

        contentItem: AppLabel {
            text: toggle.text
            font: toggle.font
            color: toggle.checked ? AppTheme.background : AppTheme.mutedText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: AppTheme.radiusSmall
            color: toggle.checked ? AppTheme.accent : "transparent"
        }
    }
}
