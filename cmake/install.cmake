# Installed like a desktop application: the executable, its menu entry, the icon in the hicolor
# theme and the AppStream metainfo; `cpack -G DEB` wraps the same install tree in a Debian package.
# Only the application is installed: tests and the demo cluster are development tools.

include(GNUInstallDirs)

set(QUILLMAR_APP_ID io.quillmar.Quillmar)
set(QUILLMAR_HOMEPAGE https://quillmar.io/)
# The date of the release named by project(VERSION); moves with it.
set(QUILLMAR_RELEASE_DATE 2026-12-16)

set(QUILLMAR_DESKTOP_FILE ${PROJECT_SOURCE_DIR}/packaging/${QUILLMAR_APP_ID}.desktop)
set(QUILLMAR_METAINFO_FILE ${PROJECT_BINARY_DIR}/packaging/${QUILLMAR_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${QUILLMAR_APP_ID}.metainfo.xml.in
    ${QUILLMAR_METAINFO_FILE} @ONLY)

install(TARGETS quillmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUILLMAR_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLMAR_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The small sizes are committed scaled copies of the logo; the logo itself is the 128 px one
# (it is drawn at 128 px, so there is no larger size to offer).
set(QUILLMAR_ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 32 48 64)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${size}x${size}/apps/${QUILLMAR_APP_ID}.png
        DESTINATION ${QUILLMAR_ICON_DIR}/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/images/logo.png
    DESTINATION ${QUILLMAR_ICON_DIR}/128x128/apps RENAME ${QUILLMAR_APP_ID}.png)

# Debian package. Shared libraries come from dpkg-shlibdeps; what the app loads by name at run
# time (QML modules, the font, kubectl) is listed by hand. The QML list is the closure of the
# app's own imports, the Material style's and the non-native file dialog's (which pulls
# Qt.labs.folderlistmodel); tests/packaging checks it against the sources.
set(QUILLMAR_DEB_RUNTIME_DEPENDS
    qml6-module-qtquick
    qml6-module-qtquick-controls
    qml6-module-qtquick-templates
    qml6-module-qtquick-layouts
    qml6-module-qtquick-window
    qml6-module-qtquick-dialogs
    qml6-module-qtqml
    qml6-module-qtqml-workerscript
    qml6-module-qtqml-models
    qml6-module-qt-labs-folderlistmodel
    fonts-jetbrains-mono
    "kubernetes-client | kubectl")
list(JOIN QUILLMAR_DEB_RUNTIME_DEPENDS ", " QUILLMAR_DEB_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmar)
set(CPACK_PACKAGE_VENDOR "Quillmar developers")
set(CPACK_PACKAGE_CONTACT "Quillmar developers <dev@quillmar.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop front end over kubectl for Kubernetes clusters")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillmar lists the clusters kept in its configuration file, their namespaces and pods,\nshows a pod's details and logs, deletes pods, creates namespaces and docker-registry\nsecrets, and runs any other kubectl command.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUILLMAR_HOMEPAGE})
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillmar)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${QUILLMAR_DEB_DEPENDS})
# Native Wayland windows and the desktop's own file dialog; X11 and Qt's dialog work without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-gtk-platformtheme")
include(CPack)
