import QtQuick
import QtQuick.Controls

// The label of every view here. Its text is shown as written: a Label reads anything that looks
// like markup as rich text (bold, links, and images it fetches from wherever they point), and
// most of what Quillmar shows comes from the cluster, kubectl or files.
Label {
    textFormat: Text.PlainText
}
