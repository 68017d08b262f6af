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

# Adds every sub-folder of the current source folder that has a CMakeLists.txt.
function(vexa_add_subdirectories)
    file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_child ${_children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endfunction()

# vexa_add_library(<name> DIRS <folder>... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [HEADER_DIR <name>])
# A shared library made of every source in the given folders (relative to the
# current source folder), with a generated export header <lowername>_export.h
# defining <UPPERNAME>_EXPORT. Public headers (all but *_p.h) are installed
# into include/<HEADER_DIR>.
function(vexa_add_library name)
    cmake_parse_arguments(ARG "" "HEADER_DIR" "DIRS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_HEADER_DIR)
        set(ARG_HEADER_DIR ${name})
    endif()
    set(_sources)
    set(_public_headers)
    set(_include_dirs)
    foreach(_dir ${ARG_DIRS})
        file(GLOB _cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.cpp)
        file(GLOB _h CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.h)
        list(APPEND _sources ${_cpp} ${_h})
        foreach(_header ${_h})
            if(NOT _header MATCHES "_p\\.h$")
                list(APPEND _public_headers ${_header})
            endif()
        endforeach()
        list(APPEND _include_dirs $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/${_dir}>)
    endforeach()
    add_library(${name} SHARED ${_sources})
    string(TOLOWER ${name} _lower)
    string(TOUPPER ${name} _upper)
    generate_export_header(${name}
        BASE_NAME ${_upper}
        EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${_lower}_export.h)
    target_include_directories(${name} PUBLIC
        ${_include_dirs}
        $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${ARG_HEADER_DIR}>)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    vexa_relative_rpath(_rpath ${CMAKE_INSTALL_LIBDIR})
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        EXPORT_NAME ${name}
        INSTALL_RPATH "${_rpath}")
    add_library(Vexa::${name} ALIAS ${name})
    install(TARGETS ${name} EXPORT VexaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${_public_headers} ${CMAKE_CURRENT_BINARY_DIR}/${_lower}_export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${ARG_HEADER_DIR})
endfunction()

# vexa_add_worker_plugin(<target> SOURCES ... [LIBS ...])
# A worker plug-in in the namespace "vx6/vexa", built into lib/plugins/vx6/vexa
# of the build tree and installed below the plug-in folder.
function(vexa_add_worker_plugin name)
    cmake_parse_arguments(ARG "NO_INSTALL" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE VexaCore ${ARG_LIBS})
    vexa_relative_rpath(_rpath ${VEXA_PLUGIN_INSTALL_DIR}/vx6/vexa)
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${VEXA_PLUGIN_OUTPUT_DIR}/vx6/vexa
        INSTALL_RPATH "${_rpath}")
    if(ARG_OUTPUT_NAME)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${name} LIBRARY DESTINATION ${VEXA_PLUGIN_INSTALL_DIR}/vx6/vexa)
    endif()
endfunction()
