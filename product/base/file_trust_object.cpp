// The base library's file-trust object, verifying with the same signature
// verifier the installer uses.
#include "file_trust_object.h"

#include <new>

#include "payload/image/image_signature.h"
#include "standin_object.h"
#include "standin_record.h"

namespace norvale {
namespace standin {
namespace {

class CFileTrust final : public CStandInObject<IFileTrust> {
 public:
  // The outcome is kept in kind_, so GetProperty answers for the most recent CheckFile on this
  // object.
  LONG STDMETHODCALLTYPE CheckFile(const wchar_t* path, DWORD flags) override {
    int kind = kImageKindNone;
    bool verified = path && CheckImageSignature(path, &kind);
    // A failed check resets kind_ even if the verifier filled in a kind, so an unverified file
    // reports 0 for every property.
    kind_ = verified ? kind : kImageKindNone;
    RecordCall(L"Devavirozir.dll", L"FileTrust.CheckFile",
               {Arg(path), Arg(static_cast<long long>(flags)), Arg(static_cast<long long>(kind_))});
    // The answer is 1 or 0, not an HRESULT.
    return verified ? 1 : 0;
  }

  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, DWORD* value) override {
    // A null out-pointer is refused before anything is read or recorded.
    if (!value) return E_POINTER;
    *value = TrustPropertyFor(kind_, id);
    RecordCall(L"Devavirozir.dll", L"FileTrust.GetProperty",
               {Arg(static_cast<long long>(id)), HexArg(*value)});
    return S_OK;
  }

 private:
  // Private, so the object is destroyed only through Release when its count reaches zero; it must
  // live on the heap.
  ~CFileTrust() override = default;

  // Until the first CheckFile this is none, so every property reads 0.
  int kind_ = kImageKindNone;
};

}  // namespace

// Nothrow new yields null on allocation failure; CreateObject turns that into E_OUTOFMEMORY.
IFileTrust* NewFileTrustObject() { return new (std::nothrow) CFileTrust(); }

DWORD TrustPropertyFor(int kind, DWORD property_id) {
  switch (property_id) {
    // For example, a test entry asked for the certificate property answers 0x3000, and a
    // production entry answers 0x2000.
    case kTrustPropertyCertificate:  // test entries answer 3, production entries 2
      if (kind == kImageKindTestEntry) return 0x3000;
      if (kind == kImageKindEntry || kind == kImageKindEntryAlt) return 0x2000;
      return 0;
    case kTrustPropertyBlock:
      return kind == kImageKindBlock ? 0x30000 : 0;
    case kTrustPropertyResource:
      return kind == kImageKindResource ? 0x300 : 0;
    // Unknown property ids answer 0 whatever the kind.
    default:
      return 0;
  }
}

}  // namespace standin
}  // namespace norvale
