// Fire-and-forget report requests through the system's URL download service:
// the answer is discarded and a slow endpoint costs a bounded wait.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include <string>

namespace norvale {

// Bind-status callback that ends a download at its deadline and signals an
// event when the data is in or the binding stopped. It lives on the stack of
// the requesting thread, so reference counting does nothing.
class CUrlCallback : public IBindStatusCallback {
 public:
  // `deadline_tick` is a GetTickCount value; 0 means none.
  CUrlCallback(HANDLE done_event, DWORD deadline_tick)
      : done_(done_event), deadline_(deadline_tick) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 0; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progress_max, ULONG status,
                                       LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override;
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

  bool aborted() const { return aborted_; }

 private:
  HANDLE done_;
  DWORD deadline_;
  bool aborted_ = false;
};

// How long a request with a callback may take before it is aborted.
constexpr DWORD kRequestDeadlineMs = 3000;

// Requests `url` on a thread of its own and waits for it at most `wait_ms`;
// a thread still running then is ended. False only when no thread could start.
bool SendReportRequest(const std::wstring& url, DWORD wait_ms);

// Downloads `url` into the cache without a callback and deletes the copy
// (the answer means nothing); for the result report, whose caller bounds it.
void RequestAndDiscard(const std::wstring& url);

}  // namespace norvale
