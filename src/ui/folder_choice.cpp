// Decisions about the install folder the options window shows.
#include "ui/folder_choice.h"

#include <shlwapi.h>

namespace norvale {

SpaceLine DescribeFreeSpace(ULONGLONG free_bytes, ULONGLONG total_bytes) {
  const double free_mb = static_cast<double>(free_bytes) / 1048576.0;
  const double size_gb = static_cast<double>(total_bytes) / 1073741824.0;
  SpaceLine line;
  // For example, 524,288,000 bytes is 500 MB, so disk_text2 is used with 500. Two GiB is 2048 MB,
  // so disk_text is used with 2.0.
  if (free_mb < 1000.0) {
    line.format_key = L"disk_text2";
    line.free_amount = free_mb;
  } else {
    line.format_key = L"disk_text";
    line.free_amount = static_cast<double>(free_bytes) / 1073741824.0;
  }
  line.size_gb = size_gb;
  // Exactly 300,000,000 bytes free already counts as too small.
  line.too_small = free_bytes <= kMinimumFreeBytes;
  return line;
}

std::wstring FolderRoot(const std::wstring& folder) {
  if (folder.empty()) return std::wstring();
  // Only the first character is used. For example, "D:\Apps" gives "D:\".
  return std::wstring(1, folder[0]) + L":\\";
}

const wchar_t* ChosenFolderProblem(const std::wstring& path, bool is_directory) {
  // The checks run in this order, so a missing folder is reported before its length or a network
  // prefix. A 101-character path earns ERROR_TOO_LANG.
  if (!is_directory) return L"ERROR_NOTWRITEABLE";
  if (path.size() > kMaxChosenFolderLength) return L"ERROR_TOO_LANG";
  if (path.compare(0, 2, L"\\\\") == 0) return L"ERROR_NOUDISK";
  return nullptr;
}

std::wstring InstallFolderBelow(const std::wstring& chosen) {
  wchar_t combined[MAX_PATH] = {};
  // For example, "D:\Apps" becomes "D:\Apps\Norvale\Vanta Security". If PathCombineW fails, the
  // result is an empty string.
  if (!PathCombineW(combined, chosen.c_str(), L".\\Norvale\\Vanta Security")) return {};
  return combined;
}

}  // namespace norvale
