// Conflicting products: other products of the maker (or of a former partner)
// whose Uninstall entries name an existing, and where it matters genuine,
// uninstall program.
#include <windows.h>

#include <optional>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "install/checks/conflict_products.h"
#include "productlib/trusted_files.h"

namespace norvale {
namespace {

// Ends in a backslash so product key names append directly.
const wchar_t kUninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring TrimQuotes(std::wstring s) {
  size_t first = s.find_first_not_of(L'"');
  if (first == std::wstring::npos) return std::wstring();
  size_t last = s.find_last_not_of(L'"');
  return s.substr(first, last - first + 1);
}

// The uninstall program of a product when its entry names an existing file.
std::optional<std::wstring> InstalledUninstaller(const wchar_t* product_key) {
  RegKey key;
  // Read in the 32-bit registry view.
  if (key.Open(HKEY_LOCAL_MACHINE, std::wstring(kUninstallRoot) + product_key, KEY_READ,
               RegView::k32) != ERROR_SUCCESS)
    return std::nullopt;
  auto value = key.ReadString(L"UninstallString", 4096);
  if (!value) return std::nullopt;
  std::wstring file = TrimQuotes(*value);
  DWORD attributes = GetFileAttributesW(file.c_str());
  // A named path that does not exist, or is a folder, counts as not installed.
  if (file.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return file;
}

bool Present(const wchar_t* product_key) { return InstalledUninstaller(product_key).has_value(); }

// Besides existing, the uninstall program must pass IsTrustedFile.
bool PresentAndGenuine(const wchar_t* product_key) {
  auto file = InstalledUninstaller(product_key);
  return file && IsTrustedFile(*file);
}

}  // namespace

ConflictRecord ConflictRow(int id) {
  static const struct {
    int exit_code;
    const wchar_t* key;
  } kRows[] = {
      {0, L""},
      {501, L"ERROR_CNSAFEEXIST"},
      {502, L"ERROR_CNSDEXIST"},
      {503, L"ERROR_CNSAFESDEXIST"},
      {504, L"ERROR_CNPELMORAEXIST"},
      {505, L"ERROR_CNINTERNETEXIST"},
      {507, L"ERROR_CNNORVALEVANTASECURITY"},
      {506, L"ERROR_CNNORVALELOCKCRATE"},
      {507, L"ERROR_CNNORVALEVANTASECURITYESSENTIAL"},
  };
  // Ids outside the table fall back to row 0, no conflict: ConflictRow(9) gives id 0, exit code 0
  // and an empty key.
  if (id < 0 || id >= static_cast<int>(sizeof(kRows) / sizeof(kRows[0]))) id = 0;
  // Rows are indexed by id, not exit code; ids 6 and 8 both carry exit code 507.
  return ConflictRecord{id, kRows[id].exit_code, kRows[id].key};
}

ConflictRecord FindConflictingProduct() {
  // Checks run in this order and the first hit is returned, so these two keys win over every later
  // one, and these need no trust check.
  if (Present(L"Pelmora Antivirus") || Present(L"Pelmora Vanta")) return ConflictRow(4);

  RegKey own;
  if (own.Open(HKEY_LOCAL_MACHINE, std::wstring(kUninstallRoot) + L"NorvaleVantaSecurity",
               KEY_READ, RegView::k32) == ERROR_SUCCESS) {
    auto edition = own.ReadString(L"Edition", 4096);
    // Only an Edition value other than Professional (in any case) conflicts; a missing value or an
    // unopenable key falls through.
    if (edition && !EqualsNoCase(*edition, L"Professional")) return ConflictRow(8);
  }

  if (PresentAndGenuine(L"Norvale Internet Security") ||
      PresentAndGenuine(L"Norvale Internet Security 2013"))
    return ConflictRow(5);
  if (PresentAndGenuine(L"lockcrate") || PresentAndGenuine(L"NorvaleGameVault"))
    return ConflictRow(7);

  bool guard = PresentAndGenuine(L"NorvaleGuard");
  bool sd = PresentAndGenuine(L"NorvaleSD");
  // Both keys present gives the combined row 3 ahead of either alone.
  if (sd && guard) return ConflictRow(3);
  if (sd) return ConflictRow(2);
  if (guard) return ConflictRow(1);
  return ConflictRow(0);
}

CleanerRecord CleanerRow(int id) {
  // Any id other than 1 gives the empty record.
  if (id == 1) return CleanerRecord{1, 1001, L"ERROR_RUNNING_SWEEPWELL"};
  return CleanerRecord{0, 0, L""};
}

CleanerRecord IsCleanerRunning() {
  HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"Local\\VXNorvaleSweepwellWorking");
  if (mutex) {
    CloseHandle(mutex);
    return CleanerRow(1);
  }
  // A mutex we may not open (another user's, no rights) still means the cleaner works.
  return CleanerRow(GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1);
}

// Must run before configuration loading reads the probes, or the defaults answer instead.
void InstallPreInstallProbes() {
  PreInstallProbes probes;
  probes.find_conflicting_product = &FindConflictingProduct;
  probes.is_cleaner_running = &IsCleanerRunning;
  SetPreInstallProbes(probes);
}

}  // namespace norvale
