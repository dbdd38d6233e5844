# The QML module "Quillmar" (static library quillmar_qml) and the executable "quillmar".
#
# Each helper adds its files to the lists below. QML files keep their folder in the resource
# path: qrc:/Quillmar/shell/Main.qml, qrc:/Quillmar/screens/HomeScreen.qml, ...
# The module is a static plugin: executables and tests link quillmar_qml + quillmar_qmlplugin,
# write Q_IMPORT_QML_PLUGIN(QuillmarPlugin) once and add the import path "qrc:/".

find_package(Qt6 REQUIRED COMPONENTS Quick QuickControls2)

qt_add_library(quillmar_qml STATIC)

set(QUILLMAR_QML_SOURCES
    # the shell: theme, router, platform seams
    shell/app_theme.h shell/app_theme.cpp
    shell/app_provider_foreign.h
    shell/list_filter_model_foreign.h
    shell/provider_scope.h shell/provider_scope.cpp
    shell/app_setup.h shell/app_setup.cpp
    shell/app_router_state.h shell/app_router_state.cpp
    platform/clipboard.h platform/clipboard.cpp
    platform/pointer_activity.h platform/pointer_activity.cpp
    platform/file_picker.h platform/file_picker.cpp
    platform/window_controller.h platform/window_controller.cpp
    platform/termination_signals.h platform/termination_signals.cpp
    # screens
    screens/config_setup_state.h screens/config_setup_state.cpp
    screens/home_screen_state.h screens/home_screen_state.cpp
    screens/pod_deletion.h screens/pod_deletion.cpp
    screens/home_dialog_flows.h screens/home_dialog_flows.cpp
    screens/pod_events_state.h screens/pod_events_state.cpp
    # the log viewer (its engine is in the core)
    logs/log_view_settings.h logs/log_view_settings.cpp
    logs/checkpoint_list.h logs/checkpoint_list.cpp
    logs/log_lines_model.h logs/log_lines_model.cpp
    logs/log_find_state.h logs/log_find_state.cpp
    logs/log_grep_state.h logs/log_grep_state.cpp
    logs/log_saver.h logs/log_saver.cpp
    logs/log_session.h logs/log_session.cpp logs/log_session_follow.cpp
    logs/log_session_workload.cpp
    logs/log_timeline_item.h logs/log_timeline_item.cpp
    # the terminal (its engine is in the core)
    # a pod's manifest and description
    manifest/pod_manifest.h manifest/pod_manifest.cpp
    # restarting and scaling a pod's workload
    workload_ops/workload_actions.h workload_ops/workload_actions.cpp
    terminal/terminal_session_foreign.h
    terminal/shell_tabs_foreign.h
    terminal/terminal_item.h terminal/terminal_item.cpp
    # pod usage: the poller for QML and the charts (the poller itself is in the core)
    metrics/metrics_poller_foreign.h
    metrics/usage_chart.h metrics/usage_chart.cpp
    # dialogs
    widgets/dialogs/validators.h widgets/dialogs/validators.cpp
    # port forwards (their engine is in the core)
    portforward/port_forward_foreign.h
    portforward/port_fields.h portforward/port_fields.cpp
)

set(QUILLMAR_QML_FILES
    shell/Main.qml
    shell/AppRouter.qml
    shell/LoadingPage.qml
    shell/SnackBar.qml
    shell/AppIcon.qml
    shell/FilledButton.qml
    screens/ConfigSetupScreen.qml
    screens/HomeScreen.qml
    screens/HomeTopBar.qml
    screens/ClusterSelector.qml
    screens/HomeBody.qml
    screens/PaneHeader.qml
    screens/NamespaceList.qml
    screens/NamespaceListItem.qml
    screens/PodList.qml
    screens/PodListItem.qml
    screens/PodFilterField.qml
    screens/StatusSummaryBar.qml
    screens/RowCopyButton.qml
    screens/DetailsPanel.qml
    screens/DetailsViewSwitch.qml
    screens/EventsSection.qml
    screens/EventRow.qml
    screens/LiveControl.qml
    screens/QuietErrorBanner.qml
    screens/list_keys.js
    screens/DetailsIcon.qml
    screens/PanelIconButton.qml
    screens/DetailRow.qml
    screens/PodFactsSection.qml
    screens/ContainerRow.qml
    screens/HomeDialogs.qml
    # the log viewer
    logs/CheckpointTab.qml
    logs/CheckpointTabRow.qml
    logs/LogArea.qml
    logs/LogFindBar.qml
    logs/LogGrepRow.qml
    logs/LogLevelChip.qml
    logs/LogLine.qml
    logs/LogSourceRow.qml
    logs/LogTimeline.qml
    logs/LogsCopiedLabel.qml
    logs/LogsHeader.qml
    logs/NewLinesChip.qml
    # pod usage
    metrics/PodSortControl.qml
    metrics/ContainerUsageCharts.qml
    metrics/usage_format.js
    logs/LogRangeButton.qml
    logs/LogStartTimeDialog.qml
    logs/LogFetchProgress.qml
    logs/LogOlderLinesChip.qml
    # the terminal
    manifest/ManifestView.qml
    # restarting and scaling a pod's workload
    workload_ops/WorkloadActionButtons.qml
    workload_ops/RolloutPanel.qml
    workload_ops/WorkloadConfirmDialog.qml
    workload_ops/ScaleWorkloadDialog.qml
    terminal/TerminalView.qml
    # port forwards
    portforward/PortForwardButton.qml
    portforward/PortForwardsButton.qml
    portforward/PortForwardsPopup.qml
    portforward/PortForwardRow.qml
    terminal/TerminalDock.qml
    terminal/TerminalTab.qml
    # shared controls
    widgets/AppTextField.qml
    widgets/AppLabel.qml
    widgets/AppToolTip.qml
    widgets/AppMenu.qml
    widgets/AppMenuItem.qml
    widgets/AppRadioMenuItem.qml
    widgets/AppComboBox.qml
    widgets/OutlinedButton.qml
    widgets/Card.qml
    # dialogs
    widgets/dialogs/DialogFrame.qml
    widgets/dialogs/DialogFooter.qml
    widgets/dialogs/DialogButton.qml
    widgets/dialogs/DialogIconButton.qml
    widgets/dialogs/DialogTextField.qml
    widgets/dialogs/CommandResultDialog.qml
    widgets/dialogs/CustomCommandDialog.qml
    widgets/dialogs/CreateNamespaceDialog.qml
    widgets/dialogs/CreateDockerRegistrySecretDialog.qml
    widgets/dialogs/ClusterConfigDialog.qml
    widgets/dialogs/AddClusterConfigDialog.qml
    widgets/dialogs/DeleteClusterConfigDialog.qml
    widgets/dialogs/ConfigConsentDialog.qml
    widgets/dialogs/DeletePodDialog.qml
    widgets/dialogs/DialogHost.qml
    widgets/dialogs/LogSaveDialog.qml
    widgets/dialogs/WorkloadPodPicker.qml
    widgets/dialogs/FilePickerDialog.qml
    widgets/dialogs/FileOpenDialog.qml
    widgets/dialogs/PortForwardDialog.qml
)

qt_add_qml_module(quillmar_qml
    URI Quillmar
    VERSION 1.0
    # Qt 6.4 has no default for the prefix: fix it so that qrc paths are stable.
    RESOURCE_PREFIX /
    # Tooling (qmllint) reads the colour and font types of the C++ types from QtQuick.
    DEPENDENCIES QtQuick
    QML_FILES ${QUILLMAR_QML_FILES}
    SOURCES ${QUILLMAR_QML_SOURCES}
)
target_include_directories(quillmar_qml PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The generated type registrations include registered headers by their file name.
target_include_directories(quillmar_qml PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/shell ${CMAKE_CURRENT_SOURCE_DIR}/platform
    ${CMAKE_CURRENT_SOURCE_DIR}/screens ${CMAKE_CURRENT_SOURCE_DIR}/logs
    ${CMAKE_CURRENT_SOURCE_DIR}/terminal ${CMAKE_CURRENT_SOURCE_DIR}/manifest
    ${CMAKE_CURRENT_SOURCE_DIR}/metrics
    ${CMAKE_CURRENT_SOURCE_DIR}/workload_ops
    ${CMAKE_CURRENT_SOURCE_DIR}/portforward
    ${CMAKE_CURRENT_SOURCE_DIR}/widgets/dialogs
    ${CMAKE_CURRENT_SOURCE_DIR}/providers ${CMAKE_CURRENT_SOURCE_DIR}/models)
target_link_libraries(quillmar_qml PUBLIC
    quillmar_core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 QCoro6::Qml
    PRIVATE Qt6::Concurrent)

# The logo: qrc:/Quillmar/images/logo.png
qt_add_resources(quillmar_qml quillmar_images
    PREFIX /Quillmar
    BASE ${PROJECT_SOURCE_DIR}/assets
    FILES ${PROJECT_SOURCE_DIR}/assets/images/logo.png)

# The font: embedded from the Debian package when it is there at configure time, else the
# system monospace family stands in (see AppTheme::fontFamily).
set(QUILLMAR_FONT_DIR /usr/share/fonts/truetype/jetbrains-mono)
if(EXISTS ${QUILLMAR_FONT_DIR}/JetBrainsMono-Regular.ttf)
    set(quillmar_fonts)
    foreach(weight Regular Medium SemiBold Bold)
        if(EXISTS ${QUILLMAR_FONT_DIR}/JetBrainsMono-${weight}.ttf)
            list(APPEND quillmar_fonts ${QUILLMAR_FONT_DIR}/JetBrainsMono-${weight}.ttf)
        endif()
    endforeach()
    qt_add_resources(quillmar_qml quillmar_fonts
        PREFIX /fonts
        BASE ${QUILLMAR_FONT_DIR}
        FILES ${quillmar_fonts})
    target_compile_definitions(quillmar_qml PUBLIC QUILLMAR_EMBEDDED_FONTS)
endif()

qt_add_executable(quillmar main.cpp)
target_link_libraries(quillmar PRIVATE quillmar_qml quillmar_qmlplugin quillmar_core)
