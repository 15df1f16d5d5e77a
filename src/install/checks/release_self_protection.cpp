// Releases the installed product's self-protection before its files are
// replaced, through the product's own tool.
#include <windows.h>
#include <shellapi.h>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/checks/os_capability.h"
#include "install/checks/release_self_protection.h"
#include "install/files/installed_file.h"

namespace norvale {

bool ReleaseSelfProtection(const std::wstring& install_folder) {
  if (!IsDriverCapableOs()) return true;
  std::wstring tool = JoinPath(install_folder, L"safemon\\NorvaleSPTool.exe");
  DWORD attributes = GetFileAttributesW(tool.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;

  // The earlier product's tool runs elevated before the copy: it must be
  // vouched for, and it stays held from that check to its start so that no
  // other file can take its place in between.
  CHeldInstalledFile held;
  if (!AcceptProof("protection", tool, held.ProveEarlier(tool))) return false;

  std::wstring quoted = L"\"" + tool + L"\"";
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = quoted.c_str();
  info.lpParameters = L"/disablesp 3";
  info.nShow = SW_SHOW;
  if (!ShellExecuteExW(&info) || !info.hProcess) return false;
  UniqueHandle process(info.hProcess);
  held.Release();
  if (WaitForSingleObject(process.get(), kSelfProtectionToolLimitMs) != WAIT_OBJECT_0) {
    // A tool that hangs must not hold a rollout: the update ends (114), and the
    // tool is ended too, so that no orphan keeps a deployment tool waiting.
    TerminateProcess(process.get(), 1);
    return false;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return false;
  return code != kSelfProtectionRefused;
}

}  // namespace norvale
