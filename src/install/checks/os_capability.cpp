// Operating-system tests from the one set of facts.
#include "install/checks/os_capability.h"

#include <cstring>

namespace norvale {

bool IsWindows64(const OsFacts& facts) {
  return facts.native_arch == PROCESSOR_ARCHITECTURE_AMD64 ||
         facts.native_arch == PROCESSOR_ARCHITECTURE_IA64;
}

// Uses kernel32's version: high word major, low word minor (0x00060001 is 6.1). A 64-bit system
// needs 6.1 or later; a 32-bit one passes unless it is 5.2.
bool IsDriverCapableOs(const OsFacts& facts) {
  if (facts.kernel32_ms == 0) return false;  // version unreadable
  DWORD major = HIWORD(facts.kernel32_ms);
  DWORD minor = LOWORD(facts.kernel32_ms);
  if (IsWindows64(facts)) return major > 6 || (major == 6 && minor >= 1);
  return !(major == 5 && minor == 2);
}

bool IsSbMonitorCapableOs(const OsFacts& facts) {
  const bool x64 = IsWindows64(facts);
  const DWORD rtl_major = facts.rtl_major, rtl_minor = facts.rtl_minor;
  // True for 10.x and for 6.4 upward; 6.2 and 6.3 are not recent.
  const bool rtl_recent = rtl_major > 9 || (rtl_major > 5 && rtl_minor > 3);
  // A 32-bit system always passes; a 64-bit one needs 6.1, an rtl version like 6.2 or 6.3, or a
  // recent one.
  const bool word_size_gate = !x64 || (facts.major == 6 && facts.minor == 1) ||
                              (rtl_major > 5 && rtl_minor > 1) || rtl_recent;
  if (!word_size_gate) return false;

  const DWORD k32_major = HIWORD(facts.kernel32_ms), k32_minor = LOWORD(facts.kernel32_ms);
  // A text comparison: "Service Pack 3" passes, an empty string does not.
  const bool xp_family_sp2 = facts.major == 5 && facts.minor != 0 &&
                             _stricmp(facts.csd_version, "Service Pack 2") >= 0;
  const bool six_x = (facts.major == 6 && facts.minor != 0) ||
                     (facts.kernel32_ms != 0 && k32_major == 6 && k32_minor != 0);
  const bool vista = facts.major == 6 && facts.minor == 0;
  const bool eight = facts.major == 6 && facts.minor == 2;
  return xp_family_sp2 || six_x || vista || eight || rtl_recent;
}

bool IsSupportedWindows(const OsFacts& facts) {
  // Low byte is major, next byte minor: 0x0105 is 5.1 and counts as recent, 5.0 does not; 5.2 in
  // the version facts is refused regardless.
  DWORD gv_major = LOBYTE(LOWORD(facts.get_version));
  DWORD gv_minor = HIBYTE(LOWORD(facts.get_version));
  bool recent = gv_major > 5 || (gv_major == 5 && gv_minor != 0);
  bool server_2003 = facts.major == 5 && facts.minor == 2;
  return recent && !server_2003;
}

}  // namespace norvale
