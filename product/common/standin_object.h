// The IUnknown part of the stand-ins' COM-style objects: reference counting
// and a QueryInterface that answers IUnknown only.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace norvale {
namespace standin {

template <typename Interface>
class CStandInObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *object = static_cast<IUnknown*>(this);
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  virtual ~CStandInObject() = default;

 private:
  LONG references_ = 1;
};

}  // namespace standin
}  // namespace norvale
