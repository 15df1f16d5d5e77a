// Gathers the operating-system facts once.
#include "common/os_facts.h"

#include <vector>

#include "common/reg_key.h"

namespace norvale {
namespace {

// While g_overridden is set, CurrentOsFacts returns this copy in place of the system's facts.
OsFacts g_override;
bool g_overridden = false;

void ReadKernel32Version(OsFacts& facts) {
  wchar_t path[MAX_PATH];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  // Fourteen characters are kept free for "\kernel32.dll" (13) plus its terminator.
  if (n == 0 || n >= MAX_PATH - 14) return;
  lstrcatW(path, L"\\kernel32.dll");
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &len) && info &&
      len >= sizeof(*info)) {
    // The high word of each field holds the first number of a version pair and the low word the
    // second.
    facts.kernel32_ms = info->dwFileVersionMS;
    facts.kernel32_ls = info->dwFileVersionLS;
  }
}

// Compatibility shims leave RtlGetVersion alone, so it tells Windows 8.1 and
// 10 apart from the 6.2 that GetVersionExW reports to unmanifested programs.
void ReadRtlVersion(OsFacts& facts) {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // RtlGetVersion returns a status of zero on success; on failure, or when the function is
  // missing, the rtl fields are left as they were.
  if (rtl_get_version && rtl_get_version(&info) == 0) {
    facts.rtl_major = info.dwMajorVersion;
    facts.rtl_minor = info.dwMinorVersion;
    facts.rtl_build = info.dwBuildNumber;
  }
}

void ReadServicePackText(OsFacts& facts) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  // One byte is held back so that the terminator written below always fits, even when the stored
  // value lacks one.
  DWORD type = 0, size = sizeof(facts.csd_version) - 1;
  if (RegQueryValueExA(key, "CSDVersion", nullptr, &type,
                       reinterpret_cast<BYTE*>(facts.csd_version), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    facts.csd_version[0] = '\0';
  facts.csd_version[sizeof(facts.csd_version) - 1] = '\0';
  RegCloseKey(key);
}

// Returns 0 when the key or value is missing; TextScalePercent treats 0 as 100%.
DWORD ReadTextScaleFactor() {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", KEY_QUERY_VALUE) !=
      ERROR_SUCCESS)
    return 0;
  return key.ReadDword(L"TextScaleFactor").value_or(0);
}

OsFacts& SystemFacts() {
  // Read once, on first use; afterwards only RefreshTextScaleFact changes this copy.
  static OsFacts system = ReadSystemOsFacts();
  return system;
}

}  // namespace

int OsFacts::TextScalePercent() const {
  constexpr DWORD kFirstBuildWithTextScale = 17763;
  // For example, factor 150 on build 19041 gives 150, 250 is capped at 225, and 90 is raised to
  // 100; any factor on build 17134 gives 100.
  const bool honoured =
      rtl_major > 10 || (rtl_major == 10 && rtl_build >= kFirstBuildWithTextScale);
  if (!honoured || text_scale_factor == 0) return 100;
  if (text_scale_factor < 100) return 100;
  if (text_scale_factor > 225) return 225;
  return static_cast<int>(text_scale_factor);
}

OsFacts ReadSystemOsFacts() {
  OsFacts facts;
  facts.get_version = GetVersion();
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // The size field set above lets the system fill the extended fields, such as the service pack
  // and product type, through the base type's pointer.
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    facts.major = info.dwMajorVersion;
    facts.minor = info.dwMinorVersion;
    facts.build = info.dwBuildNumber;
    facts.service_pack_major = info.wServicePackMajor;
    facts.product_type = info.wProductType;
  }
  ReadKernel32Version(facts);
  ReadRtlVersion(facts);
  ReadServicePackText(facts);
  BOOL wow64 = FALSE;
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto is_wow64 = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
  // The function is looked up at run time; where it is missing or fails, wow64 keeps its default.
  if (is_wow64 && is_wow64(GetCurrentProcess(), &wow64)) facts.wow64 = wow64 != FALSE;
  facts.final_path_by_handle =
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW") != nullptr;
  SYSTEM_INFO si = {};
  // GetNativeSystemInfo reports the machine's own architecture, even to a 32-bit process running
  // under WOW64.
  GetNativeSystemInfo(&si);
  facts.native_arch = si.wProcessorArchitecture;
  facts.ui_language = GetUserDefaultUILanguage();
  facts.text_scale_factor = ReadTextScaleFactor();
  return facts;
}

const OsFacts& CurrentOsFacts() {
  if (g_overridden) return g_override;
  return SystemFacts();
}

// Updates only the system copy, so an active override keeps its own value.
void RefreshTextScaleFact() { SystemFacts().text_scale_factor = ReadTextScaleFactor(); }

// A null pointer turns the override off; otherwise the facts are copied, so the caller need not
// keep them alive.
void OverrideOsFacts(const OsFacts* facts) {
  g_overridden = facts != nullptr;
  if (facts) g_override = *facts;
}

}  // namespace norvale
