// The verifier's per-thread record of its last failure: source unit, line and
// a short text, so that a refused product file can be explained afterwards.
#pragma once

namespace norvale {

struct ImageLastError {
  const char* unit = "";  // file name without folder
  int line = 0;
  const char* text = "";
};

// Records a failure; keeps the thread's last-error value and errno as they were.
void SetImageLastError(const char* file, int line, const char* text);
ImageLastError GetImageLastError();
void ClearImageLastError();

}  // namespace norvale

// The unit's bare name where the compiler gives it: a path would put the
// build's folders into the binary, and a release must not depend on where
// or how (through the compiler cache's relative paths or not) it was built.
#ifdef __FILE_NAME__
#define IMAGE_SOURCE_UNIT __FILE_NAME__
#else
#define IMAGE_SOURCE_UNIT __FILE__
#endif

// Records the failure and makes the enclosing function return false.
#define IMAGE_FAIL(text)                                             \
  do {                                                               \
    ::norvale::SetImageLastError(IMAGE_SOURCE_UNIT, __LINE__, text); \
    return false;                                                    \
  } while (0)
