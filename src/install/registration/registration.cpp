// The first registration step after the copy.
#include "install/registration/registration.h"

#include <windows.h>

#include <ctime>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

constexpr wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr wchar_t kRun[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kActiveProtection[] = L"software\\NorvaleVantaSecurity\\ActiveProtection";
constexpr wchar_t kFilemon[] = L"software\\Norvalesafe\\filemon";
constexpr wchar_t kSelfProtection[] = L"SYSTEM\\CurrentControlSet\\services\\NorvaleSelfProtection";

// Creates or opens the App Paths subkey named `name` under HKEY_LOCAL_MACHINE; the default value
// (null name) gets the full program path and "Path" the folder. When the key cannot be created,
// both writes are silently dropped.
void WriteAppPath(const std::wstring& name, const std::wstring& program,
                  const std::wstring& folder) {
  RegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kAppPaths + name, KEY_SET_VALUE) != ERROR_SUCCESS) return;
  key.WriteString(nullptr, program);
  key.WriteString(L"Path", folder);
}

void SetDword(const wchar_t* subkey, const wchar_t* name, DWORD value) {
  RegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, subkey, KEY_SET_VALUE) == ERROR_SUCCESS)
    key.WriteDword(name, value);
}

// Asks only for the data size. It is true only when the value exists and holds exactly four bytes,
// so a value of another size counts as missing.
bool HasFourByteValue(const wchar_t* subkey, const wchar_t* name) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, subkey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  return RegQueryValueExW(key.get(), name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
         size == sizeof(DWORD);
}

}  // namespace

// Both parts must hold. For 6.2, 2 > 1 gives the newer tray; for 6.1, 1 is not > 1, so it gives
// the legacy tray.
std::wstring TrayProgramFor(const OsFacts& os) {
  return os.major > 5 && os.minor > 1 ? product_file::kTrayProgram
                                       : product_file::kLegacyTrayProgram;
}

// For example, folder "C:\P" and file "a.exe" give the entry "a.exe" with default value
// "C:\P\a.exe" and Path "C:\P".
void SetAppPath(const std::wstring& install_folder, const wchar_t* relative_file) {
  if (install_folder.empty() || relative_file == nullptr) return;
  WriteAppPath(FileNameOf(relative_file), install_folder + L"\\" + relative_file, install_folder);
}

void RegisterMainProgram(const std::wstring& install_folder, bool update_mode,
                         int protection_mode, const OsFacts& os) {
  RegKey run;
  // The tray path is quoted before " /start" is appended, so a folder with blanks is read as one
  // path.
  if (run.Create(HKEY_LOCAL_MACHINE, kRun, KEY_SET_VALUE) == ERROR_SUCCESS) {
    run.WriteString(L"RURavuZuze",
                    L"\"" + install_folder + L"\\" + TrayProgramFor(os) + L"\" /start");
  }
  SetAppPath(install_folder, product_file::kMainProgram);
  SetAppPath(install_folder, product_file::kLegacyTrayProgram);
  WriteAppPath(product_file::kMainProgramAlias,
               install_folder + L"\\" + product_file::kMainProgram, install_folder);
  // Written only on 32-bit Windows.
  if (!os.Is64BitWindows()) SetDword(kSelfProtection, L"i18n", 1);

  RegKey product;
  product.Create(HKEY_LOCAL_MACHINE, kProductKey, KEY_SET_VALUE);
  // Written as 1 only when missing or not four bytes, so an existing four-byte value survives both
  // fresh installs and updates.
  if (!HasFourByteValue(kUserProfileKey, L"MaskFlags")) SetDword(kUserProfileKey, L"MaskFlags", 1);
  // Everything above runs in both modes; everything below runs only in a fresh install.
  if (update_mode) return;

  RegKey profile;
  if (profile.Create(HKEY_LOCAL_MACHINE, kUserProfileKey, KEY_SET_VALUE) == ERROR_SUCCESS)
    profile.WriteString(L"InstallDate", FormatW(L"%I64d", static_cast<long long>(_time64(nullptr))));
  SetDword(kActiveProtection, L"Mode", static_cast<DWORD>(protection_mode));
  // Modes 0 and 1 clear AVEnable, and mode 1 also writes the three values below. Any other mode
  // writes only Mode.
  if (protection_mode == 0 || protection_mode == 1) SetDword(kFilemon, L"AVEnable", 0);
  if (protection_mode == 1) {
    SetDword(kFilemon, L"AVReadProtectEnable", 0);
    SetDword(kFilemon, L"AVWriteProtectEnable", 0);
    SetDword(kFilemon, L"Level", 1);
  }
}

}  // namespace norvale
