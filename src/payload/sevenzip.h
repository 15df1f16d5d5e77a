// 7-Zip's published archive interfaces, included in the order they need.
// Only the payload's own files include this; callers see archive_extract.h.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "7zip/Archive/IArchive.h"
#include "7zip/IPassword.h"
#include "7zip/IStream.h"
#include "Common/MyCom.h"

namespace norvale {

// A 7-Zip object's reference count; the object deletes itself at zero.
// Atomic because the codec library may hold streams on its own threads.
class CComRefCount {
 public:
  ULONG Add() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG Remove() { return static_cast<ULONG>(InterlockedDecrement(&count_)); }

 private:
  LONG count_ = 0;
};

// The HRESULT of a Win32 error code; E_FAIL when there is none.
inline HRESULT HresultFromError(DWORD error) {
  return error == 0 ? E_FAIL : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

}  // namespace norvale
