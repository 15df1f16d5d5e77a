# Imported targets for the Win32 dependencies that tools/deps.sh built from
# Debian's source packages into a cache outside the repository.
set(NORVALE_DEPS_DIR "" CACHE PATH "Dependency cache folder printed by tools/deps.sh")
if(NOT NORVALE_DEPS_DIR OR NOT EXISTS "${NORVALE_DEPS_DIR}/7zip/.done")
  message(FATAL_ERROR "Run tools/deps.sh and pass its last line as -DNORVALE_DEPS_DIR=...")
endif()

set(SEVENZIP_SOURCE "${NORVALE_DEPS_DIR}/7zip/source")
set(SEVENZIP_DLL "${NORVALE_DEPS_DIR}/7zip/7z.dll")

# LZMA SDK one-call decoder, compiled from 7-Zip's C sources.
add_library(lzma_decoder STATIC ${SEVENZIP_SOURCE}/C/LzmaDec.c)
target_include_directories(lzma_decoder SYSTEM PUBLIC ${SEVENZIP_SOURCE}/C)
target_compile_options(lzma_decoder PRIVATE -w)
add_library(sevenzip::lzmadec ALIAS lzma_decoder)

# 7-Zip's published archive interfaces (headers only).
add_library(sevenzip_interfaces INTERFACE)
target_include_directories(sevenzip_interfaces SYSTEM INTERFACE ${SEVENZIP_SOURCE}/CPP)
target_link_libraries(sevenzip_interfaces INTERFACE ole32 oleaut32 uuid)
add_library(sevenzip::interfaces ALIAS sevenzip_interfaces)

add_library(thrift::thrift STATIC IMPORTED GLOBAL)
set_target_properties(thrift::thrift PROPERTIES
  IMPORTED_LOCATION "${NORVALE_DEPS_DIR}/thrift/lib/libthrift.a"
  INTERFACE_INCLUDE_DIRECTORIES "${NORVALE_DEPS_DIR}/thrift/include;${NORVALE_DEPS_DIR}/thrift-shim/include;${NORVALE_DEPS_DIR}/thrift-shim/boost-only"
  INTERFACE_LINK_LIBRARIES "ws2_32;shlwapi;advapi32")

add_library(gtest_win32 STATIC IMPORTED GLOBAL)
set_target_properties(gtest_win32 PROPERTIES
  IMPORTED_LOCATION "${NORVALE_DEPS_DIR}/gtest/lib/libgtest.a"
  INTERFACE_INCLUDE_DIRECTORIES "${NORVALE_DEPS_DIR}/gtest/include")
add_library(gtest_main_win32 STATIC IMPORTED GLOBAL)
set_target_properties(gtest_main_win32 PROPERTIES
  IMPORTED_LOCATION "${NORVALE_DEPS_DIR}/gtest/lib/libgtest_main.a"
  INTERFACE_LINK_LIBRARIES gtest_win32)
