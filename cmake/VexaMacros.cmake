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
# defines <UPPERNAME>_EXPORT (and, with TESTS_EXPORT, <UPPERNAME>_TESTS_EXPORT
# for what only tests and benchmarks may call: exported only with
# VEXA_EXPORT_TEST_HOOKS, and then with the ABI tag "vexa_test_hook", so that
# the dynamic symbols of such a build tell which of them a build without the
# hooks leaves out; tests/symbols checks the rest against a list. The tag is
# part of the names, so a class carries the mark on every declaration, its
# forward declarations too: the compiler refuses a tag added later).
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
        # Written only when it changes, so that nothing including it is rebuilt.
        file(CONFIGURE OUTPUT ${_forward} CONTENT "#include \"${_path}\"\n" @ONLY)
        list(APPEND _installed ${_path})
    endforeach()

    add_library(${name} SHARED ${ARG_SOURCES})
    if(ARG_TESTS_EXPORT)
        if(VEXA_EXPORT_TEST_HOOKS)
            set(_tests_export "#define ${_upper}_TESTS_EXPORT ${_upper}_EXPORT __attribute__((abi_tag(\"vexa_test_hook\")))\n")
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
            file(CONFIGURE OUTPUT ${_forward} CONTENT "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${_source}\"\n" @ONLY)
        endif()
    endforeach()

    add_library(${name}Private INTERFACE)
    target_include_directories(${name}Private INTERFACE ${_source_dirs} ${_private_root})
    target_link_libraries(${name}Private INTERFACE ${name})

    install(TARGETS ${name} EXPORT ${name}Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Devel
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Devel)
    install(FILES ${_installed} ${_include_dir}/${_lower}_export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name} COMPONENT Devel)
    _vexa_install_package(${name} ${ARG_PUBLIC_LIBS})
endfunction()

# _vexa_install_package(<library> <public library>...)
# The package of one library: its own export set, and a <library>Config.cmake
# that finds what its public interface names, nothing more. Qt modules and
# libraries of the tree it links privately stay out, so that an application
# finding VexaCore meets neither VexaGui nor Qt Concurrent.
function(_vexa_install_package name)
    set(_qt)
    set(_tree)
    foreach(_lib ${ARGN})
        if(_lib MATCHES "^Qt6::([A-Za-z]+)$")
            list(APPEND _qt ${CMAKE_MATCH_1})
        elseif(_lib MATCHES "^\\$<")
            continue()
        elseif(TARGET ${_lib})
            list(APPEND _tree ${_lib})
        else()
            message(FATAL_ERROR "${name}: public library ${_lib} cannot be found by an installed package")
        endif()
    endforeach()
    set(VEXA_PACKAGE_NAME ${name})
    set(VEXA_PACKAGE_DEPENDENCIES "")
    if(_qt)
        list(JOIN _qt " " _qt)
        string(APPEND VEXA_PACKAGE_DEPENDENCIES "find_dependency(Qt6 6.4 COMPONENTS ${_qt})\n")
    endif()
    foreach(_lib ${_tree})
        string(APPEND VEXA_PACKAGE_DEPENDENCIES "find_dependency(${_lib} ${PROJECT_VERSION})\n")
    endforeach()
    set(_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
    install(EXPORT ${name}Targets NAMESPACE Vexa:: DESTINATION ${_dir} FILE ${name}Targets.cmake COMPONENT Devel)
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VexaPackageConfig.cmake.in
        ${CMAKE_BINARY_DIR}/packages/${name}Config.cmake
        INSTALL_DESTINATION ${_dir})
    write_basic_package_version_file(${CMAKE_BINARY_DIR}/packages/${name}ConfigVersion.cmake
        VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
    install(FILES ${CMAKE_BINARY_DIR}/packages/${name}Config.cmake ${CMAKE_BINARY_DIR}/packages/${name}ConfigVersion.cmake
        DESTINATION ${_dir} COMPONENT Devel)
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
        install(TARGETS ${name} LIBRARY DESTINATION ${VEXA_PLUGIN_INSTALL_DIR}/${ARG_NAMESPACE} COMPONENT Runtime)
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

# Precompiled Qt headers for every C++ target of the tree.
#
# Most of a build's time went into reading the same Qt headers again for each
# of several hundred small files. Once the whole tree is configured, every
# target that compiles C++ gets the Qt headers of the modules it sees (through
# everything it links) precompiled, from a small host target of its own group
# (PRECOMPILE_HEADERS_REUSE_FROM), which compiles nothing else.
#
# The compiler takes a precompiled header only where every macro defined when
# it was made is defined alike, where the code model and the sanitizers
# match, and where no macro defined since is one the headers read; otherwise
# it warns (-Winvalid-pch) and reads the headers instead, so a wrong match
# costs time, never correctness. A host therefore defines no more than every
# member does: the definitions of the top folder and those of the Qt modules
# it reads. Its members may define anything else, since no Qt header reads
# our own names (export symbols, test paths), nor the module macros of
# modules whose headers it leaves out, except Qt Test's, which include the
# Network, Gui and Widgets parts by them. Executables take the header made
# for position-independent code, as Qt asks -fPIC of them too. So a group is
# the standard, the compile options, and the modules whose headers or
# macros the header reads; a build has a handful of them, each a few hundred
# megabytes on disk. New targets need nothing: the folders are walked.
#
# A target sets VEXA_NO_PRECOMPILED_HEADERS to keep its own includes honest
# (a check that headers compile alone, say); -DVEXA_PRECOMPILE_HEADERS=OFF
# turns it off for the whole tree.

# The Qt headers of each module that go into a precompiled header: those most
# of the tree includes. Whole modules would make each precompiled header
# several hundred megabytes, which every compiler run then has to load.
set(_vexa_pch_headers_Core
    <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QSet>
    <QVariant> <QUrl> <QDir> <QFile> <QFileInfo> <QDateTime> <QTimer> <QPointer>
    <QCoreApplication> <QDebug> <QLoggingCategory> <QRegularExpression>
    <QMimeDatabase> <QStandardPaths> <QTemporaryDir> <QElapsedTimer> <QThread>
    <QMutex> <QDataStream> <QProcess> <QMetaType> <QLocale> <QSharedData>)
set(_vexa_pch_headers_Gui <QIcon> <QImage> <QPixmap> <QPainter> <QAction>)
set(_vexa_pch_headers_Widgets
    <QWidget> <QApplication> <QDialog> <QDialogButtonBox> <QLabel> <QPushButton>
    <QLineEdit> <QCheckBox> <QComboBox> <QBoxLayout> <QMenu> <QStyle>)
set(_vexa_pch_headers_Test <QTest> <QSignalSpy>)

# _vexa_pch_usage(<target> <modules variable> <options variable>)
# The Qt modules a target compiles against and the compile options that reach
# it through what it links (not through $<LINK_ONLY:>, which carries no usage
# requirements).
function(_vexa_pch_usage target modules_var options_var)
    set(_modules)
    set(_options)
    set(_seen)
    get_target_property(_queue ${target} LINK_LIBRARIES)
    if(NOT _queue)
        set(_queue)
    endif()
    while(_queue)
        list(POP_FRONT _queue _item)
        if(_item MATCHES "^::@" OR _item MATCHES "^\\$<")
            continue()
        endif()
        # A Qt module found only in a sub-folder (Qt Test) is not visible
        # here; its name is enough, its requirements are the same everywhere.
        if(_item MATCHES "^Qt6::([A-Za-z]+)$")
            list(APPEND _modules ${CMAKE_MATCH_1})
        endif()
        if(NOT TARGET ${_item})
            continue()
        endif()
        get_target_property(_aliased ${_item} ALIASED_TARGET)
        if(_aliased)
            set(_item ${_aliased})
        endif()
        if(_item IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen ${_item})
        get_target_property(_interface_options ${_item} INTERFACE_COMPILE_OPTIONS)
        if(_interface_options)
            list(APPEND _options ${_interface_options})
        endif()
        get_target_property(_next ${_item} INTERFACE_LINK_LIBRARIES)
        if(_next)
            list(APPEND _queue ${_next})
        endif()
    endwhile()
    list(REMOVE_DUPLICATES _modules)
    list(SORT _modules)
    list(REMOVE_DUPLICATES _options)
    list(SORT _options)
    set(${modules_var} ${_modules} PARENT_SCOPE)
    set(${options_var} ${_options} PARENT_SCOPE)
endfunction()

# _vexa_pch_skip_empty_moc(<target>)
# The file that gathers the moc output of a target's headers is empty when no
# header of the target declares a QObject (tests keep theirs in the source);
# loading a precompiled header for it would cost more than compiling it.
function(_vexa_pch_skip_empty_moc target)
    get_target_property(_auto ${target} AUTOMOC)
    if(NOT _auto)
        return()
    endif()
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_dir ${target} SOURCE_DIR)
    get_target_property(_bin ${target} BINARY_DIR)
    foreach(_source IN LISTS _sources)
        if(_source MATCHES "\\.h$")
            if(NOT IS_ABSOLUTE ${_source})
                set(_source ${_dir}/${_source})
            endif()
            if(EXISTS ${_source})
                file(STRINGS ${_source} _found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
                if(_found)
                    return()
                endif()
            endif()
        endif()
    endforeach()
    set_source_files_properties(${_bin}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(_vexa_pch_collect_targets dir out_var)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_sub IN LISTS _subdirs)
        _vexa_pch_collect_targets(${_sub} _more)
        list(APPEND _targets ${_more})
    endforeach()
    set(${out_var} ${_targets} PARENT_SCOPE)
endfunction()

function(_vexa_precompile_qt_headers)
    _vexa_pch_collect_targets(${CMAKE_SOURCE_DIR} _targets)
    # What every host defines, so what every member must define too.
    get_directory_property(_common_definitions DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_DEFINITIONS)
    set(_keys)
    foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(_imported ${_target} IMPORTED)
        get_target_property(_opt_out ${_target} VEXA_NO_PRECOMPILED_HEADERS)
        get_target_property(_own ${_target} PRECOMPILE_HEADERS)
        get_target_property(_reuse ${_target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(_imported OR _opt_out OR _own OR _reuse)
            continue()
        endif()
        get_target_property(_sources ${_target} SOURCES)
        if(NOT _sources MATCHES "\\.(cpp|cc|cxx)(;|$)")
            continue()
        endif()
        _vexa_pch_usage(${_target} _modules _interface_options)
        if(NOT "Core" IN_LIST _modules)
            continue()
        endif()
        get_target_property(_definitions ${_target} COMPILE_DEFINITIONS)
        get_target_property(_folder ${_target} SOURCE_DIR)
        get_directory_property(_folder_definitions DIRECTORY ${_folder} COMPILE_DEFINITIONS)
        list(APPEND _definitions ${_folder_definitions})
        set(_defines_all TRUE)
        foreach(_definition IN LISTS _common_definitions)
            if(NOT _definition IN_LIST _definitions)
                set(_defines_all FALSE)
            endif()
        endforeach()
        if(NOT _defines_all)
            continue()
        endif()
        set(_read Core)
        foreach(_module Gui Widgets)
            if(_module IN_LIST _modules)
                list(APPEND _read ${_module})
            endif()
        endforeach()
        if("Test" IN_LIST _modules)
            # Qt Test defines each target's own folders. Ours compile with
            # absolute paths, for which the build folder does not matter, and
            # Qt 6.4's headers never read the source folder: one value each
            # lets the tests of all folders share.
            set_target_properties(${_target} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR})
            target_compile_options(${_target} PRIVATE -UQT_TESTCASE_SOURCEDIR)
            list(APPEND _read Test)
            if("Network" IN_LIST _modules)
                list(APPEND _read Network)
            endif()
        endif()
        get_target_property(_options ${_target} COMPILE_OPTIONS)
        get_target_property(_standard ${_target} CXX_STANDARD)
        set(_key "${_standard}|${_read}|${_options}|${_interface_options}")
        string(MD5 _key "${_key}")
        if(NOT _key IN_LIST _keys)
            list(APPEND _keys ${_key})
            set(_read_${_key} ${_read})
            set(_options_${_key} ${_options})
            set(_standard_${_key} ${_standard})
            set(_files_${_key} 0)
        endif()
        list(APPEND _members_${_key} ${_target})
        string(REGEX MATCHALL "\\.(cpp|cc|cxx)(;|$)" _files "${_sources}")
        list(LENGTH _files _files)
        math(EXPR _files_${_key} "${_files_${_key}} + ${_files}")
    endforeach()

    set(_count 0)
    set(_shared 0)
    foreach(_key IN LISTS _keys)
        # A precompiled header costs about three compilations of a file.
        if(_files_${_key} LESS 4)
            continue()
        endif()
        set(_headers)
        set(_libraries)
        foreach(_module IN LISTS _read_${_key})
            list(APPEND _headers ${_vexa_pch_headers_${_module}})
            list(APPEND _libraries Qt6::${_module})
        endforeach()
        if("Test" IN_LIST _read_${_key} AND NOT TARGET Qt6::Test)
            find_package(Qt6 REQUIRED COMPONENTS Test)
        endif()
        list(JOIN _read_${_key} "" _name)
        set(_host vexa_pch_${_name})
        if(TARGET ${_host})
            set(_host ${_host}_${_count})
        endif()
        set(_source ${CMAKE_BINARY_DIR}/vexa_pch/${_host}.cpp)
        if(NOT EXISTS ${_source})
            file(WRITE ${_source} "// Only builds the precompiled Qt headers of its group.\n")
        endif()
        add_library(${_host} OBJECT ${_source})
        target_link_libraries(${_host} PRIVATE ${_libraries})
        set_target_properties(${_host} PROPERTIES
            COMPILE_OPTIONS "${_options_${_key}}"
            CXX_STANDARD ${_standard_${_key}}
            QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR}
            AUTOMOC OFF)
        target_precompile_headers(${_host} PRIVATE ${_headers})
        math(EXPR _count "${_count} + 1")
        foreach(_target IN LISTS _members_${_key})
            set_target_properties(${_target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${_host})
            _vexa_pch_skip_empty_moc(${_target})
            math(EXPR _shared "${_shared} + 1")
        endforeach()
    endforeach()
    message(STATUS "Precompiled Qt headers: ${_count} built, used by ${_shared} targets")
endfunction()

# vexa_precompile_qt_headers()
# Called once, at the top of the tree: precompiles the Qt headers for every
# target once the whole tree is configured.
function(vexa_precompile_qt_headers)
    if(VEXA_PRECOMPILE_HEADERS)
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vexa_precompile_qt_headers)
    endif()
endfunction()
