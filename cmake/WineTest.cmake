# Tests are GoogleTest programs built for Win32; ctest runs each one under
# Wine in a fresh prefix (tools/wine-run.sh), with an Xvfb display when asked.
set(NORVALE_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)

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
