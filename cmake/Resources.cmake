# Build steps that turn files into the installer's resources: containers,
# signed product images, and the list of resources linked into Installer.exe.

# norvale_pack_container(<output> <input> [extra dependencies...])
# Packs <input> into an "amzl" container with tools/amzlpack.
function(norvale_pack_container out in)
  add_custom_command(OUTPUT ${out}
    COMMAND ${NORVALE_AMZLPACK} ${in} ${out}
    DEPENDS ${in} host_tools ${NORVALE_AMZLPACK} ${ARGN}
    COMMENT "Packing ${in}")
endfunction()

# norvale_installer_resource(<type> <id> <file>)
# One line per resource of Installer.exe; the file may be generated in the
# same directory (src/resources).
function(norvale_installer_resource type id file)
  set_property(GLOBAL APPEND PROPERTY NORVALE_INSTALLER_RESOURCE_LINES "${id} ${type} \"${file}\"")
  set_property(GLOBAL APPEND PROPERTY NORVALE_INSTALLER_RESOURCE_FILES "${file}")
endfunction()

# A release build (tools/release.sh): the product's own folder and version,
# given as cache options of a build folder of its own, replace the stand-in's
# archive, file manifest and version; the stand-in stays the payload of every
# other build.
set(NORVALE_PRODUCT_DROP "" CACHE PATH "The product's folder to carry as the payload (empty: the stand-in)")
set(NORVALE_RELEASE_VERSION "" CACHE STRING "The release's version, four numbers (empty: src/resources/version.h)")
if(NORVALE_PRODUCT_DROP AND NOT NORVALE_RELEASE_VERSION)
  message(FATAL_ERROR "NORVALE_PRODUCT_DROP needs NORVALE_RELEASE_VERSION: the installer's version is the product's")
endif()
if(NORVALE_RELEASE_VERSION)
  if(NOT NORVALE_RELEASE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "NORVALE_RELEASE_VERSION ${NORVALE_RELEASE_VERSION} is not four numbers")
  endif()
  foreach(_part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    if(_part GREATER 65535)
      message(FATAL_ERROR "NORVALE_RELEASE_VERSION ${NORVALE_RELEASE_VERSION}: ${_part} is above 65535")
    endif()
  endforeach()
  set(NORVALE_RELEASE_VERSION_DIR ${CMAKE_BINARY_DIR}/generated/release)
  set(NORVALE_VERSION_HEADER ${NORVALE_RELEASE_VERSION_DIR}/release_version.h)
  string(REPLACE "." ", " _comma ${NORVALE_RELEASE_VERSION})
  file(CONFIGURE OUTPUT ${NORVALE_VERSION_HEADER} CONTENT
"// The release's version, written by the build from NORVALE_RELEASE_VERSION.
#pragma once
#define NORVALE_VERSION_COMMA ${_comma}
#define NORVALE_VERSION_TEXT \"${NORVALE_RELEASE_VERSION}\"
")
else()
  set(NORVALE_VERSION_HEADER ${CMAKE_SOURCE_DIR}/src/resources/version.h)
endif()
if(NORVALE_PRODUCT_DROP)
  # The same sources, folder, version and keys give the same bytes in any
  # build folder: no link time in the PE headers, no build paths in the code.
  add_link_options(-Wl,--no-insert-timestamp)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=src;-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
  set(NORVALE_PAYLOAD_DIR ${CMAKE_BINARY_DIR}/release)
  set(NORVALE_PAYLOAD_ARCHIVE ${NORVALE_PAYLOAD_DIR}/product.7z)
  set(NORVALE_PAYLOAD_MANIFEST ${NORVALE_PAYLOAD_DIR}/file_manifest.ini)
  set(NORVALE_PAYLOAD_BASE_LIBRARY ${NORVALE_PRODUCT_DROP}/Devavirozir.dll)
  set(NORVALE_PAYLOAD_TARGET release_payload)
else()
  set(NORVALE_PAYLOAD_ARCHIVE ${CMAKE_BINARY_DIR}/product/tree/product.7z)
  set(NORVALE_PAYLOAD_MANIFEST ${CMAKE_BINARY_DIR}/product/tree/file_manifest.ini)
  set(NORVALE_PAYLOAD_BASE_LIBRARY ${CMAKE_BINARY_DIR}/bin/Devavirozir.dll)
  set(NORVALE_PAYLOAD_TARGET product_archive)
endif()
# The installer's configuration and maintenance script (empty: the ones in src/resources).
set(NORVALE_CONFIG_INI "" CACHE FILEPATH "The installer's configuration (empty: src/resources/config/installer.ini)")
set(NORVALE_MAINTENANCE_SCRIPT "" CACHE FILEPATH "The maintenance script (empty: src/resources/maintenance/script.ini)")
if(NOT NORVALE_CONFIG_INI)
  set(NORVALE_CONFIG_SOURCE ${CMAKE_SOURCE_DIR}/src/resources/config/installer.ini)
else()
  set(NORVALE_CONFIG_SOURCE ${NORVALE_CONFIG_INI})
endif()
if(NOT NORVALE_MAINTENANCE_SCRIPT)
  set(NORVALE_MAINTENANCE_SOURCE ${CMAKE_SOURCE_DIR}/src/resources/maintenance/script.ini)
else()
  set(NORVALE_MAINTENANCE_SOURCE ${NORVALE_MAINTENANCE_SCRIPT})
endif()
