// Operating-system tests from the one set of facts.
#include "install/os_capability.h"

namespace norvale {

bool IsWindows64(const OsFacts& facts) {
  return facts.native_arch == PROCESSOR_ARCHITECTURE_AMD64 ||
         facts.native_arch == PROCESSOR_ARCHITECTURE_IA64;
}

bool IsDriverCapableOs(const OsFacts& facts) {
  if (facts.kernel32_ms == 0) return false;  // version unreadable
  DWORD major = HIWORD(facts.kernel32_ms);
  DWORD minor = LOWORD(facts.kernel32_ms);
  // Example: 0x00060001 gives 6.1, true on a 64-bit system; 0x00060000 gives false there, while a
  // 32-bit system refuses only 5.2.
  if (IsWindows64(facts)) return major > 6 || (major == 6 && minor >= 1);
  return !(major == 5 && minor == 2);
}

bool IsSupportedWindows(const OsFacts& facts) {
  // GetVersion's low word holds the major version in its low byte: 0x0105 gives 5.1, which counts
  // as recent.
  DWORD gv_major = LOBYTE(LOWORD(facts.get_version));
  DWORD gv_minor = HIBYTE(LOWORD(facts.get_version));
  bool recent = gv_major > 5 || (gv_major == 5 && gv_minor != 0);
  bool server_2003 = facts.major == 5 && facts.minor == 2;
  return recent && !server_2003;
}

}  // namespace norvale
