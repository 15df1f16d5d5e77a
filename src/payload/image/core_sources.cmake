# The platform-neutral part of the image verifier, shared by the Win32 library
# and the native host programs (signing tool, sanitizer runs).
set(NORVALE_IMAGE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VXImageHlp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VXCheckCertificate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_last_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_verify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rsa_public.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sha256.cpp)
# Native programs add the project's MD5, which the Win32 build takes from norvale_common.
set(NORVALE_IMAGE_MD5_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../../common/md5.cpp)
