# vellumo_library(NAME FOLDER_LIBS... ) : a static library from every .cpp in the
# current folder (not in tests/). Extra sources can be listed after SOURCES.
function(vellumo_library name)
  cmake_parse_arguments(ARG "" "GLOB" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_GLOB)
    set(ARG_GLOB "*.cpp")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_GLOB})
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs AND NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  # A library with widgets (Qt Widgets or another *_ui library) parses the
  # widgets' precompiled headers, one on Qt Core the core ones; one without Qt
  # (the launcher's hand-over client) none.
  if(ARG_LIBS MATCHES "Qt6::Widgets|_ui(;|$)")
    vellumo_use_pch(${name} widgets)
  elseif(ARG_LIBS MATCHES "Qt6::Core|_core(;|$)")
    vellumo_use_pch(${name} core)
  endif()
endfunction()

# Precompiled headers: the standard and Qt headers most sources include, parsed
# once per kind of target instead of once per source. Four donor targets build
# them (core and widgets libraries, core and widgets test programs, the test
# ones with GoogleTest as well); every library and test program reuses its
# kind's. A donor has the Qt compile definitions its headers read; its users
# may add others the headers do not read (QT_SVG_LIB, QT_PRINTSUPPORT_LIB...).
# GCC refuses a header built with a definition that matters and differs, and
# -Winvalid-pch then warns in the build. Headers whose meaning depends on the
# target (QTest reads QT_TESTCASE_BUILDDIR) stay out.
# -DVELLUMO_PCH=OFF builds without them (to check that every source includes
# what it uses).
option(VELLUMO_PCH "Use precompiled headers" ON)
set(VELLUMO_PCH_CORE
  <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
  <QObject> <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>)
set(VELLUMO_PCH_WIDGETS ${VELLUMO_PCH_CORE}
  <QAction> <QApplication> <QComboBox> <QGuiApplication> <QLabel> <QLineEdit>
  <QPainter> <QPointer> <QPushButton> <QScreen> <QTimer> <QVBoxLayout> <QWidget>)
set(VELLUMO_PCH_TESTS <gtest/gtest.h> <QTemporaryDir>)

# vellumo_pch_donors() : the targets that build the four precompiled headers.
function(vellumo_pch_donors)
  if(NOT VELLUMO_PCH)
    return()
  endif()
  set(dummy "${CMAKE_BINARY_DIR}/generated/vellumo_pch.cpp")
  if(NOT EXISTS "${dummy}")
    file(WRITE "${dummy}" "// The translation unit of the precompiled-header targets.\n")
  endif()
  foreach(kind core widgets core_tests widgets_tests)
    add_library(vellumo_pch_${kind} OBJECT "${dummy}")
    set(libs Qt6::Core Qt6::Network)
    set(headers ${VELLUMO_PCH_CORE})
    if(kind MATCHES "^widgets")
      list(APPEND libs Qt6::Gui Qt6::Widgets)
      set(headers ${VELLUMO_PCH_WIDGETS})
    endif()
    if(kind MATCHES "_tests$")
      list(APPEND libs GTest::gtest)
      list(APPEND headers ${VELLUMO_PCH_TESTS})
      target_compile_options(vellumo_pch_${kind} PRIVATE -O1)
    endif()
    target_link_libraries(vellumo_pch_${kind} PRIVATE ${libs})
    target_precompile_headers(vellumo_pch_${kind} PRIVATE ${headers})
  endforeach()
endfunction()

# vellumo_use_pch(TARGET KIND) : TARGET's sources are compiled with KIND's
# precompiled header (core, widgets, core_tests, widgets_tests).
function(vellumo_use_pch target kind)
  if(VELLUMO_PCH)
    target_precompile_headers(${target} REUSE_FROM vellumo_pch_${kind})
  endif()
endfunction()

# Test programs are unity builds: their sources are compiled a few at a time
# in one translation unit, which parses the headers and compiles the inline
# code they share once per batch. A test file whose helpers share a name with
# another file's is listed after SEPARATE in vellumo_tests and compiled on its
# own. -DVELLUMO_TEST_UNITY_BATCH=0 compiles every test file on its own.
set(VELLUMO_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per unity translation unit (0: no unity build)")
function(vellumo_test_unity target)
  if(VELLUMO_TEST_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELLUMO_TEST_UNITY_BATCH})
  endif()
endfunction()

# vellumo_tests(PREFIX [WIDGETS] LIBS... [SEPARATE files...]) : one test program from
# every .cpp in tests/, each GoogleTest case registered with CTest as PREFIX.Suite.Case.
# The program is a unity build; the files named after SEPARATE (in tests/) are
# compiled on their own, as their helpers share a name with another file's.
function(vellumo_tests prefix)
  cmake_parse_arguments(ARG "WIDGETS" "NAME" "LIBS;SEPARATE" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${prefix})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${ARG_NAME}_tests ${srcs} ${CMAKE_SOURCE_DIR}/cmake/test_main.cpp)
  if(ARG_WIDGETS)
    target_compile_definitions(${ARG_NAME}_tests PRIVATE VELLUMO_TEST_WIDGETS)
    target_link_libraries(${ARG_NAME}_tests PRIVATE Qt6::Widgets)
  endif()
  target_link_libraries(${ARG_NAME}_tests PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Test programs get light optimisation: their speed is that of the code
  # under test, built in full; this saves build time.
  target_compile_options(${ARG_NAME}_tests PRIVATE -O1)
  if(ARG_WIDGETS)
    vellumo_use_pch(${ARG_NAME}_tests widgets_tests)
  else()
    vellumo_use_pch(${ARG_NAME}_tests core_tests)
  endif()
  vellumo_test_unity(${ARG_NAME}_tests)
  foreach(f ${ARG_SEPARATE})
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  target_compile_definitions(${ARG_NAME}_tests PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${ARG_NAME}_tests
    TEST_PREFIX "${prefix}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELLUMO_TEST=1" TIMEOUT 300)
endfunction()

# The build number the program reports (GetExeBuildNumber): given with
# -DVELLUMO_BUILD_NUMBER=N (a packaging or release build), else the number of
# commits of the source tree when it is a git work tree, else 0.
if(NOT DEFINED VELLUMO_BUILD_NUMBER)
  set(VELLUMO_BUILD_NUMBER 0)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE _vellumo_commits OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _vellumo_git_result ERROR_QUIET)
    if(_vellumo_git_result EQUAL 0 AND _vellumo_commits MATCHES "^[0-9]+$")
      set(VELLUMO_BUILD_NUMBER ${_vellumo_commits})
    endif()
  endif()
endif()
