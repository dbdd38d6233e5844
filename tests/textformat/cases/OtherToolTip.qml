// A tooltip component under another name is not ours.
import QtQuick
import QtQuick.Controls

ToolTip { // expect: tooltip
}
