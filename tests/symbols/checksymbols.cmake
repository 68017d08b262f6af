# What a library built for installation exports: the classes and functions
# its public headers declare, and the few private ones the libraries of the
# tree share with each other. allowlist.txt names them; this script compares
# the dynamic symbols of the built libraries with it, both ways, so that
# neither a leaked internal nor a stale entry goes unnoticed.
#
# It needs no build of its own. The hooks only tests call are exported only
# with VEXA_EXPORT_TEST_HOOKS, and then under the ABI tag "vexa_test_hook"
# (see vexa_add_library), so in a build with tests they are told apart by
# their names: what remains once they are left out is what a build without
# the hooks exports, whose test-only macro expands to nothing.
#
# Every symbol counts for the class or function it belongs to: its name up to
# the first part that is not a namespace of the tree. Copies of templates of
# Qt and the standard library that the compiler leaves in a library (weak
# symbols every user makes for itself) are passed over.
#
#   cmake -DROOT=<source> -DLIBDIR=<build>/lib [-DNM=nm] [-DWRITE=ON] -P checksymbols.cmake
# WRITE=ON rewrites the list from the build instead of checking it.
cmake_minimum_required(VERSION 3.25)

if(NOT NM)
    set(NM nm)
endif()
set(_libraries VexaCore VexaGui VexaWidgets)
set(_list ${CMAKE_CURRENT_LIST_DIR}/allowlist.txt)

# The namespaces of the tree, so that a free function counts by its own name.
file(GLOB_RECURSE _sources ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/core/*.h ${ROOT}/core/*.cpp
    ${ROOT}/gui/*.h ${ROOT}/gui/*.cpp ${ROOT}/widgets/*.h ${ROOT}/widgets/*.cpp)
set(_namespaces)
foreach(_source IN LISTS _sources)
    file(STRINGS ${_source} _lines REGEX "^[ \t]*namespace [A-Za-z_][A-Za-z_0-9:]*")
    foreach(_line IN LISTS _lines)
        string(REGEX MATCH "namespace ([A-Za-z_][A-Za-z_0-9:]*)" _ "${_line}")
        string(REPLACE "::" ";" _parts "${CMAKE_MATCH_1}")
        list(APPEND _namespaces ${_parts})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES _namespaces)

set(_found)
set(_hooks 0)
foreach(_library IN LISTS _libraries)
    set(_file ${LIBDIR}/lib${_library}.so)
    if(NOT EXISTS ${_file})
        message(FATAL_ERROR "${_file} is missing: build the libraries first")
    endif()
    execute_process(COMMAND ${NM} -D --defined-only -C ${_file}
        OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${_file}: ${_err}")
    endif()
    # No brackets or semicolons may reach a CMake list.
    string(REPLACE ";" "," _out "${_out}")
    string(REPLACE "[abi:vexa_test_hook]" "@hook@" _out "${_out}")
    string(REGEX REPLACE "\\[abi:[A-Za-z0-9_]+\\]" "" _out "${_out}")
    string(REPLACE "operator[]" "operator_index" _out "${_out}")
    string(REPLACE "[" "(" _out "${_out}")
    string(REPLACE "]" ")" _out "${_out}")
    string(REPLACE "\n" ";" _symbols "${_out}")
    foreach(_symbol IN LISTS _symbols)
        # "<address> <type> <name>"
        if(NOT _symbol MATCHES "^[0-9a-f]+ [A-Za-z] (.*)$")
            continue()
        endif()
        set(_name "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^((typeinfo name|typeinfo|vtable|VTT|construction vtable|guard variable|TLS init function|TLS wrapper function) for|(non-virtual|virtual|covariant return) thunk to) " "" _name "${_name}")
        if(_name MATCHES "^(std::|__|_|Q[A-Z])" OR _name MATCHES "^operator (new|delete)")
            continue()
        endif()
        if(_name MATCHES "@hook@")
            math(EXPR _hooks "${_hooks} + 1")
            # A hook's tag stands on its own name or on its class, never
            # only in its parameters.
            string(FIND "${_name}" "(" _paren)
            string(FIND "${_name}" "@hook@" _tag)
            if(_paren EQUAL -1 OR _tag LESS _paren)
                continue()
            endif()
        endif()
        # Template arguments, innermost first.
        set(_previous "")
        while(NOT _previous STREQUAL _name)
            set(_previous "${_name}")
            string(REGEX REPLACE "<[^<>]*>" "" _name "${_name}")
        endwhile()
        string(REPLACE "@hook@" "" _name "${_name}")
        string(REPLACE "operator()" "operator_call" _name "${_name}")
        string(FIND "${_name}" "(" _paren)
        set(_params "")
        if(NOT _paren EQUAL -1)
            string(SUBSTRING "${_name}" ${_paren} -1 _params)
            string(SUBSTRING "${_name}" 0 ${_paren} _name)
        endif()
        # A return type before a template function's name.
        if(NOT _name MATCHES "operator" AND _name MATCHES " ([^ ]+)$")
            set(_name "${CMAKE_MATCH_1}")
        endif()
        string(REPLACE "::" ";" _parts "${_name}")
        set(_entity "")
        foreach(_part IN LISTS _parts)
            if(_entity STREQUAL "")
                set(_entity "${_part}")
            else()
                string(APPEND _entity "::${_part}")
            endif()
            set(_last "${_part}")
            if(NOT _part IN_LIST _namespaces)
                break()
            endif()
        endforeach()
        # Free operators differ only in what they take.
        if(_last MATCHES "^operator" AND _entity STREQUAL _name)
            string(REGEX REPLACE "\\) *(const)?$" ")" _params "${_params}")
            string(APPEND _entity "${_params}")
        endif()
        list(APPEND _found "${_library} ${_entity}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES _found)
list(SORT _found)

if(WRITE)
    string(REPLACE ";" "\n" _text "${_found}")
    file(READ ${_list} _old)
    string(REGEX MATCH "^(#[^\n]*\n)*" _header "${_old}")
    file(WRITE ${_list} "${_header}${_text}\n")
    list(LENGTH _found _count)
    message(STATUS "Wrote ${_count} entries to ${_list}")
    return()
endif()

file(STRINGS ${_list} _allowed REGEX "^[^#]")
list(SORT _allowed)
set(_unlisted ${_found})
list(REMOVE_ITEM _unlisted ${_allowed})
set(_stale ${_allowed})
list(REMOVE_ITEM _stale ${_found})
list(LENGTH _found _count)
if(_unlisted OR _stale)
    set(_message "The exported classes and functions differ from ${_list}.")
    if(_unlisted)
        list(JOIN _unlisted "\n  " _text)
        string(APPEND _message "\nExported but not listed (mark a test hook with the library's _TESTS_EXPORT, hide what nothing outside uses, or list a public class):\n  ${_text}")
    endif()
    if(_stale)
        list(JOIN _stale "\n  " _text)
        string(APPEND _message "\nListed but no longer exported (remove them from the list):\n  ${_text}")
    endif()
    message(FATAL_ERROR "${_message}")
endif()
message(STATUS "${_count} exported classes and functions, all listed; ${_hooks} symbols of test hooks left out")
