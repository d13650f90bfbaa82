# Checks that every room includes only from itself and the rooms below it: the allowed_<room>
# lists below, which follow the arrows of the map of the code (docs/ARCHITECTURE.md).
# A room is a folder, but for the tree model: the files of trees/ that make the tree_model
# library are a room of their own, below the rest of trees/. The QtCore-only rooms include
# no header of a Qt module but QtCore either.
# Run as a test (tests/CMakeLists.txt passes what the build knows):
#   cmake -DSOURCE_DIR=<root> -DTREE_MODEL_FILES=<names in trees/, joined by |>
#         -DQTCORE_INCLUDE_DIR=<QtCore's header folder> -P check_layers.cmake
# An include is judged by the header the compiler finds, however it is spelled: "x" is the
# file beside the source when there is one, else x from the root; <x> is the project's header
# when the root has x, else a system or Qt header. "." and ".." and doubled slashes are
# folded first. A header named from "/" or climbing out (".."), or an include that cannot be
# read (#include MACRO), is a fault. In the QtCore-only rooms a Qt header counts for the
# module folder it lands in (<qt6/QtGui/QImage>, <QtCore/../QtGui/QImage>, <qimage.h>).
cmake_minimum_required(VERSION 3.25) # for if(IN_LIST)
foreach(input SOURCE_DIR TREE_MODEL_FILES QTCORE_INCLUDE_DIR)
    if(NOT ${input})
        message(FATAL_ERROR "check_layers.cmake needs -D${input}=...")
    endif()
endforeach()
if(NOT EXISTS "${QTCORE_INCLUDE_DIR}/QString")
    message(FATAL_ERROR "${QTCORE_INCLUDE_DIR} is not QtCore's header folder")
endif()

set(allowed_framework/base "framework/base")
set(allowed_framework/net "framework/base;framework/net")
set(allowed_framework/gui "framework/base;framework/gui")
set(allowed_framework/web "framework/base;framework/gui;framework/web")
set(allowed_core "framework/base;core")
set(allowed_net "framework/base;framework/net;core;net")
set(allowed_tree_model "framework/base;core;tree_model")
set(allowed_widgets "framework/base;framework/gui;core;widgets")
set(allowed_trees "framework/base;framework/gui;core;widgets;tree_model;trees")
set(allowed_app "framework/base;framework/net;framework/gui;framework/web;core;net;widgets;tree_model;trees;app")
set(folders framework/base framework/net framework/gui framework/web core net widgets trees app)
# The rooms whose libraries link QtCore alone (QTCORE_ONLY in the build).
set(qtcore_only framework/base framework/net core net tree_model)

string(REPLACE "." "\\." tree_model_names "${TREE_MODEL_FILES}")

# The room of a file or header named from the root; empty when it is in none.
function(room_of path out)
    set(room "")
    if(path MATCHES "^trees/(${tree_model_names})$")
        set(room tree_model)
    else()
        foreach(folder IN LISTS folders)
            # A folder's own subfolders belong to it.
            if(path MATCHES "^${folder}/")
                set(room ${folder})
            endif()
        endforeach()
    endif()
    set(${out} "${room}" PARENT_SCOPE)
endfunction()

# Qt's header root holds one folder per module (QtCore, QtGui, ...). A Qt header lands in the
# last of them on its folded path, whatever the letter case (a case-blind file system finds
# <qtgui/QImage>), or, named alone, in the one that holds it.
string(REGEX REPLACE "/+$" "" qtcore_dir "${QTCORE_INCLUDE_DIR}")
get_filename_component(qt_root "${qtcore_dir}" DIRECTORY)
file(GLOB qt_modules LIST_DIRECTORIES true RELATIVE "${qt_root}" "${qt_root}/Qt*")
list(TRANSFORM qt_modules TOLOWER OUTPUT_VARIABLE qt_modules_lower)

# The module (lower case) of a folded system header; empty when it is no Qt header.
function(qt_module_of header out)
    string(TOLOWER "${header}" lower)
    string(REPLACE "/" ";" folders "${lower}")
    list(POP_BACK folders)
    set(module "")
    foreach(folder IN LISTS folders)
        if(folder IN_LIST qt_modules_lower)
            set(module ${folder})
        endif()
    endforeach()
    if(NOT folders)
        if(EXISTS "${qtcore_dir}/${header}")
            set(module qtcore)
        else()
            foreach(folder IN LISTS qt_modules)
                if(EXISTS "${qt_root}/${folder}/${header}")
                    string(TOLOWER ${folder} module)
                endif()
            endforeach()
            # A Qt name of a module not installed here: still not QtCore's.
            if(NOT module AND header MATCHES "^Q")
                set(module "another module")
            endif()
        endif()
    endif()
    set(${out} "${module}" PARENT_SCOPE)
endfunction()

set(faults "")
set(rooms_seen "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
        room_of("${rel}" room)
        list(APPEND rooms_seen ${room})
        get_filename_component(beside "${rel}" DIRECTORY)
        file(STRINGS "${file}" lines REGEX "include|import" ENCODING UTF-8)
        # A "[" in a line would join the lines after it into one list item.
        string(REPLACE "[" "(" lines "${lines}")
        string(REPLACE "]" ")" lines "${lines}")
        foreach(line IN LISTS lines)
            # A /* comment */ is a space to the compiler, even before the # or after it.
            string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " line "${line}")
            # "%:" is another spelling of "#"; "#import" is GCC's include-once.
            if(NOT line MATCHES "^[ \t]*(#|%:)[ \t]*(include|import)(.*)$")
                continue()
            endif()
            set(rest "${CMAKE_MATCH_3}")
            if(rest MATCHES "^[ \t]*\"([^\"]*)\"")
                set(quoted TRUE)
            elseif(rest MATCHES "^[ \t]*<([^>]*)>")
                set(quoted FALSE)
            else()
                list(APPEND faults "${rel} has an include that cannot be judged: ${line}")
                continue()
            endif()
            set(header "${CMAKE_MATCH_1}")
            cmake_path(SET path NORMALIZE "${header}")
            if(quoted AND NOT header MATCHES "^/")
                cmake_path(SET next_to NORMALIZE "${beside}/${header}")
                if(EXISTS "${SOURCE_DIR}/${next_to}")
                    set(path "${next_to}") # beside the file, which may be another room
                endif()
            endif()
            if(header MATCHES "^/" OR path MATCHES "^\\.\\.(/|$)")
                list(APPEND faults "${rel} includes ${header}, which is named from / or climbs out with ..")
            elseif(quoted OR EXISTS "${SOURCE_DIR}/${path}")
                room_of("${path}" below)
                if(NOT below)
                    list(APPEND faults "${rel} includes ${header}, which is in no room")
                elseif(NOT below IN_LIST allowed_${room})
                    list(APPEND faults "${rel} (${room}) includes ${header} (${below}), which is not below it")
                endif()
            elseif(room IN_LIST qtcore_only)
                qt_module_of("${path}" module)
                if(module AND NOT module STREQUAL "qtcore")
                    list(APPEND faults "${rel} (${room}) includes <${header}> (${module}), which is not QtCore's")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()
# A room that no file falls into means the names given are not the library's files.
if(NOT tree_model IN_LIST rooms_seen)
    list(APPEND faults "no file of trees/ is one of ${TREE_MODEL_FILES}")
endif()
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "Every include goes to the same room or one below it; the QtCore-only rooms include QtCore alone.")
