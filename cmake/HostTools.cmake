# Host-side build tools (packers, signers, generators) are a native CMake
# project of their own under tools/, built before anything that uses them.
include(ExternalProject)
set(NORVALE_HOST_BIN ${CMAKE_BINARY_DIR}/host)
set(NORVALE_HOST_TOOLS amzlpack vxsign vximagefuzz sommarkupfuzz productfiles)  # one entry per tools/<name>/
set(_host_byproducts)
foreach(tool ${NORVALE_HOST_TOOLS})
  list(APPEND _host_byproducts ${NORVALE_HOST_BIN}/${tool})
endforeach()
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools
  BINARY_DIR ${NORVALE_HOST_BIN}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
             -DNORVALE_DEPS_DIR=${NORVALE_DEPS_DIR} -DNORVALE_SOURCE_DIR=${CMAKE_SOURCE_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${_host_byproducts})
foreach(tool ${NORVALE_HOST_TOOLS})
  string(TOUPPER ${tool} _upper)
  set(NORVALE_${_upper} ${NORVALE_HOST_BIN}/${tool})
endforeach()
