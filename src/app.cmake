# The QML module "Quillmar" (static library quillmar_qml) and the executable "quillmar".
