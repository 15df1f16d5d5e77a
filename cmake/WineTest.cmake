# Tests are GoogleTest programs built for Win32; ctest runs each one under
# Wine in a fresh prefix (tools/wine-run.sh), with an Xvfb display when asked.
set(NORVALE_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)

# Each test's measured time from the last full run (tests/test_costs.txt,
# refreshed by tools/test-costs.sh): ctest starts the longest first even in a
# fresh build folder, where it has no timing history of its own.
set(NORVALE_TEST_COSTS ${CMAKE_SOURCE_DIR}/tests/test_costs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NORVALE_TEST_COSTS})
if(EXISTS ${NORVALE_TEST_COSTS})
  file(STRINGS ${NORVALE_TEST_COSTS} _cost_lines REGEX "^[A-Za-z0-9_]+ [0-9.]+$")
  foreach(_line IN LISTS _cost_lines)
    string(REPLACE " " ";" _pair "${_line}")
    list(GET _pair 0 _cost_name)
    list(GET _pair 1 _cost_value)
    set(NORVALE_COST_${_cost_name} ${_cost_value})
  endforeach()
endif()

# Gives a test registered with add_test() its measured cost, in the folder
# that registered it.
function(norvale_test_cost name)
  if(DEFINED NORVALE_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${NORVALE_COST_${name}})
  endif()
endfunction()

# norvale_add_test(name SOURCES ... [LIBS ...] [RC file.rc] [DISPLAY] [WIN32]
#                  [TIMEOUT seconds] [ARGS ...] [DEPENDS targets...]
#                  [SETUP script] [TEARDOWN script])
#   DISPLAY  starts an Xvfb display for the test (windows are created).
#   WIN32    runs in a 32-bit Windows prefix instead of the default 64-bit one.
#   RC       a resource script linked into the test program (fixture resources).
#   SETUP    a host script run with WINEPREFIX set before the program starts
#            (drives, mounts); TEARDOWN one run before the prefix is removed.
function(norvale_add_test name)
  cmake_parse_arguments(T "DISPLAY;WIN32" "TIMEOUT;RC;PREFIX_NAME;SETUP;TEARDOWN" "SOURCES;LIBS;ARGS;DEPENDS" ${ARGN})
  if(NOT TARGET ${name})
    add_executable(${name} ${T_SOURCES} ${T_RC})
    target_link_libraries(${name} PRIVATE gtest_main_win32 norvale_test_support ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    if(T_DEPENDS)
      add_dependencies(${name} ${T_DEPENDS})
    endif()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(_opts --timeout ${T_TIMEOUT})
  if(T_DISPLAY)
    list(APPEND _opts --display)
  endif()
  set(_test_name ${name})
  if(T_WIN32)
    list(APPEND _opts --arch win32)
  endif()
  if(T_PREFIX_NAME)
    set(_test_name ${T_PREFIX_NAME})
  endif()
  add_test(NAME ${_test_name}
           COMMAND ${NORVALE_WINE_RUN} ${_opts} $<TARGET_FILE:${name}> ${T_ARGS})
  # The wrapper's own kill comes first; ctest's limit is the backstop.
  math(EXPR _outer "${T_TIMEOUT} + 60")
  set_tests_properties(${_test_name} PROPERTIES TIMEOUT ${_outer})
  # A filter that matches nothing (a renamed test) passes with "0 tests" in
  # GoogleTest: here it fails.
  set_tests_properties(${_test_name} PROPERTIES
    FAIL_REGULAR_EXPRESSION "\\[==========\\] 0 tests from")
  if(DEFINED NORVALE_COST_${_test_name})
    set_tests_properties(${_test_name} PROPERTIES COST ${NORVALE_COST_${_test_name}})
  endif()
  set(_env)
  if(T_SETUP)
    list(APPEND _env NORVALE_PREFIX_SETUP=${T_SETUP})
  endif()
  if(T_TEARDOWN)
    list(APPEND _env NORVALE_PREFIX_TEARDOWN=${T_TEARDOWN})
  endif()
  if(_env)
    set_tests_properties(${_test_name} PROPERTIES ENVIRONMENT "${_env}")
  endif()
endfunction()

# norvale_add_test_pieces(name prefix <norvale_add_test options> PIECES "piece|gtest filter" ...)
#   (PIECES last: it takes every argument after it)
#   One program as several ctest entries, each in a prefix of its own named
#   <prefix>_<piece>, so that the pieces run side by side; a last entry
#   <prefix>_rest takes whatever no piece names, so no test is ever left out.
function(norvale_add_test_pieces name prefix)
  cmake_parse_arguments(P "" "" "PIECES" ${ARGN})
  set(_named)
  foreach(piece IN LISTS P_PIECES ITEMS "rest|")
    string(FIND "${piece}" "|" _bar)
    string(SUBSTRING "${piece}" 0 ${_bar} _piece_name)
    math(EXPR _after "${_bar} + 1")
    string(SUBSTRING "${piece}" ${_after} -1 _filter)
    if(_piece_name STREQUAL "rest")
      list(JOIN _named ":" _filter)
      set(_filter "-${_filter}")
    else()
      list(APPEND _named ${_filter})
    endif()
    norvale_add_test(${name} ${P_UNPARSED_ARGUMENTS}
      ARGS --gtest_filter=${_filter} PREFIX_NAME ${prefix}_${_piece_name})
  endforeach()
endfunction()
