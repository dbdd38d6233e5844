add_library(quillmar_core STATIC
    models/command_result.h models/command_result.cpp
    models/kubernetes_resource.h
    models/pod_event.h
    models/pod_metrics.h
    models/pod_usage_table.h models/pod_usage_table.cpp
    models/quantity.h models/quantity.cpp
    models/kube_config.h models/kube_config.cpp
    models/resource_names.h models/resource_names.cpp
    services/kubectl_service.h services/kubectl_service.cpp services/kubectl_listing.h services/kubectl_listing.cpp
    services/json_scan.h services/json_scan.cpp
    services/kubectl_events.cpp
    services/kubectl_metrics.cpp
    services/kubectl_watch.h services/kubectl_watch.cpp
    services/workload.h services/workload.cpp
    services/workload_logs.h services/workload_logs.cpp
    services/log_range.h services/log_range.cpp
    services/config_service.h services/config_service.cpp
    services/config_consent.h services/config_consent.cpp
    providers/list_models.h providers/list_models.cpp
    providers/list_filter_model.h providers/list_filter_model.cpp
    providers/app_provider.h providers/app_provider.cpp providers/app_provider_live.cpp
    providers/list_watch.h providers/list_watch.cpp
    # the log viewer's engine: what the lines are, how they are read, filtered, found and merged
    logs/log_ansi.h logs/log_ansi.cpp
    logs/log_controls.h logs/log_controls.cpp
    logs/log_filter.h logs/log_filter.cpp
    logs/log_find.h logs/log_find.cpp
    logs/log_grep.h logs/log_grep.cpp
    logs/log_follow.h logs/log_follow.cpp
    logs/log_merge.h logs/log_merge.cpp
    logs/log_rows.h logs/log_rows.cpp
    logs/log_store.h logs/log_store.cpp
    logs/log_structured.h logs/log_structured.cpp
    logs/log_timeline.h logs/log_timeline.cpp
    # the terminal's engine: a program under a PTY and its libvterm screen
    terminal/pty_process.h terminal/pty_process.cpp
    terminal/terminal_screen.h terminal/terminal_screen.cpp
    terminal/terminal_session.h terminal/terminal_session.cpp
    terminal/pod_shell.h terminal/pod_shell.cpp
    # port forwards: a kubectl port-forward run and the list of those the user started
    portforward/port_forward.h portforward/port_forward.cpp
    portforward/port_forward_list.h portforward/port_forward_list.cpp
    terminal/shell_tabs.h terminal/shell_tabs.cpp
    # pod usage from the metrics API: the poller and each container's history
    metrics/usage_history.h metrics/usage_history.cpp
    metrics/metrics_poller.h metrics/metrics_poller.cpp
    # a pod's manifest and description as read for display
    manifest/manifest_text.h manifest/manifest_text.cpp
    # restarting and scaling a pod's workload (its screen part is in app.cmake)
    workload_ops/kubectl_workload_ops.cpp
    utils/exception.h utils/exception.cpp
    utils/theme.h utils/theme.cpp
    utils/rfc3339.h utils/rfc3339.cpp
)
target_include_directories(quillmar_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
find_package(PkgConfig REQUIRED)
pkg_check_modules(vterm REQUIRED IMPORTED_TARGET vterm)
target_link_libraries(quillmar_core PUBLIC Qt6::Core QCoro6::Core
    PRIVATE Qt6::Concurrent yaml-cpp simdjson::simdjson PkgConfig::vterm)
set_target_properties(quillmar_core PROPERTIES AUTOMOC ON)
# The QML module registers some core classes as foreign types; their metatypes let the type
# registrar and qmllint see those classes' properties and methods.
qt_extract_metatypes(quillmar_core)
