# Checks that every room includes only from itself and the rooms below it: the allowed_<room>
# lists below, which follow the arrows of the map of the code (docs/ARCHITECTURE.md).
# A room is a folder, but for the tree model: the files of trees/ that make the tree_model
# library are a room of their own, below the rest of trees/. The QtCore-only rooms include
# no header of a Qt module but QtCore either.
# Run as a test (tests/CMakeLists.txt passes what the build knows):
#   cmake -DSOURCE_DIR=<root> -DTREE_MODEL_FILES=<names in trees/, joined by |>
#         -DQTCORE_INCLUDE_DIR=<QtCore's header folder> -P check_layers.cmake
# A project header is named from the root ("core/json.h"), or alone when it lies beside
# the file; system and Qt headers use <>.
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

set(faults "")
set(rooms_seen "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
        room_of("${rel}" room)
        list(APPEND rooms_seen ${room})
        get_filename_component(beside "${rel}" DIRECTORY)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
            if(NOT header MATCHES "/")
                set(header "${beside}/${header}") # beside the file, which may be another room
            endif()
            room_of("${header}" below)
            if(NOT below)
                list(APPEND faults "${rel} includes ${header}, which is in no room")
            elseif(NOT below IN_LIST allowed_${room})
                list(APPEND faults "${rel} (${room}) includes ${header} (${below}), which is not below it")
            endif()
        endforeach()
        if(room IN_LIST qtcore_only)
            file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" header "${line}")
                # <QtCore/QString> names its module; <QString> and <QtCore> are QtCore's when
                # QtCore has a header of that name.
                if(header MATCHES "^(Qt[A-Za-z0-9]*)/")
                    set(ok FALSE)
                    if(CMAKE_MATCH_1 STREQUAL "QtCore")
                        set(ok TRUE)
                    endif()
                elseif(EXISTS "${QTCORE_INCLUDE_DIR}/${header}")
                    set(ok TRUE)
                else()
                    set(ok FALSE)
                endif()
                if(NOT ok)
                    list(APPEND faults "${rel} (${room}) includes <${header}>, which is not QtCore's")
                endif()
            endforeach()
        endif()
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
