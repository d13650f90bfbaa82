# Runs check_layers.cmake over a small tree of rooms made under WORK_DIR, with a fake Qt
# header folder beside it: the clean tree must pass, and each bad include below, added to the
# clean tree, must fail the check with the file it is in named. A compiler takes each of
# them as written (the macro one once the macro names a header).
#   cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<a folder of the build> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)
foreach(input CHECK WORK_DIR)
    if(NOT ${input})
        message(FATAL_ERROR "check_layers_test.cmake needs -D${input}=...")
    endif()
endforeach()
set(root "${WORK_DIR}/src")
set(qt_install "${WORK_DIR}/qt")
set(qt "${qt_install}/include/qt6")

# The clean tree: each room includes its own headers and those below it, in the ways the
# sources do, and a system header whose folder shares a room's name (<net/if.h>).
set(clean_files
    framework/base/threads.h [[#include <QString>
#include <qstring.h>
#include <vector>]]
    framework/gui/painter.h [[#include "framework/base/threads.h"
#include <QtGui/QImage>]]
    framework/gui/painter.cpp [[#include "framework/gui/painter.h"
#include <QPainter>]]
    core/json.h [[#include "framework/base/threads.h"
#include <QtCore/QString>]]
    core/json.cpp [[#include "core/json.h"
#include "json.h" // beside
#  include <net/if.h>
#include <sys/stat.h>]]
    net/client.h [[#include "core/json.h"]]
    widgets/draw_kit.h [[#include "core/json.h"
#include <QPainter>]]
    trees/tree_model.h [[#include "core/json.h"]]
    trees/tree_model.cpp [[#include "trees/tree_model.h"
#include "tree_model.h"]]
    trees/dir_tree_core.h [[#include "trees/tree_model.h"
#include "widgets/draw_kit.h"]]
    app/service_origin.h [[#include "trees/dir_tree_core.h"
#include "framework/gui/painter.h"]])

# Each bad case: the file it goes in, and the text added to it.
set(cases "")
macro(bad file text)
    list(LENGTH cases n)
    list(APPEND cases ${n})
    set(case_${n}_file "${file}")
    set(case_${n}_text "${text}")
endmacro()
bad(core/json.cpp [[#include <app/service_origin.h>]])
bad(framework/gui/painter.cpp [[#include <widgets/draw_kit.h>]])
bad(trees/tree_model.cpp [[#include <trees/dir_tree_core.h>]])
bad(trees/tree_model.cpp [[#include "core/../app/service_origin.h"]])
bad(core/json.cpp [[#include <qt6/QtGui/QImage>]])
bad(core/json.cpp [[#include <QtCore/../QtGui/QImage>]])
bad(trees/tree_model.cpp [[#include "../app/service_origin.h"]])
bad(core/json.cpp [[#include "${root}/app/service_origin.h"]])
bad(core/json.cpp [[#include "core//../../src/app/service_origin.h"]])
bad(core/json.cpp [[/* a */ # /* b */ include "app/service_origin.h" // c]])
bad(core/json.cpp [[%:include "app/service_origin.h"]])
bad(core/json.cpp [[#include TARNWICK_HEADER]])
bad(core/json.cpp [[#include "json.h" // [
#include "app/service_origin.h"]])
bad(core/json.cpp [[#include <qimage.h>]])
bad(core/json.cpp [[#include <qtgui/QImage>]])
bad(core/json.cpp [[#include <../QtGui/QImage>]])

# Writes the clean tree, plus `text` at the end of `bad_file` when given; runs the check.
function(run_check bad_file text out_rc out_text)
    file(REMOVE_RECURSE "${root}" "${qt_install}")
    foreach(header QtCore/QString QtCore/qstring.h QtCore/QtCore QtGui/QImage QtGui/qimage.h
            QtGui/QPainter)
        file(WRITE "${qt}/${header}" "")
    endforeach()
    set(pairs ${clean_files})
    while(pairs)
        list(POP_FRONT pairs name content)
        if(name STREQUAL bad_file)
            string(APPEND content "\n${text}")
        endif()
        file(WRITE "${root}/${name}" "${content}\n")
    endwhile()
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root}
        "-DTREE_MODEL_FILES=tree_model.cpp|tree_model.h" -DQTCORE_INCLUDE_DIR=${qt}/QtCore
        -P "${CHECK}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
    set(${out_rc} "${rc}" PARENT_SCOPE)
    set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

set(wrong "")
run_check("" "" rc output)
if(NOT rc EQUAL 0)
    string(APPEND wrong "\nthe clean tree fails:\n${output}")
endif()
foreach(n IN LISTS cases)
    string(CONFIGURE "${case_${n}_text}" text) # ${root} names the tree
    run_check("${case_${n}_file}" "${text}" rc output)
    if(rc EQUAL 0)
        string(APPEND wrong "\n${case_${n}_file} passes with: ${text}")
    elseif(NOT output MATCHES "Includes against the layers:.*${case_${n}_file}")
        string(APPEND wrong "\n${case_${n}_file} with ${text} fails for another reason:\n${output}")
    endif()
endforeach()
file(REMOVE_RECURSE "${root}" "${qt_install}")
if(wrong)
    message(FATAL_ERROR "${wrong}")
endif()
list(LENGTH cases count)
message(STATUS "The clean tree passes; each of the ${count} bad includes fails.")
