# Signing keys and image signing for the build.
#
# Development keys are generated into <build>/signing-keys on the first build.
# NORVALE_SIGNING_KEYS_DIR names a folder of production keys instead (the same
# PEM file names: block, production, test, resource, machine); nothing is
# generated into it. The verifier's built-in public keys are generated from
# whichever keys are in use, so signed images and the installer always agree.
set(NORVALE_SIGNING_KEYS_DIR "" CACHE PATH "Folder of production signing keys (empty: development keys)")
if(NORVALE_SIGNING_KEYS_DIR)
  set(NORVALE_KEYS_DIR ${NORVALE_SIGNING_KEYS_DIR})
  set(_genkeys_cmd)
else()
  set(NORVALE_KEYS_DIR ${CMAKE_BINARY_DIR}/signing-keys)
  set(_genkeys_cmd COMMAND ${NORVALE_VXSIGN} genkeys ${NORVALE_KEYS_DIR})
endif()
set(NORVALE_IMAGE_KEYS_SOURCE ${CMAKE_BINARY_DIR}/generated/image_keys.cpp)

# Runs on every build; both steps leave existing files untouched when nothing changed.
add_custom_target(norvale_signing_keys
  ${_genkeys_cmd}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${NORVALE_VXSIGN} pubsource ${NORVALE_KEYS_DIR} ${NORVALE_IMAGE_KEYS_SOURCE}
  BYPRODUCTS ${NORVALE_IMAGE_KEYS_SOURCE}
  COMMENT "Signing keys in ${NORVALE_KEYS_DIR}"
  VERBATIM)
add_dependencies(norvale_signing_keys host_tools)
set_source_files_properties(${NORVALE_IMAGE_KEYS_SOURCE} PROPERTIES GENERATED TRUE)

# norvale_sign_image(<target> [CARRIER block|cert1|cert2|cert3|resource])
# Signs the target's file in place right after it is linked (default: block).
function(norvale_sign_image target)
  cmake_parse_arguments(S "" "CARRIER" "" ${ARGN})
  if(NOT S_CARRIER)
    set(S_CARRIER block)
  endif()
  add_dependencies(${target} norvale_signing_keys)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${NORVALE_VXSIGN} sign --keys ${NORVALE_KEYS_DIR} --carrier ${S_CARRIER} $<TARGET_FILE:${target}>
    COMMENT "Signing ${target} (${S_CARRIER})"
    VERBATIM)
endfunction()
