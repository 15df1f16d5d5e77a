// Thread-local storage of the verifier's last failure.
#include "payload/image/image_last_error.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace norvale {
namespace {

// Each thread keeps its own record. Unit and text are stored as pointers, so they must point at
// strings that outlive the record, such as the literals IMAGE_FAIL passes.
thread_local ImageLastError t_last_error;

// Keeps what follows the last slash or backslash; the result points into the same string.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

}  // namespace

void SetImageLastError(const char* file, int line, const char* text) {
  // Saved and restored so a caller reading errno or the Win32 error after a failure sees the value
  // left by the failing call.
  int saved_errno = errno;
#ifdef _WIN32
  DWORD saved_error = GetLastError();
#endif
  t_last_error.unit = BaseName(file);
  t_last_error.line = line;
  t_last_error.text = text;
#ifdef _WIN32
  SetLastError(saved_error);
#endif
  errno = saved_errno;
}

// The copy still points at the same strings.
ImageLastError GetImageLastError() { return t_last_error; }

void ClearImageLastError() { t_last_error = ImageLastError(); }

}  // namespace norvale
