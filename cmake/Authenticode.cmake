# Authenticode signing of Installer.exe, the build's last step on the file.
#
# By default a development root and code-signing certificate are made once in
# <build>/authenticode; NORVALE_AUTHENTICODE_PFX or NORVALE_AUTHENTICODE_PKCS11_*
# name a production key instead. NORVALE_AUTHENTICODE_TIMESTAMP_URL adds an
# RFC 3161 time stamp, without which the signature stops verifying when the
# certificate expires.
find_program(NORVALE_OSSLSIGNCODE osslsigncode REQUIRED)
set(NORVALE_AUTHENTICODE_PFX "" CACHE FILEPATH "Production code-signing PFX (empty: development certificate)")
set(NORVALE_AUTHENTICODE_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token holding the production key")
set(NORVALE_AUTHENTICODE_PKCS11_KEY "" CACHE STRING "pkcs11: URI of the production key on the token")
set(NORVALE_AUTHENTICODE_CERTS "" CACHE FILEPATH "PEM certificate chain that goes with the PKCS#11 key")
set(NORVALE_AUTHENTICODE_PASSWORD_FILE "" CACHE FILEPATH "File whose first line is the PFX password or the token PIN")
set(NORVALE_AUTHENTICODE_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server (empty: no time stamp)")
set(NORVALE_AUTHENTICODE_ROOT "" CACHE FILEPATH "Root certificate the signature test checks a production signature against")

set(_sign ${CMAKE_SOURCE_DIR}/tools/authenticode-sign.sh)
if(NORVALE_AUTHENTICODE_PFX AND NORVALE_AUTHENTICODE_PKCS11_MODULE)
  message(FATAL_ERROR "Give NORVALE_AUTHENTICODE_PFX or NORVALE_AUTHENTICODE_PKCS11_MODULE, not both")
elseif(NORVALE_AUTHENTICODE_PFX)
  set(_key_args --pkcs12 ${NORVALE_AUTHENTICODE_PFX})
  set(NORVALE_AUTHENTICODE_TRUST_ROOT ${NORVALE_AUTHENTICODE_ROOT})
elseif(NORVALE_AUTHENTICODE_PKCS11_MODULE)
  if(NOT NORVALE_AUTHENTICODE_PKCS11_KEY OR NOT NORVALE_AUTHENTICODE_CERTS)
    message(FATAL_ERROR "A PKCS#11 key needs NORVALE_AUTHENTICODE_PKCS11_KEY and NORVALE_AUTHENTICODE_CERTS")
  endif()
  set(_key_args --pkcs11-module ${NORVALE_AUTHENTICODE_PKCS11_MODULE}
                --certs ${NORVALE_AUTHENTICODE_CERTS} --key ${NORVALE_AUTHENTICODE_PKCS11_KEY})
  set(NORVALE_AUTHENTICODE_TRUST_ROOT ${NORVALE_AUTHENTICODE_ROOT})
else()
  set(_dev ${CMAKE_BINARY_DIR}/authenticode)
  set(_key_args --certs ${_dev}/signer.pem --key ${_dev}/signer.key)
  set(NORVALE_AUTHENTICODE_TRUST_ROOT ${_dev}/root.pem)
  add_custom_target(norvale_authenticode_cert
    COMMAND ${CMAKE_SOURCE_DIR}/tools/authenticode-devcert.sh ${_dev}
    BYPRODUCTS ${_dev}/root.pem ${_dev}/signer.pem ${_dev}/signer.key
    COMMENT "Development Authenticode certificate in ${_dev}"
    VERBATIM)
endif()
# A fixed signing time makes the signature the same bytes on every run with
# the same key (a reproducible release).
set(NORVALE_SOURCE_DATE_EPOCH "" CACHE STRING "Signing time in seconds since 1970 (empty: the time of signing)")
if(NORVALE_SOURCE_DATE_EPOCH)
  list(APPEND _key_args --time ${NORVALE_SOURCE_DATE_EPOCH})
endif()
if(NORVALE_AUTHENTICODE_PASSWORD_FILE)
  list(APPEND _key_args --pass-file ${NORVALE_AUTHENTICODE_PASSWORD_FILE})
endif()
# norvale_authenticode_sign(<target>): called after every other step that
# writes the target's file (the maker's signature first), since any later
# change to the file would break the Authenticode digest.
function(norvale_authenticode_sign target)
  if(TARGET norvale_authenticode_cert)
    add_dependencies(${target} norvale_authenticode_cert)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${_sign} $<TARGET_FILE:${target}> ${_key_args} --timestamp "${NORVALE_AUTHENTICODE_TIMESTAMP_URL}"
    COMMENT "Authenticode signing ${target}"
    VERBATIM)
endfunction()
