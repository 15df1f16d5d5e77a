// The finish step on its own thread, its questions asked on the window's.
#include "ui/background_finish.h"

#include <objbase.h>

#include "install/procedure/finish_install.h"
#include "install/procedure/install_host.h"
#include "ui/window_install_host.h"

namespace norvale {
namespace {

struct FinishQuestion {
  enum Kind { kRestart, kTell, kConfirm } kind;
  HWND owner;
  const wchar_t* key;
  bool answer;
};

// The engine's questions handed to the window's thread, where the boxes
// belong; a window already gone answers no (restart later, cancel).
class CWindowThreadHost final : public IInstallHost {
 public:
  explicit CWindowThreadHost(HWND window) : window_(window) {}

  bool AskRestartNow(HWND owner) override {
    return Ask({FinishQuestion::kRestart, owner, nullptr});
  }
  void Tell(const wchar_t* key) override { Ask({FinishQuestion::kTell, nullptr, key}); }
  bool Confirm(const wchar_t* key) override {
    return Ask({FinishQuestion::kConfirm, nullptr, key});
  }
  // The silent window belongs to the silent path only.
  bool OpenSilentWindow() override { return false; }
  HWND silent_window() const override { return nullptr; }
  void RunSilentWindow() override {}

 private:
  bool Ask(FinishQuestion question) {
    question.answer = false;
    ::SendMessageW(window_, kFinishQuestionMessage, 0, reinterpret_cast<LPARAM>(&question));
    return question.answer;
  }
  HWND window_;
};

// Starting the product goes through the shell, which wants COM on its thread.
struct ComForThisThread {
  ComForThisThread()
      : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComForThisThread() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;
  HRESULT result;
};

}  // namespace

bool CBackgroundFinish::Start(HWND window) {
  if (thread_.valid()) return false;
  window_ = window;
  thread_.reset(CreateThread(nullptr, 0, &Run, this, 0, nullptr));
  return thread_.valid();
}

void CBackgroundFinish::Join() {
  if (!thread_.valid()) return;
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
}

DWORD WINAPI CBackgroundFinish::Run(void* param) {
  auto* self = static_cast<CBackgroundFinish*>(param);
  {
    ComForThisThread com;
    CWindowThreadHost host(self->window_);
    FinishInstall(self->window_, host);
  }
  ::PostMessageW(self->window_, kFinishDoneMessage, 0, 0);
  return 0;
}

LRESULT AnswerFinishQuestion(LPARAM question) {
  auto* asked = reinterpret_cast<FinishQuestion*>(question);
  if (!asked) return 0;
  CWindowInstallHost host;
  switch (asked->kind) {
    case FinishQuestion::kRestart:
      asked->answer = host.AskRestartNow(asked->owner);
      break;
    case FinishQuestion::kTell:
      host.Tell(asked->key);
      break;
    case FinishQuestion::kConfirm:
      asked->answer = host.Confirm(asked->key);
      break;
  }
  return 0;
}

}  // namespace norvale
