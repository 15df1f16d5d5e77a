// Refuses to install over a newer product: the installer's own file version
// against that of "VXVer.dll" in the installed product folder.
#include <windows.h>

#include <vector>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "install/checks/version_check.h"
#include "productlib/product_files.h"

namespace norvale {

// Any failure to size, read or query the version resource gives no version, which the comparison
// treats as allowing the install.
std::optional<FileVersion> ReadFixedFileVersion(const std::wstring& path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  // Larger version blocks than any of ours are not read at all.
  if (size == 0 || size > 8191) return std::nullopt;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // Querying the root block yields a pointer into block; a length shorter than the fixed structure
  // counts as no version.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  return FileVersion{info->dwFileVersionMS, info->dwFileVersionLS};
}

bool InstalledVersionAllows(const std::optional<FileVersion>& installer,
                            const std::optional<FileVersion>& installed) {
  if (!installer || !installed) return true;
  // The ms half decides first, and the ls half only on a tie; equal versions pass. Example: ms
  // 0x00010002 on both sides, installer ls 0x00030004 against installed 0x00030005, gives false.
  if (installer->ms != installed->ms) return installer->ms > installed->ms;
  return installer->ls >= installed->ls;
}

std::wstring InstalledFolderForVersionCheck() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe",
               KEY_READ) != ERROR_SUCCESS)
    return std::wstring();
  std::wstring folder = key.ReadString(L"Path", 4096).value_or(L"");
  // A value read up to 4096 characters is still refused at MAX_PATH or more; the added backslash
  // lets the library name be appended directly.
  if (folder.empty() || folder.size() >= MAX_PATH) return std::wstring();
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

bool CheckInstalledVersion() {
  std::wstring folder = InstalledFolderForVersionCheck();
  // No installed product, or an own path that is unreadable or truncated, lets the install go on.
  if (folder.empty()) return true;
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return true;
  return InstalledVersionAllows(ReadFixedFileVersion(self),
                                ReadFixedFileVersion(folder + product_file::kVersionLibrary));
}

}  // namespace norvale
