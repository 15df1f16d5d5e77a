// The damaged-file notice: language choice, the warning box and what follows
// the user's answer.
#include "report/damaged_file_notice.h"

#include "common/folders.h"
#include "common/reg_key.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "productlib/product_files.h"
#include "productlib/trusted_files.h"
#include "report/browser_launch.h"
#include "report/report_result.h"

namespace norvale {

std::wstring DamagedFileNoticeLanguage(const std::vector<std::wstring>& folders) {
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    std::wstring ini = JoinPath(folder, product_file::kProductConfig);
    if (!IsFile(ini)) continue;
    wchar_t language[64] = {};
    GetPrivateProfileStringW(L"UI", L"language", L"en", language, 64, ini.c_str());
    return language[0] ? language : L"en";
  }
  return L"en";
}

std::vector<std::wstring> DamagedFileNoticeFolders() {
  std::vector<std::wstring> folders;
  folders.push_back(ProductFolder());
  wchar_t program[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) {
    std::wstring folder = FolderOf(program);
    folders.push_back(folder);
    folders.push_back(FolderOf(folder));
  }
  return folders;
}

void ShowDamagedFileNotice(const std::wstring& path) {
  // A silent run often has nobody at the screen (SYSTEM, no desktop): a box
  // nobody answers would stop the run for good. It counts as declined.
  if (Config().silent) {
    if (ReadUserExperienceConsent() != 0) ReportDamagedFile(path, false);
    return;
  }
  const DamagedFileTexts& texts =
      DamagedFileNoticeTexts(DamagedFileNoticeLanguage(DamagedFileNoticeFolders()));
  std::wstring message = texts.message + path;
  const UINT type = MB_YESNO | MB_ICONWARNING;
  int answer = MessageBoxW(GetActiveWindow(), message.c_str(), texts.caption, type);
  // The box fails when its owner goes away under it; the notice must still be
  // seen, so it shows again on its own.
  if (answer == 0) answer = MessageBoxW(nullptr, message.c_str(), texts.caption, type);
  bool accepted = answer == IDYES;
  if (accepted) OpenDownloadPage();
  // Reports go out unless the user explicitly declined them.
  if (ReadUserExperienceConsent() != 0) ReportDamagedFile(path, accepted);
}

}  // namespace norvale
