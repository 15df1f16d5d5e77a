// The upgrade prompt's decisions and the product mark in the user's hive.
#include "ui/upgrade_prompt.h"

#include "common/reg_key.h"
#include "common/wstr.h"
#include "install/checks/version_check.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

constexpr wchar_t kExperienceKey[] = L"Software\\NorvaleVantaSecurity\\Experience";
constexpr DWORD kShowUpgradeTip = 8;

}  // namespace

UpgradeMark UpgradeMarkFor(DWORD major, DWORD minor) {
  // Version 4.9, 5.0 and 5.1 get the prompt value, 5.2 gets the tips bit, and 5.3 and 6.0 get
  // nothing.
  if (major < 5 || (major == 5 && minor <= 1)) return UpgradeMark::kUpgradePrompt;
  if (major == 5 && minor == 2) return UpgradeMark::kShowTipsBit;
  return UpgradeMark::kNone;
}

bool IsSilentUpgrade(bool update_mode, bool silent) { return update_mode && silent; }

const wchar_t* EndSessionTextKey(bool logoff) {
  return logoff ? L"ID_UPDATE_PROMPT_LOGOFF" : L"ID_UPDATE_PROMPT";
}

std::wstring FitText(const std::wstring& text, size_t capacity) {
  // Capacity counts the terminator, so at most capacity - 1 characters are kept. With capacity 64,
  // a 70-character text keeps 63 and a 63-character text is unchanged.
  if (capacity == 0) return std::wstring();
  return text.size() < capacity ? text : text.substr(0, capacity - 1);
}

bool ApplyUpgradeMark(UpgradeMark mark) {
  // No mark means success without touching the registry.
  if (mark == UpgradeMark::kNone) return true;
  RegKey key;
  if (key.Create(HKEY_CURRENT_USER, kExperienceKey, KEY_QUERY_VALUE | KEY_SET_VALUE) !=
      ERROR_SUCCESS)
    return false;
  if (mark == UpgradeMark::kUpgradePrompt) return key.WriteDword(L"UpgradePrompt", 1) == ERROR_SUCCESS;
  // A missing ShowTipsValue reads as 0. The OR keeps the other bits, and applying the mark again
  // leaves the value unchanged.
  DWORD tips = key.ReadDword(L"ShowTipsValue").value_or(0);
  return key.WriteDword(L"ShowTipsValue", tips | kShowUpgradeTip) == ERROR_SUCCESS;
}

void MarkProductForUpgradeNotice(const std::wstring& product_folder) {
  // An empty folder does nothing.
  if (product_folder.empty()) return;
  std::optional<FileVersion> version =
      ReadFixedFileVersion(JoinPath(product_folder, product_file::kVersionLibrary));
  if (!version) return;
  // The high word of `ms` is the major version and the low word the minor, so 5 and 2 give
  // kShowTipsBit.
  ApplyUpgradeMark(UpgradeMarkFor(HIWORD(version->ms), LOWORD(version->ms)));
}

}  // namespace norvale
