# The layers of Kelto, lowest first; each library is the folder of its name at the top of the
# tree. A library includes and links only libraries of the layers below its own; the libraries
# of one layer stand side by side and use none of each other.
#
#   resources   the pictures, fonts and templates compiled into the program
#   platform    our small layer on Qt in place of the desktop platform (records, windows, menus)
#   toolkit     controls and animation
#   core        data, values, util: the document database, no window, no document
#   shell       the document window, tabs, source list, bars
#   security    users, groups and the login every view asks for its rights
#   design records queries forms reports scripting exchange panels   the subsystems
#   services    the welcome, preferences, about and fast-access windows, which show the others
#   document    MyDocument, its window set-up, the chooser
#   app         the menus, the application controller, main
#
# Lower layers reach higher ones only through interfaces they own: the document's services
# (core/data/KTDocumentServices.h, implemented by MyDocument), views made through
# DVTabControllerFactory registrations (shell/tabs) and menu commands through DVMenuCommands
# (shell/window), both filled by the application at start. The test "LayerIncludes"
# (cmake/CheckLayers.cmake) fails on any include that runs upward.
set(KELTO_LAYERS
    "resources"
    "platform"
    "toolkit"
    "core"
    "shell"
    "security"
    "design records queries forms reports scripting exchange panels"
    "services"
    "document"
    "app")

# kelto_library(<name> [DEPS targets...] [TEST_DEPS targets...])
#
# Builds the folder's sources (every .cpp/.h below it, except tests/, main.cpp and subfolders
# with a CMakeLists.txt of their own) into the static library kelto_<name>, with the repository
# root as include root, so that headers are included as "core/data/KTDatabase.h". The library
# links every kelto library of the layers below its own, and DEPS (outside packages). Sources in
# tests/ become the test program kelto_<name>_tests, which links the library and TEST_DEPS (a
# higher library whose classes the tests need for their fixtures), registered with CTest one
# GoogleTest case at a time.
set(KELTO_LIBRARIES "" CACHE INTERNAL "")

# The runner's time-out of one test: only a guard against a test that never ends. Tests wait for
# conditions, not for times (platform/testing/KTTestWait.h), so a loaded machine that takes ten
# times as long still passes them.
set(KELTO_TEST_TIMEOUT 1200)

# The Qt and standard headers most sources include, parsed once per target instead of once per
# source (the tests add GoogleTest's).
set(KELTO_PRECOMPILED
    <memory> <functional> <optional> <algorithm> <cmath> <vector>
    <QPointer> <QString> <QStringList> <QByteArray> <QList> <QHash> <QVariant> <QObject>
    <QDateTime> <QFile> <QFileInfo> <QDir> <QUrl> <QTimer> <QElapsedTimer> <QRegularExpression>
    <QCoreApplication> <QEvent> <QPainter> <QPainterPath> <QImage> <QPixmap> <QColor>
    <QLinearGradient> <QFontMetricsF> <QRectF> <QMouseEvent> <QKeyEvent> <QWidget> <QApplication>
    <QLineEdit> <QPushButton> <QAbstractButton> <QCheckBox> <QComboBox> <QLabel> <QMenu> <QAction>
    <QDialog> <QMessageBox> <QHeaderView> <QVBoxLayout> <QHBoxLayout>)

# Precompiled headers for one target (KELTO_PRECOMPILED_HEADERS), with GoogleTest's for a test
# program.
function(kelto_precompile target)
  if(NOT KELTO_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers ${KELTO_PRECOMPILED})
  if(ARGN)
    list(APPEND headers ${ARGN})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(KELTO_CLANG)
    # Without its time stamp a precompiled header built again from the cache stays valid.
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

function(kelto_library name)
  cmake_parse_arguments(K "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER srcs EXCLUDE REGEX "/tests/|/testing/|/main\\.cpp$")
  file(GLOB_RECURSE own_lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(lists IN LISTS own_lists)
    get_filename_component(sub ${lists} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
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

  # The libraries of the layers below (those defined so far: folders join in layer order).
  set(below "")
  set(found OFF)
  foreach(layer IN LISTS KELTO_LAYERS)
    string(REPLACE " " ";" libs "${layer}")
    if(name IN_LIST libs)
      set(found ON)
      break()
    endif()
    foreach(lib IN LISTS libs)
      if(TARGET kelto_${lib})
        list(APPEND below kelto_${lib})
      endif()
    endforeach()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "kelto_library(${name}): ${name} is in no layer of KELTO_LAYERS (cmake/Kelto.cmake)")
  endif()
  target_link_libraries(kelto_${name} PUBLIC ${below} ${K_DEPS})
  target_compile_options(kelto_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(NOT name STREQUAL "resources")  # Qt Core only, and next to no sources
    kelto_precompile(kelto_${name})
  endif()
  set(KELTO_LIBRARIES ${KELTO_LIBRARIES} kelto_${name} CACHE INTERNAL "")

  if(KELTO_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    if(tests)
      add_executable(kelto_${name}_tests ${tests})
      target_link_libraries(kelto_${name}_tests PRIVATE kelto_${name} ${K_TEST_DEPS} kelto_testmain GTest::gtest GTest::gmock)
      target_compile_definitions(kelto_${name}_tests PRIVATE
                                 KELTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                 KELTO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      kelto_precompile(kelto_${name}_tests <gtest/gtest.h>)
      gtest_discover_tests(kelto_${name}_tests
                           DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600
                           PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${KELTO_TEST_TIMEOUT})
    endif()
  endif()
endfunction()

# A program of the application (Kelto, the benchmarks) links the top library, and with it every
# library below.
function(kelto_link_all target)
  target_link_libraries(${target} PRIVATE kelto_app)
endfunction()
