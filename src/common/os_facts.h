// The operating-system facts that version-dependent decisions read. They are
// gathered once from the running system; tests replace them to cover Windows
// 2000 to 11 on one machine.
#pragma once

#include <windows.h>

namespace norvale {

struct OsFacts {
  DWORD get_version = 0;         // raw GetVersion() value
  DWORD major = 0;               // GetVersionExW
  DWORD minor = 0;
  DWORD build = 0;
  WORD service_pack_major = 0;
  BYTE product_type = VER_NT_WORKSTATION;
  DWORD kernel32_ms = 0;         // file version of kernel32.dll (dwFileVersionMS/LS)
  DWORD kernel32_ls = 0;
  bool wow64 = false;            // a 32-bit process on 64-bit Windows
  WORD native_arch = PROCESSOR_ARCHITECTURE_INTEL;  // GetNativeSystemInfo
  LANGID ui_language = 0x0409;   // GetUserDefaultUILanguage
  DWORD rtl_major = 0;           // RtlGetVersion: the true version, never shimmed
  DWORD rtl_minor = 0;
  DWORD rtl_build = 0;
  char csd_version[128] = {};    // "CSDVersion" of the CurrentVersion key (narrow)
  bool final_path_by_handle = false;  // kernel32 has GetFinalPathNameByHandleW (Vista on)
  // The user's "Make text bigger" setting: HKCU\Software\Microsoft\Accessibility
  // TextScaleFactor as stored, 0 when the value is absent or not a DWORD.
  DWORD text_scale_factor = 0;

  bool IsXp() const { return major == 5 && minor == 1; }
  // The percent texts are enlarged by, 100 to 225. Only Windows 10 1809
  // (build 17763) and later honour the setting; a value left behind by an
  // upgrade or written by hand on an older system means nothing there.
  int TextScalePercent() const;
  bool Is64BitWindows() const {
    return wow64 || native_arch == PROCESSOR_ARCHITECTURE_AMD64 ||
           native_arch == PROCESSOR_ARCHITECTURE_IA64;
  }
};

// The facts in force: the running system's unless a test set others.
const OsFacts& CurrentOsFacts();
// Reads the running system (no caching).
OsFacts ReadSystemOsFacts();
// Replaces the facts for the rest of the process (tests); nullptr restores the system's.
void OverrideOsFacts(const OsFacts* facts);
// Reads the text-size setting again into the running system's facts: the user
// can change it while the window is open (the system then broadcasts
// WM_SETTINGCHANGE). Facts set by a test are left as they are.
void RefreshTextScaleFact();

}  // namespace norvale
