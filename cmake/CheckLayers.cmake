# cmake -DKELTO_ROOT=<tree> -P cmake/CheckLayers.cmake
#
# Reads every #include "..." of the library sources below KELTO_ROOT and fails, naming each file
# and include, when a file includes a header of a higher layer, or of another library of its
# own layer. The layers are KELTO_LAYERS of cmake/Kelto.cmake. Tests (tests/, testing/) sit
# above every layer and are not checked; folders of no layer (bench/, mailtool/) neither.
if(NOT KELTO_ROOT)
  message(FATAL_ERROR "KELTO_ROOT is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Kelto.cmake)

# rank_<library>: the index of its layer; a library's folder is its name.
set(folders "")
set(rank 0)
foreach(layer IN LISTS KELTO_LAYERS)
  string(REPLACE " " ";" libs "${layer}")
  foreach(lib IN LISTS libs)
    set(folder ${lib})
    set(rank_${lib} ${rank})
    set(lib_of_${folder} ${lib})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
# Longest folders first, so that a deeper folder wins over one that begins like it.
list(SORT folders COMPARE STRING ORDER DESCENDING)

# The library whose folder holds a path ("" for none).
function(library_of path out)
  foreach(folder IN LISTS folders)
    if(path MATCHES "^${folder}/")
      set(${out} ${lib_of_${folder}} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE ${KELTO_ROOT} ${KELTO_ROOT}/${folder}/*.h ${KELTO_ROOT}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    if(source MATCHES "/(tests|testing)/")
      continue()
    endif()
    library_of(${source} own)
    if(NOT own STREQUAL lib_of_${folder})
      continue()  # a file of a deeper folder with a library of its own, checked there
    endif()
    file(STRINGS ${KELTO_ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      library_of(${header} used)
      if(used STREQUAL "" OR used STREQUAL own)
        continue()
      endif()
      if(NOT rank_${used} LESS rank_${own})
        if(rank_${used} EQUAL rank_${own})
          list(APPEND faults "${source}: includes \"${header}\" of ${used}, a library beside ${own}")
        else()
          list(APPEND faults "${source}: includes \"${header}\" of ${used}, a layer above ${own}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) run against the layer order:\n  ${text}")
endif()
message(STATUS "Every include follows the layer order")
