// The request thread, its deadline and the disposal of the cached answer.
#include "report/report_request.h"

#include "common/unique_handle.h"

namespace norvale {
namespace {

constexpr DWORD kCacheNameChars = 1000;

// Whether the deadline (a tick count) has passed; wrap-around safe.
bool Passed(DWORD deadline) { return static_cast<LONG>(GetTickCount() - deadline) >= 0; }

void RequestWithDeadline(const std::wstring& url) {
  wchar_t cached[kCacheNameChars] = {};
  UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done) {
    RequestAndDiscard(url);
    return;
  }
  CUrlCallback callback(done.get(), GetTickCount() + kRequestDeadlineMs);
  HRESULT hr =
      URLDownloadToCacheFileW(nullptr, url.c_str(), cached, kCacheNameChars, 0, &callback);
  WaitForSingleObject(done.get(), kRequestDeadlineMs);
  if (SUCCEEDED(hr) && !callback.aborted() && cached[0]) DeleteFileW(cached);
}

DWORD WINAPI RequestThread(void* param) {
  std::wstring* url = static_cast<std::wstring*>(param);
  // Each request thread talks to urlmon on its own apartment.
  bool com = SUCCEEDED(CoInitialize(nullptr));
  RequestWithDeadline(*url);
  if (com) CoUninitialize();
  return 0;
}

}  // namespace

HRESULT CUrlCallback::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback)) {
    *object = static_cast<IBindStatusCallback*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CUrlCallback::OnProgress(ULONG, ULONG, ULONG status, LPCWSTR) {
  if (deadline_ != 0 && Passed(deadline_)) {
    SetEvent(done_);
    aborted_ = true;
    return E_ABORT;
  }
  if (status == BINDSTATUS_ENDDOWNLOADDATA || status == BINDSTATUS_ENDDOWNLOADCOMPONENTS)
    SetEvent(done_);
  return S_OK;
}

HRESULT CUrlCallback::OnStopBinding(HRESULT, LPCWSTR) {
  SetEvent(done_);
  return S_OK;
}

bool SendReportRequest(const std::wstring& url, DWORD wait_ms) {
  // The thread may be ended at the deadline, so the address it reads must
  // outlive it: the copy is leaked then rather than freed under its feet.
  auto* copy = new std::wstring(url);
  UniqueHandle thread(CreateThread(nullptr, 0, &RequestThread, copy, 0, nullptr));
  if (!thread) {
    delete copy;
    return false;
  }
  if (WaitForSingleObject(thread.get(), wait_ms) == WAIT_TIMEOUT)
    TerminateThread(thread.get(), static_cast<DWORD>(-1));
  else
    delete copy;
  return true;
}

void RequestAndDiscard(const std::wstring& url) {
  wchar_t cached[kCacheNameChars] = {};
  if (SUCCEEDED(URLDownloadToCacheFileW(nullptr, url.c_str(), cached, kCacheNameChars, 0, nullptr)) &&
      cached[0])
    DeleteFileW(cached);
}

}  // namespace norvale
