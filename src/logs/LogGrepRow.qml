import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Quillmar

// The pattern row over the log lines: the pattern, plain or an expression, the case toggle, keep
// or drop the matching lines, the lines of context around each kept one, and the count (or why
// the expression cannot be used). The lines themselves go through LogGrep (the log session's).
// Esc closes it, and the lines come back as they were.
Rectangle {
    id: row

    required property LogGrep grep
    readonly property bool opened: visible

    signal closed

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
    implicitHeight: visible ? layout.implicitHeight + 2 * AppTheme.spacingTiny : 0
    color: AppTheme.surface
    // The row acts only while open: grep.active follows it.
    onVisibleChanged: row.grep.active = visible
    Component.onCompleted: row.grep.active = visible

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: row.grep.error.length > 0 ? AppTheme.red : AppTheme.outline
    }

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.leftMargin: AppTheme.spacingMedium
        anchors.rightMargin: AppTheme.spacingSmall
        spacing: AppTheme.spacingTiny

        DetailsIcon {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            name: "filter-lines"
            color: AppTheme.mutedText
        }

        TextField {
            id: field

            objectName: "grepField"
            Layout.fillWidth: true
            Layout.minimumWidth: 120
            placeholderText: row.grep.drop ? "Drop lines matching" : "Keep lines matching"
            color: row.grep.error.length > 0 ? AppTheme.red : AppTheme.text
            placeholderTextColor: AppTheme.mutedText
            selectionColor: AppTheme.accent
            selectedTextColor: AppTheme.background
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeSmall
            topPadding: AppTheme.spacingCompact
            bottomPadding: AppTheme.spacingCompact
            background: null
            onTextChanged: row.grep.pattern = text
            Keys.onEscapePressed: row.close()
        }

        AppLabel {
            objectName: "grepCount"
            Layout.maximumWidth: 320
            // An invalid expression says why where the count would be.
            text: row.grep.error.length > 0 ? row.grep.error : row.grep.countText
            color: row.grep.error.length > 0 ? AppTheme.red : AppTheme.mutedText
            elide: Text.ElideRight
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.textSizeHint
        }

        GrepToggle {
            objectName: "grepCaseToggle"
            text: "Aa"
            tip: "Match Case"
            checked: row.grep.caseSensitive
            onToggled: row.grep.caseSensitive = checked
        }
        GrepToggle {
            objectName: "grepRegexToggle"
            text: ".*"
            tip: "Regular Expression"
            checked: row.grep.regex
            onToggled: row.grep.regex = checked
        }
        GrepToggle {
            objectName: "grepDropToggle"
            implicitWidth: 48
            text: checked ? "Drop" : "Keep"
            tip: checked ? "Matching lines are dropped" : "Matching lines are kept"
            checked: row.grep.drop
            onToggled: row.grep.drop = checked
        }

        AppLabel {
            text: "\u00b1"
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeSmall
        }
        SpinBox {
            id: contextBox

            objectName: "grepContext"
            from: 0
            to: row.grep.maxContext
            value: row.grep.context
            editable: false
            focusPolicy: Qt.NoFocus
            font.pixelSize: AppTheme.textSizeSmall
            Layout.preferredHeight: 32
            Layout.preferredWidth: 104
            onValueModified: row.grep.context = value

            AppToolTip {
                visible: contextBox.hovered
                delay: 500
                text: "Lines of context around each kept line"
            }
        }
        AppLabel {
            text: contextBox.value === 1 ? "line" : "lines"
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.textSizeHint
        }

        PanelIconButton {
            objectName: "grepClose"
            text: "Close (Esc)"
            iconName: "close"
            onClicked: row.close()
        }
    }

    component GrepToggle: ToolButton {
        id: toggle

        property string tip

        implicitWidth: 32
        implicitHeight: 32
        checkable: true
        // A click leaves the keys with the pattern field: typing goes on there.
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
