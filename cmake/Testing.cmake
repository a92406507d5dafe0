# GoogleTest comes from Debian's package natively; the cross build compiles
# it from Debian's sources so that the test programs run under Wine.
if(CMAKE_CROSSCOMPILING)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

# One ctest entry per test program: under Wine a start costs about a second,
# so listing every case as its own entry would multiply the run time.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING)
    use_wine_seat(${name})
  endif()
endfunction()

# Under scripts/test the Windows tests run side by side, each on a seat of
# its own: a display and a prefix (a Wine server, a registry, a desktop)
# that no other test uses meanwhile; see cmake/wine-env.sh. add_unit_test
# gives its tests one; a Windows test added with add_test needs this call,
# or Wine started by it refuses to run there.
function(use_wine_seat test)
  set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS wine_seat:1)
endfunction()

# A test program that talks to the web servers of testing/web_test_server.py:
# the script starts them, runs the program (under Wine when cross-compiled)
# with their ports in its environment and returns its exit code.
find_program(PYTHON3_PROGRAM python3 REQUIRED)
function(add_web_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  add_test(NAME ${name}
    COMMAND ${PYTHON3_PROGRAM} ${PROJECT_SOURCE_DIR}/testing/web_test_server.py --
      ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}> --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING)
    use_wine_seat(${name})
  endif()
endfunction()
