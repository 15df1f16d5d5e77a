// The component installer steps: product libraries entered once each, and the
// registry values that register the software manager, the sandbox monitor and
// the browser protection.
#include "install/components/component_installers.h"

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "install/checks/os_capability.h"
#include "productlib/component_entries.h"

namespace norvale {
namespace {

constexpr wchar_t kFilterServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\NorvaleAvFlt";
constexpr wchar_t kSoftMgrKey[] = L"Software\\Norvalesafe\\Norvalekrnlsvc\\softmgrs";
constexpr wchar_t kSafemonKey[] = L"SOFTWARE\\NorvaleSafe\\safemon";
constexpr wchar_t kFirefoxAppPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";
constexpr wchar_t kFirefoxExtensionsKey[] = L"SOFTWARE\\Mozilla\\Firefox\\Extensions";
constexpr wchar_t kFirefoxSettingsKey[] = L"SOFTWARE\\NorvaleVantaSecurity\\Firefox";

// Loads a component library, enters one export and frees the library again.
// False when the library or the export is missing; else `call`'s answer.
template <typename Fn, typename Call>
bool CallComponent(const std::wstring& path, const char* export_name, Call call) {
  if (path.empty()) return false;
  UniqueModule library(LoadLibraryW(path.c_str()));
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
    CallComponent<FilterInstallFn>(ComponentPath(folder, L"filemon\\NorvaleAvFlt.dll"), "Install",
                                   [](FilterInstallFn install) { return install(0) == 1; });
  }
  return KeepFilterService();
}

bool SetupDeepScanLoader(const std::wstring& folder) {
  if (!IsDriverCapableOs() || IsWindows64()) return true;
  return CallComponent<SetupInstallFn>(ComponentPath(folder, L"deepscan\\qutmload.dll"),
                                       "SetupInstall",
                                       [](SetupInstallFn setup) { return setup() == 1; });
}

bool SetupDeepScanApi(const std::wstring& folder) {
  return CallComponent<SetupInstallFn>(ComponentPath(folder, L"deepscan\\bapi.dll"), "SetupInstall",
                                       [](SetupInstallFn setup) {
                                         setup();  // its answer means nothing to the install
                                         return true;
                                       });
}

bool InstallDriverSet(const std::wstring& folder, int kind) {
  if (!IsDriverCapableOs()) return true;
  return CallComponent<InstallDriversFn>(
      ComponentPath(folder, L"ipc\\DrvUtility.dll"), "InstallDrivers",
      [kind](InstallDriversFn install) { return install(kind) == 1; });
}

bool RegisterSoftMgrService(const std::wstring& folder) {
  std::wstring image = ComponentPath(folder, L"SoftMgr\\NorvaleSoftMgrS.dll");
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
  std::wstring library = ComponentPath(folder, L"ipc\\sbmon.dll");
  if (library.empty()) return false;
  const char* entry = IsWindows64() ? "InstallEx64" : "InstallEx32";
  CallComponent<SbMonitorInstallFn>(library, entry, [](SbMonitorInstallFn install) {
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
  std::wstring extension = ComponentPath(folder, L"safemon\\webprotection_firefox");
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

std::wstring WebShieldFolderIn(const std::wstring& app_data) {
  std::wstring firefox = app_data + L"\\Mozilla\\Firefox";
  wchar_t profile[MAX_PATH] = {};
  GetPrivateProfileStringW(L"Profile0", L"Path", L"", profile, MAX_PATH,
                           (firefox + L"\\profiles.ini").c_str());
  return firefox + L"\\" + profile + L"\\extensions\\" + kWebShieldExtensionId;
}

std::wstring WebShieldFolder() {
  wchar_t app_data[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(L"%appdata%", app_data, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return {};
  return WebShieldFolderIn(app_data);
}

}  // namespace norvale
