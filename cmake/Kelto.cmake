# kelto_library(<name> [DEPS targets...] [TEST_DEPS targets...])
#
# Builds the folder's sources (every .cpp/.h below it, except tests/ and main.cpp) into the
# static library kelto_<name>, with the repository root as include root, so that headers are
# included as "core/data/KTDatabase.h". Sources in tests/ become the test program
# kelto_<name>_tests, registered with CTest one GoogleTest case at a time.
set(KELTO_APP_LIBRARIES "" CACHE INTERNAL "")

function(kelto_library name)
  cmake_parse_arguments(K "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER srcs EXCLUDE REGEX "/tests/|/testing/|/main\\.cpp$")
  add_library(kelto_${name} STATIC ${srcs})
  target_include_directories(kelto_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(kelto_${name} PUBLIC ${K_DEPS})
  target_compile_options(kelto_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set(KELTO_APP_LIBRARIES ${KELTO_APP_LIBRARIES} kelto_${name} CACHE INTERNAL "")

  if(KELTO_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    if(tests)
      add_executable(kelto_${name}_tests ${tests})
      target_link_libraries(kelto_${name}_tests PRIVATE kelto_${name} kelto_testmain ${K_TEST_DEPS}
                            GTest::gtest GTest::gmock)
      target_compile_definitions(kelto_${name}_tests PRIVATE
                                 KELTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                 KELTO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      gtest_discover_tests(kelto_${name}_tests
                           DISCOVERY_MODE PRE_TEST
                           PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
    endif()
  endif()
endfunction()
