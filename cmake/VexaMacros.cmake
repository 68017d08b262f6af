# Helpers shared by every library of the tree.

# vexa_relative_rpath(<variable> <installed folder>)
# The RUNPATH for a binary installed in <installed folder> (relative to the
# prefix) that finds the libraries of the same installation, wherever the
# prefix is: "$ORIGIN" followed by the way from that folder to the library
# folder. Nothing of the configure-time prefix is baked in.
function(vexa_relative_rpath variable folder)
    file(RELATIVE_PATH _rel "/${folder}" "/${CMAKE_INSTALL_LIBDIR}")
    string(REGEX REPLACE "/$" "" _rel "${_rel}")
    if(_rel STREQUAL "")
        set(${variable} "$ORIGIN" PARENT_SCOPE)
    else()
        set(${variable} "$ORIGIN/${_rel}" PARENT_SCOPE)
    endif()
endfunction()

# vexa_add_library(<name>
#     SOURCES <file>...                 every source and private header (*_p.h), relative to the current folder
#     PUBLIC_HEADERS <file>...          the headers installed for applications
#     [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#     [TESTS_EXPORT])
#
# A shared library with a generated export header <lowername>_export.h that
# defines <UPPERNAME>_EXPORT (and, with TESTS_EXPORT, <UPPERNAME>_TESTS_EXPORT:
# exported only with VEXA_DEVELOPER_BUILD, for what only tests and benchmarks
# may call).
#
# Applications see the public headers only, laid out as they are installed:
# include/<name>/ is on their include path and so is include/, so both
# <listjob.h> and <VexaCore/listjob.h> work. In the build tree that folder
# holds forwarding headers. The library's own sources see every folder of
# their sources; tests and benchmarks reach the private headers through
# <name>Private, which is never installed.
function(vexa_add_library name)
    cmake_parse_arguments(ARG "TESTS_EXPORT" "" "SOURCES;PUBLIC_HEADERS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    string(TOLOWER ${name} _lower)
    string(TOUPPER ${name} _upper)
    set(_include_root ${CMAKE_BINARY_DIR}/include)
    set(_include_dir ${_include_root}/${name})

    set(_source_dirs)
    foreach(_source ${ARG_SOURCES})
        get_filename_component(_dir ${CMAKE_CURRENT_SOURCE_DIR}/${_source} DIRECTORY)
        list(APPEND _source_dirs ${_dir})
    endforeach()
    list(REMOVE_DUPLICATES _source_dirs)

    # A header is either installed or private by its name, so that no
    # internal header passes for public.
    set(_unmarked)
    foreach(_source ${ARG_SOURCES})
        if(_source MATCHES "\\.h$" AND NOT _source MATCHES "_p\\.h$" AND NOT _source IN_LIST ARG_PUBLIC_HEADERS)
            list(APPEND _unmarked ${_source})
        endif()
    endforeach()
    if(_unmarked)
        list(JOIN _unmarked " " _unmarked)
        message(FATAL_ERROR "${name}: headers neither public nor named *_p.h: ${_unmarked}")
    endif()

    set(_installed)
    foreach(_header ${ARG_PUBLIC_HEADERS})
        if(_header MATCHES "_p\\.h$")
            message(FATAL_ERROR "${name}: private header ${_header} listed as public")
        endif()
        set(_path ${CMAKE_CURRENT_SOURCE_DIR}/${_header})
        get_filename_component(_file ${_header} NAME)
        set(_forward ${_include_dir}/${_file})
        set(_content "#include \"${_path}\"\n")
        if(EXISTS ${_forward})
            file(READ ${_forward} _old)
        else()
            set(_old "")
        endif()
        if(NOT _old STREQUAL _content)
            file(WRITE ${_forward} "${_content}")
        endif()
        list(APPEND _installed ${_path})
    endforeach()

    add_library(${name} SHARED ${ARG_SOURCES})
    if(ARG_TESTS_EXPORT)
        if(VEXA_DEVELOPER_BUILD)
            set(_tests_export "#define ${_upper}_TESTS_EXPORT ${_upper}_EXPORT\n")
        else()
            set(_tests_export "#define ${_upper}_TESTS_EXPORT\n")
        endif()
        set(_custom CUSTOM_CONTENT_FROM_VARIABLE _tests_export)
    else()
        set(_custom)
    endif()
    generate_export_header(${name}
        BASE_NAME ${_upper}
        EXPORT_FILE_NAME ${_include_dir}/${_lower}_export.h
        ${_custom})
    target_include_directories(${name}
        PUBLIC
            $<BUILD_INTERFACE:${_include_dir}>
            $<BUILD_INTERFACE:${_include_root}>
            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${name}>
            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
        PRIVATE ${_source_dirs})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    vexa_relative_rpath(_rpath ${CMAKE_INSTALL_LIBDIR})
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        EXPORT_NAME ${name}
        INSTALL_RPATH "${_rpath}")
    add_library(Vexa::${name} ALIAS ${name})

    # The private headers again, as <name>/private/<file>: the spelling the
    # libraries above use for what they take from this one's insides, so
    # that a review sees where a private header crosses a library.
    set(_private_root ${CMAKE_BINARY_DIR}/include-private)
    foreach(_source ${ARG_SOURCES})
        if(_source MATCHES "_p\\.h$")
            get_filename_component(_file ${_source} NAME)
            set(_forward ${_private_root}/${name}/private/${_file})
            set(_content "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${_source}\"\n")
            if(EXISTS ${_forward})
                file(READ ${_forward} _old)
            else()
                set(_old "")
            endif()
            if(NOT _old STREQUAL _content)
                file(WRITE ${_forward} "${_content}")
            endif()
        endif()
    endforeach()

    add_library(${name}Private INTERFACE)
    target_include_directories(${name}Private INTERFACE ${_source_dirs} ${_private_root})
    target_link_libraries(${name}Private INTERFACE ${name})

    install(TARGETS ${name} EXPORT VexaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${_installed} ${_include_dir}/${_lower}_export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name})
endfunction()

# vexa_add_plugin(<target> NAMESPACE <namespace> SOURCES ... [LIBS ...]
#                 [OUTPUT_NAME <name>] [NO_INSTALL [PLUGIN_ROOT <folder>]])
# A Qt plug-in in <namespace> (such as "vx6/thumbcreator"), linked to LIBS.
# It is built into <namespace> below the build tree's plug-in folder and
# installed below the installed one. A NO_INSTALL plug-in serves tests only:
# it is built below the test plug-in folder, which only the test environment
# searches, or below PLUGIN_ROOT, a plug-in folder of its own; a plug-in that
# tests load by its file name may leave out the namespace there.
function(vexa_add_plugin name)
    cmake_parse_arguments(ARG "NO_INSTALL" "NAMESPACE;OUTPUT_NAME;PLUGIN_ROOT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_NAMESPACE AND NOT ARG_PLUGIN_ROOT)
        message(FATAL_ERROR "vexa_add_plugin(${name}): NAMESPACE is missing")
    endif()
    if(ARG_PLUGIN_ROOT AND NOT ARG_NO_INSTALL)
        message(FATAL_ERROR "vexa_add_plugin(${name}): PLUGIN_ROOT is for plug-ins that are not installed")
    endif()
    if(ARG_PLUGIN_ROOT)
        set(_root ${ARG_PLUGIN_ROOT})
    elseif(ARG_NO_INSTALL)
        set(_root ${VEXA_TEST_PLUGIN_OUTPUT_DIR})
    else()
        set(_root ${VEXA_PLUGIN_OUTPUT_DIR})
    endif()
    set(_output ${_root})
    if(ARG_NAMESPACE)
        string(APPEND _output /${ARG_NAMESPACE})
    endif()
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${_output})
    if(ARG_OUTPUT_NAME)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    if(NOT ARG_NO_INSTALL)
        vexa_relative_rpath(_rpath ${VEXA_PLUGIN_INSTALL_DIR}/${ARG_NAMESPACE})
        set_target_properties(${name} PROPERTIES INSTALL_RPATH "${_rpath}")
        install(TARGETS ${name} LIBRARY DESTINATION ${VEXA_PLUGIN_INSTALL_DIR}/${ARG_NAMESPACE})
    endif()
endfunction()

# vexa_add_worker_plugin(<target> SOURCES ... [LIBS ...] [OUTPUT_NAME <name>] [NO_INSTALL])
# A worker plug-in: a plug-in in the namespace "vx6/vexa" that links VexaCore.
function(vexa_add_worker_plugin name)
    cmake_parse_arguments(ARG "NO_INSTALL" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    set(_options)
    if(ARG_NO_INSTALL)
        list(APPEND _options NO_INSTALL)
    endif()
    if(ARG_OUTPUT_NAME)
        list(APPEND _options OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    vexa_add_plugin(${name} NAMESPACE vx6/vexa SOURCES ${ARG_SOURCES} LIBS VexaCore ${ARG_LIBS} ${_options})
endfunction()

# vexa_add_test(<name> SOURCES <file>... [LIBS <lib>...] [DEPENDS <target>...]
#               [DEFINITIONS <def>...] [ALSO_AS_PROCESS])
# One Qt Test executable registered with CTest, run headless in the test
# environment of tests/lib/testenvironment.cpp (its own HOME and XDG folders).
# DEPENDS names what the test starts at run time (plug-ins, the launcher).
# ALSO_AS_PROCESS registers it a second time, as <name>_process, with the
# "file" worker run as a process of the launcher instead of a thread.
# Every test gets the same limit, VEXA_TEST_TIMEOUT seconds, three times that
# in a sanitizer build, where everything runs several times slower; the test
# sees it as VEXA_TEST_TIMEOUT_SECONDS, for waits that need a share of it.
function(vexa_add_test name)
    cmake_parse_arguments(ARG "ALSO_AS_PROCESS" "" "SOURCES;LIBS;DEPENDS;DEFINITIONS" ${ARGN})
    if(VEXA_SANITIZE)
        math(EXPR _vexa_test_timeout "${VEXA_TEST_TIMEOUT} * 3")
    else()
        set(_vexa_test_timeout ${VEXA_TEST_TIMEOUT})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE VexaTestEnvironment Qt6::Test Qt6::Core ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        VEXA_BUILD_DIR="${CMAKE_BINARY_DIR}"
        VEXA_PLUGIN_OUTPUT_DIR="${VEXA_PLUGIN_OUTPUT_DIR}"
        VEXA_TEST_PLUGIN_OUTPUT_DIR="${VEXA_TEST_PLUGIN_OUTPUT_DIR}"
        VEXA_LIBEXEC_OUTPUT_DIR="${VEXA_LIBEXEC_OUTPUT_DIR}"
        VEXA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
        VEXA_TEST_TIMEOUT_SECONDS=${_vexa_test_timeout}
        ${ARG_DEFINITIONS})
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${VEXA_TEST_ENVIRONMENT}" TIMEOUT ${_vexa_test_timeout})
    if(ARG_ALSO_AS_PROCESS)
        add_test(NAME ${name}_process COMMAND ${name})
        set_tests_properties(${name}_process PROPERTIES
            ENVIRONMENT "${VEXA_TEST_ENVIRONMENT};VEXA_ENABLE_WORKER_THREADS=0" TIMEOUT ${_vexa_test_timeout})
    endif()
endfunction()
