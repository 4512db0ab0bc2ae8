# kelto_library(<name> [DEPS targets...] [TEST_DEPS targets...])
#
# Builds the folder's sources (every .cpp/.h below it, except tests/ and main.cpp) into the
# static library kelto_<name>, with the repository root as include root, so that headers are
# included as "core/data/KTDatabase.h". Sources in tests/ become the test program
# kelto_<name>_tests, registered with CTest one GoogleTest case at a time.
#
# Libraries may use each other in both directions (the document opens views of the shell, the
# shell shows the document's records), so programs link all of them as one group:
# kelto_link_all(<target>).
set(KELTO_APP_LIBRARIES "" CACHE INTERNAL "")
set(KELTO_TEST_PROGRAMS "" CACHE INTERNAL "")

function(kelto_link_all target)
  list(JOIN KELTO_APP_LIBRARIES "," libs)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
endfunction()

function(kelto_library name)
  cmake_parse_arguments(K "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER srcs EXCLUDE REGEX "/tests/|/testing/|/main\\.cpp$")
  if(NOT srcs)
    # A folder whose classes are still to come builds as an empty library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/kelto_${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(kelto_${name} STATIC ${srcs})
  # Configuring again (a file joined or left a glob) makes moc look at every file again: its
  # own dependency list knows only the files of its last run.
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/kelto_${name}_autogen/timestamp
              ${CMAKE_CURRENT_BINARY_DIR}/kelto_${name}_tests_autogen/timestamp)
  target_include_directories(kelto_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(kelto_${name} PUBLIC ${K_DEPS})
  target_compile_options(kelto_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set(KELTO_APP_LIBRARIES ${KELTO_APP_LIBRARIES} kelto_${name} CACHE INTERNAL "")

  if(KELTO_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    if(tests)
      add_executable(kelto_${name}_tests ${tests})
      target_link_libraries(kelto_${name}_tests PRIVATE kelto_testmain ${K_TEST_DEPS} GTest::gtest GTest::gmock)
      set(KELTO_TEST_PROGRAMS ${KELTO_TEST_PROGRAMS} kelto_${name}_tests CACHE INTERNAL "")
      target_compile_definitions(kelto_${name}_tests PRIVATE
                                 KELTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                 KELTO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      gtest_discover_tests(kelto_${name}_tests
                           DISCOVERY_MODE PRE_TEST
                           PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
    endif()
  endif()
endfunction()
