import Quillmar

// An icon of the details panel at the panel's size: the one icon set (AppIcon), 16 × 16 unless
// sized otherwise.
AppIcon {
    implicitWidth: 16
    implicitHeight: 16
}
