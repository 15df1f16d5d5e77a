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

// IUnknown for an object handed to the codec library: `Self` derives from
// this with the interfaces it implements and answers FindInterface(iid) with
// the matching interface pointer, or null. The object deletes itself when
// the last reference goes; the count is atomic because the codec library may
// hold streams on its own threads.
template <typename Self, typename... Interfaces>
class CComObject : public Interfaces... {
 public:
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    *out = static_cast<Self*>(this)->FindInterface(iid);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = static_cast<ULONG>(InterlockedDecrement(&refs_));
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 protected:
  CComObject() = default;
  ~CComObject() = default;

 private:
  LONG refs_ = 0;
};

// The HRESULT of a Win32 error code; E_FAIL when there is none.
inline HRESULT HresultFromError(DWORD error) {
  return error == 0 ? E_FAIL : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

}  // namespace norvale
