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

// Records the failure and makes the enclosing function return false.
#define IMAGE_FAIL(text)                               \
  do {                                                 \
    ::norvale::SetImageLastError(__FILE__, __LINE__, text); \
    return false;                                      \
  } while (0)
