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
endfunction()

# vellumo_tests(PREFIX [WIDGETS] LIBS...) : one test program from every .cpp in tests/,
# each GoogleTest case registered with CTest as PREFIX.Suite.Case.
function(vellumo_tests prefix)
  cmake_parse_arguments(ARG "WIDGETS" "NAME" "LIBS" ${ARGN})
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
