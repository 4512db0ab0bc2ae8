# cmake -P cmake/tests/CheckLayersTest.cmake
#
# Runs the layer check on the small tree in layers/ and checks that it fails naming exactly the
# files whose includes run upward or sideways, and none whose includes are allowed (tests, a
# lower layer, its own library, system and local headers).
set(check ${CMAKE_CURRENT_LIST_DIR}/../CheckLayers.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DKELTO_ROOT=${CMAKE_CURRENT_LIST_DIR}/layers -P ${check}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong includes:\n${text}")
endif()

set(expected
    "panels/Up.cpp: includes \"document/MyDocument.h\" of document, a layer above panels"
    "panels/Beside.h: includes \"queries/DVFind.h\" of queries, a library beside panels"
    "core/data/Data.cpp: includes \"document/MyDocument.h\" of document, a layer above core"
    "shell/Window.h: includes \"services/DVWelcomeScreen.h\" of services, a layer above shell")
foreach(line IN LISTS expected)
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the report: ${line}\nreport:\n${text}")
  endif()
endforeach()
foreach(allowed "AnyTest.cpp" "Fine.cpp" "Doc.cpp" "TBView.h" "panels/Up.h")
  string(FIND "${text}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "an allowed include was reported (${allowed}):\n${text}")
  endif()
endforeach()
if(NOT text MATCHES "4 include\\(s\\) run against the layer order")
  message(FATAL_ERROR "the count of faults is wrong:\n${text}")
endif()
message(STATUS "The check names every wrong include and only those")
