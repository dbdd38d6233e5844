# The kubectl versions the end-to-end tests run against, one ctest test per version.
#
# Sources, deduplicated by minor version (the first one found wins):
#   - the versioned binaries beside the kubectl on PATH (kubectl.1.27, kubectl.1.28, ...),
#     looked up both next to the PATH entry and next to the file it resolves to;
#   - the kubectl on PATH itself;
#   - Debian's kubernetes-client (1.20), when none of the above is 1.20: fetched with
#     `apt-get download` and unpacked with `dpkg -x` into the build tree, never installed.
# Each version gets ${CMAKE_BINARY_DIR}/kubectl-matrix/<version>/kubectl, a symlink that the
# version's tests put first on PATH.
#
# quillmar_kubectl_matrix_test(<test name> <command> [PROPERTIES <ctest properties>...])
# adds <test name>_<version> for every version found.

include_guard(GLOBAL)

set(QUILLMAR_KUBECTL_MATRIX_DIR "${CMAKE_BINARY_DIR}/kubectl-matrix")

# Sets <out> to "1.NN" for the kubectl at <path>, or to "" when it does not answer.
function(_quillmar_kubectl_version path out)
    execute_process(COMMAND "${path}" version --client -o json
        OUTPUT_VARIABLE json ERROR_QUIET RESULT_VARIABLE rc TIMEOUT 30)
    set(version "")
    if(rc EQUAL 0)
        string(JSON major ERROR_VARIABLE major_error GET "${json}" clientVersion major)
        string(JSON minor ERROR_VARIABLE minor_error GET "${json}" clientVersion minor)
        if(NOT major_error AND NOT minor_error)
            # Some builds say "32+".
            string(REGEX REPLACE "[^0-9]" "" major "${major}")
            string(REGEX REPLACE "[^0-9]" "" minor "${minor}")
            if(major AND minor)
                set(version "${major}.${minor}")
            endif()
        endif()
    endif()
    set(${out} "${version}" PARENT_SCOPE)
endfunction()

# Debian's package, unpacked into the build tree; sets <out> to its kubectl or "".
function(_quillmar_fetch_debian_kubectl out)
    set(root "${QUILLMAR_KUBECTL_MATRIX_DIR}/debian")
    set(binary "${root}/root/usr/bin/kubectl")
    if(NOT EXISTS "${binary}")
        find_program(QUILLMAR_APT_GET apt-get)
        find_program(QUILLMAR_DPKG dpkg)
        if(NOT QUILLMAR_APT_GET OR NOT QUILLMAR_DPKG)
            message(STATUS "kubectl matrix: no apt-get/dpkg, Debian's kubectl 1.20 is left out")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        file(REMOVE_RECURSE "${root}")
        file(MAKE_DIRECTORY "${root}/download")
        message(STATUS "kubectl matrix: fetching Debian's kubernetes-client")
        execute_process(COMMAND "${QUILLMAR_APT_GET}" download kubernetes-client
            WORKING_DIRECTORY "${root}/download"
            RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE error TIMEOUT 300)
        file(GLOB debs "${root}/download/kubernetes-client_*.deb")
        if(NOT rc EQUAL 0 OR NOT debs)
            string(STRIP "${error}" error)
            message(STATUS "kubectl matrix: Debian's kubernetes-client could not be fetched "
                           "(${error}); the kubectl 1.20 tests are not registered")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        list(GET debs 0 deb)
        execute_process(COMMAND "${QUILLMAR_DPKG}" -x "${deb}" "${root}/root"
            RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        if(NOT rc EQUAL 0 OR NOT EXISTS "${binary}")
            message(STATUS "kubectl matrix: ${deb} could not be unpacked; "
                           "the kubectl 1.20 tests are not registered")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
    endif()
    set(${out} "${binary}" PARENT_SCOPE)
endfunction()

function(_quillmar_kubectl_matrix_discover)
    get_property(done GLOBAL PROPERTY QUILLMAR_KUBECTL_MATRIX_DONE)
    if(done)
        return()
    endif()
    set_property(GLOBAL PROPERTY QUILLMAR_KUBECTL_MATRIX_DONE TRUE)

    set(candidates "")
    find_program(QUILLMAR_PATH_KUBECTL kubectl NO_CACHE)
    if(QUILLMAR_PATH_KUBECTL)
        get_filename_component(path_dir "${QUILLMAR_PATH_KUBECTL}" DIRECTORY)
        get_filename_component(real "${QUILLMAR_PATH_KUBECTL}" REALPATH)
        get_filename_component(real_dir "${real}" DIRECTORY)
        file(GLOB versioned "${path_dir}/kubectl.1.*" "${real_dir}/kubectl.1.*")
        list(SORT versioned COMPARE NATURAL)
        list(APPEND candidates ${versioned} "${QUILLMAR_PATH_KUBECTL}")
    endif()

    set(versions "")
    foreach(candidate IN LISTS candidates)
        if(IS_DIRECTORY "${candidate}" OR NOT EXISTS "${candidate}")
            continue()
        endif()
        _quillmar_kubectl_version("${candidate}" version)
        if(version AND NOT version IN_LIST versions)
            list(APPEND versions "${version}")
            set(binary_${version} "${candidate}")
        endif()
    endforeach()

    if(NOT "1.20" IN_LIST versions)
        _quillmar_fetch_debian_kubectl(debian)
        if(debian)
            _quillmar_kubectl_version("${debian}" version)
            if(version AND NOT version IN_LIST versions)
                list(APPEND versions "${version}")
                set(binary_${version} "${debian}")
            endif()
        endif()
    endif()

    list(SORT versions COMPARE NATURAL)
    foreach(version IN LISTS versions)
        set(dir "${QUILLMAR_KUBECTL_MATRIX_DIR}/${version}")
        file(MAKE_DIRECTORY "${dir}")
        file(REMOVE "${dir}/kubectl")
        file(CREATE_LINK "${binary_${version}}" "${dir}/kubectl" SYMBOLIC)
        set_property(GLOBAL PROPERTY QUILLMAR_KUBECTL_DIR_${version} "${dir}")
        message(STATUS "kubectl matrix: ${version} from ${binary_${version}}")
    endforeach()
    if(NOT versions)
        message(STATUS "kubectl matrix: no kubectl found; the end-to-end tests run once and "
                       "report that kubectl is missing")
    endif()
    set_property(GLOBAL PROPERTY QUILLMAR_KUBECTL_VERSIONS "${versions}")
endfunction()

function(quillmar_kubectl_matrix_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND;PROPERTIES")
    _quillmar_kubectl_matrix_discover()
    get_property(versions GLOBAL PROPERTY QUILLMAR_KUBECTL_VERSIONS)
    if(NOT versions)
        add_test(NAME ${name} COMMAND ${arg_COMMAND})
        if(arg_PROPERTIES)
            set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
        endif()
        return()
    endif()
    foreach(version IN LISTS versions)
        get_property(dir GLOBAL PROPERTY QUILLMAR_KUBECTL_DIR_${version})
        set(test ${name}_${version})
        add_test(NAME ${test} COMMAND ${arg_COMMAND})
        if(arg_PROPERTIES)
            set_tests_properties(${test} PROPERTIES ${arg_PROPERTIES})
        endif()
        # The tests check the version they were given against what `kubectl` answers.
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QUILLMAR_KUBECTL_VERSION=${version}")
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
            "PATH=path_list_prepend:${dir}")
        set_property(TEST ${test} APPEND PROPERTY LABELS "kubectl-${version}")
    endforeach()
endfunction()
