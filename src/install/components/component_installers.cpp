// The component installer steps: product libraries entered once each, and the
// registry values that register the software manager, the sandbox monitor and
// the browser protection.
#include "install/components/component_installers.h"

#include <cwchar>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/checks/os_capability.h"
#include "install/files/installed_file.h"
#include "install/files/tree_removal.h"
#include "install/procedure/install_steps.h"
#include "productlib/component_entries.h"
#include "report/checked_calls.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

constexpr wchar_t kFilterServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\NorvaleAvFlt";
constexpr wchar_t kSoftMgrKey[] = L"Software\\Norvalesafe\\Norvalekrnlsvc\\softmgrs";
constexpr wchar_t kSafemonKey[] = L"SOFTWARE\\NorvaleSafe\\safemon";
constexpr wchar_t kFirefoxAppPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";
constexpr wchar_t kFirefoxExtensionsKey[] = L"SOFTWARE\\Mozilla\\Firefox\\Extensions";
constexpr wchar_t kFirefoxSettingsKey[] = L"SOFTWARE\\NorvaleVantaSecurity\\Firefox";

// The component library `relative` under `folder`, loaded only when it is the
// file this run installed (held from the proof to the load) and the product
// vouches for it (the checked load). A library whose replacement waits for
// the restart is the old one, possibly planted in a folder a user could
// write: it is never loaded.
UniqueModule LoadComponentLibrary(const std::wstring& folder, const std::wstring& path,
                                  const wchar_t* relative) {
  CHeldInstalledFile held;
  if (!AcceptProof("components", path, ProveInstalledFile(folder, relative, held)))
    return UniqueModule();
  return UniqueModule(LoadLibraryChecked(path));
}

// Loads a component library, enters one export and frees the library again.
// False when the library or the export is missing or the library cannot be
// vouched for; else `call`'s answer.
template <typename Fn, typename Call>
bool CallComponent(const std::wstring& folder, const wchar_t* relative, const char* export_name,
                   Call call) {
  std::wstring path = ComponentPath(folder, relative);
  if (path.empty()) return false;
  UniqueModule library = LoadComponentLibrary(folder, path, relative);
  if (!library) return false;
  auto entry = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), export_name)));
  if (!entry) return false;
  return call(entry);
}

// REG_SZ written with its characters only, as the product's readers expect.
LONG WriteUnterminatedString(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() * sizeof(wchar_t)));
}

// Undoes a removal that an uninstall or the maintenance script marked.
bool KeepFilterService() {
  RegKey service;
  if (service.Open(HKEY_LOCAL_MACHINE, kFilterServiceKey, KEY_QUERY_VALUE | KEY_SET_VALUE) !=
      ERROR_SUCCESS)
    return false;
  if (service.WriteDword(L"Start", SERVICE_DEMAND_START) != ERROR_SUCCESS) return false;
  if (service.DeleteValue(L"DeleteFlag") == ERROR_SUCCESS) return true;
  if (!service.HasValue(L"DeleteFlag")) return false;
  return service.WriteDword(L"DeleteFlag", 0) == ERROR_SUCCESS;
}

}  // namespace

std::wstring ComponentPath(const std::wstring& folder, const std::wstring& relative) {
  if (folder.empty()) return {};
  std::wstring path = folder;
  if (path.back() != L'\\') path += L'\\';
  path += relative;
  if (path.size() >= MAX_PATH) return {};
  return path;
}

bool InstallFilterDriver(const std::wstring& folder) {
  if (IsDriverCapableOs()) {
    CallComponent<FilterInstallFn>(folder, product_file::kFilterInstaller, "Install",
                                   [](FilterInstallFn install) { return install(0) == 1; });
  }
  return KeepFilterService();
}

bool SetupDeepScanLoader(const std::wstring& folder) {
  if (!IsDriverCapableOs() || IsWindows64()) return true;
  return CallComponent<SetupInstallFn>(folder, product_file::kDeepScanLoader,
                                       "SetupInstall",
                                       [](SetupInstallFn setup) { return setup() == 1; });
}

bool SetupDeepScanApi(const std::wstring& folder) {
  return CallComponent<SetupInstallFn>(folder, product_file::kDeepScanApi, "SetupInstall",
                                       [](SetupInstallFn setup) {
                                         setup();  // its answer means nothing to the install
                                         return true;
                                       });
}

bool InstallDriverSet(const std::wstring& folder, int kind) {
  if (!IsDriverCapableOs()) return true;
  return CallComponent<InstallDriversFn>(folder, product_file::kDriverUtility, "InstallDrivers",
      [kind](InstallDriversFn install) { return install(kind) == 1; });
}

bool RegisterSoftMgrService(const std::wstring& folder) {
  std::wstring image = ComponentPath(folder, product_file::kSoftMgrService);
  if (image.empty()) return false;
  RegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kSoftMgrKey, KEY_SET_VALUE) != ERROR_SUCCESS) return false;
  return WriteUnterminatedString(key.get(), L"ImagePath", image) == ERROR_SUCCESS;
}

bool InstallSbMonitor(const std::wstring& folder) {
  if (!IsSbMonitorCapableOs()) return true;
  RegKey settings;
  if (settings.Create(HKEY_LOCAL_MACHINE, kSafemonKey, KEY_QUERY_VALUE | KEY_SET_VALUE) ==
      ERROR_SUCCESS) {
    // Defaults only: a user's earlier choice stays.
    const struct {
      const wchar_t* name;
      DWORD value;
    } defaults[] = {{L"SB_State", 1}, {L"SB_Entry_Known", 0}, {L"SB_RightMenu", 1}};
    for (const auto& d : defaults)
      if (!settings.ReadDword(d.name)) settings.WriteDword(d.name, d.value);
  }
  if (ComponentPath(folder, product_file::kSandboxMonitor).empty()) return false;
  const char* entry = IsWindows64() ? "InstallEx64" : "InstallEx32";
  CallComponent<SbMonitorInstallFn>(folder, product_file::kSandboxMonitor, entry,
                                    [](SbMonitorInstallFn install) {
                                      install();
                                      return true;
                                    });
  return true;
}

bool RegisterFirefoxProtection(const std::wstring& folder) {
  RegKey app_path;
  if (app_path.Open(HKEY_LOCAL_MACHINE, kFirefoxAppPath, KEY_QUERY_VALUE) != ERROR_SUCCESS)
    return false;
  DWORD size = 0;
  if (RegQueryValueExW(app_path.get(), nullptr, nullptr, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0)
    return false;
  // The folder written is the one checked: a shorter name checked in its
  // place would let the written path overrun.
  std::wstring extension = ComponentPath(folder, product_file::kFirefoxExtensionFolder);
  if (extension.empty()) return false;
  RegKey extensions;
  if (extensions.Create(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, KEY_SET_VALUE) !=
          ERROR_SUCCESS ||
      WriteUnterminatedString(extensions.get(), kWebProtectionExtensionId, extension) !=
          ERROR_SUCCESS)
    return false;
  RegKey settings;
  if (settings.Create(HKEY_LOCAL_MACHINE, kFirefoxSettingsKey, KEY_SET_VALUE) == ERROR_SUCCESS) {
    settings.WriteDword(L"nptswp_status", 1);
    settings.WriteDword(L"nptswp_countdown", 2);
  }
  return true;
}

namespace {

bool HasReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() + 1 && path[folder.size()] == L'\\' &&
         _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0;
}

}  // namespace

std::wstring WebShieldProfileFolder(const std::wstring& firefox, const std::wstring& profile_path) {
  if (firefox.empty() || profile_path.empty()) return {};
  std::wstring path = profile_path;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  std::wstring relative;
  const bool absolute = path[0] == L'\\' || path.find(L':') != std::wstring::npos;
  if (absolute) {
    // An absolute path counts only below the browser's own profiles folder.
    if (!StartsWithFolder(path, firefox)) return {};
    relative = path.substr(firefox.size() + 1);
  } else {
    relative = path;  // as the browser means it: below its profiles folder
  }
  // No climbing, no drive, no stream: the folder stays where it was meant.
  if (!IsContainedRelativePath(relative)) return {};
  while (!relative.empty() && relative.back() == L'\\') relative.pop_back();
  if (relative.empty()) return {};
  return firefox + L"\\" + relative;
}

std::wstring WebShieldFolderIn(const std::wstring& app_data) {
  std::wstring firefox = app_data + L"\\Mozilla\\Firefox";
  wchar_t profile[MAX_PATH] = {};
  GetPrivateProfileStringW(L"Profile0", L"Path", L"", profile, MAX_PATH,
                           (firefox + L"\\profiles.ini").c_str());
  std::wstring folder = WebShieldProfileFolder(firefox, profile);
  if (folder.empty()) return {};
  return folder + L"\\extensions\\" + kWebShieldExtensionId;
}

bool WebShieldFolderSafe(const std::wstring& folder) {
  if (folder.size() < 3) return false;
  // Every existing folder on the way (below the drive's root) must be a plain
  // folder: a link or junction would carry the elevated deletion elsewhere.
  size_t start = folder.compare(0, 2, L"\\\\") == 0 ? folder.find(L'\\', folder.find(L'\\', 2) + 1)
                                                     : folder.find(L'\\');
  if (start == std::wstring::npos) return false;
  for (size_t end = folder.find(L'\\', start + 1);; end = folder.find(L'\\', end + 1)) {
    std::wstring part = folder.substr(0, end);
    if (GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    if (HasReparsePoint(part)) return false;
    if (end == std::wstring::npos) return true;
  }
}

void RemoveWebShieldFolder() {
  std::wstring folder = WebShieldFolder();
  if (folder.empty()) return;
  DWORD attributes = GetFileAttributesW(folder.c_str());
  // Nothing to remove, nothing to schedule (a missing folder used to be
  // scheduled for deletion at every restart).
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
  if (!WebShieldFolderSafe(folder)) return;
  // The folder is the user's: a link swapped in after the check above, or
  // one inside the tree, must not carry the elevated deletion elsewhere.
  RemoveTreeThroughHandles(folder);
}

std::wstring WebShieldFolder() {
  wchar_t app_data[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(L"%appdata%", app_data, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return {};
  return WebShieldFolderIn(app_data);
}

}  // namespace norvale
