// The damaged-file notice: language choice, the warning box and what follows
// the user's answer.
#include "productlib/damaged_file_notice.h"

#include <atomic>

#include "common/folders.h"
#include "common/reg_key.h"
#include "common/wstr.h"
#include "productlib/trusted_files.h"
#include "report/browser_launch.h"
#include "report/report_result.h"

namespace norvale {
namespace {

// Held atomically so that SetDamagedFileNoticeBox can swap it while another thread shows the
// notice.
std::atomic<NoticeBoxFn> g_notice_box{&MessageBoxW};

}  // namespace

// The first folder that has a config.ini decides the language. An empty language value there falls
// back to "en" rather than moving on to the next folder.
std::wstring DamagedFileNoticeLanguage(const std::vector<std::wstring>& folders) {
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    std::wstring ini = JoinPath(folder, L"config.ini");
    if (!IsFile(ini)) continue;
    wchar_t language[64] = {};
    GetPrivateProfileStringW(L"UI", L"language", L"en", language, 64, ini.c_str());
    return language[0] ? language : L"en";
  }
  return L"en";
}

// The product folder is tried first, then the program's folder, then its parent. A failed or
// possibly truncated module path skips the last two.
std::vector<std::wstring> DamagedFileNoticeFolders() {
  std::vector<std::wstring> folders;
  folders.push_back(ProductFolder());
  wchar_t program[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  // A result of MAX_PATH + 1 means the path was cut off.
  if (n > 0 && n <= MAX_PATH) {
    std::wstring folder = FolderOf(program);
    folders.push_back(folder);
    folders.push_back(FolderOf(folder));
  }
  return folders;
}

void ShowDamagedFileNotice(const std::wstring& path) {
  const DamagedFileTexts& texts =
      DamagedFileNoticeTexts(DamagedFileNoticeLanguage(DamagedFileNoticeFolders()));
  std::wstring message = texts.message + path;
  NoticeBoxFn box = g_notice_box.load();
  UINT type = MB_YESNO | MB_ICONWARNING;
  int answer = box(GetActiveWindow(), message.c_str(), texts.caption, type);
  // A result of 0 means the box could not be shown, so it is retried without an owner window.
  if (answer == 0) answer = box(nullptr, message.c_str(), texts.caption, type);
  bool accepted = answer == IDYES;
  if (accepted) OpenDownloadPage();
  // Reports go out unless the user explicitly declined them.
  if (ReadUserExperienceConsent() != 0) ReportDamagedFile(path, accepted);
}

// Passing null restores MessageBoxW.
void SetDamagedFileNoticeBox(NoticeBoxFn box) { g_notice_box.store(box ? box : &MessageBoxW); }

}  // namespace norvale
