// Import slots filled by the program itself. libwinpthread imports
// GetTickCount64, which Windows XP's kernel32 does not export; a program
// importing it would not load there at all. Defining the import slot here
// keeps the linker from taking it from kernel32's import library, and the
// function behind it asks kernel32 at run time.
#include "startup/xp_imports.h"

#include <cstdint>

namespace norvale {
namespace {

using TickCount64Fn = ULONGLONG(WINAPI*)();

// 1 = not looked up yet; the lookup is idempotent, so a race only repeats it.
TickCount64Fn g_system_tick_count64 = reinterpret_cast<TickCount64Fn>(1);

// High 32 bits: wraps seen; low 32 bits: the last tick count read.
uint64_t g_extended = 0;

ULONGLONG ExtendedTickCount() {
  uint64_t seen = __atomic_load_n(&g_extended, __ATOMIC_ACQUIRE);
  for (;;) {
    uint64_t next = ExtendTickCount(seen, GetTickCount());
    if (__atomic_compare_exchange_n(&g_extended, &seen, next, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
      return next;
  }
}

}  // namespace

unsigned long long ExtendTickCount(unsigned long long previous, DWORD now) {
  uint64_t high = previous & 0xFFFFFFFF00000000ull;
  if (now < static_cast<uint32_t>(previous)) high += 0x100000000ull;
  return high | now;
}

ULONGLONG WINAPI TickCount64() {
  TickCount64Fn system = __atomic_load_n(&g_system_tick_count64, __ATOMIC_ACQUIRE);
  if (system == reinterpret_cast<TickCount64Fn>(1)) {
    system = reinterpret_cast<TickCount64Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
    __atomic_store_n(&g_system_tick_count64, system, __ATOMIC_RELEASE);
  }
  return system ? system() : ExtendedTickCount();
}

}  // namespace norvale

// The import slot libwinpthread calls through.
extern "C" ULONGLONG(WINAPI* const norvale_tick_count64_slot)() asm("__imp__GetTickCount64@0");
extern "C" ULONGLONG(WINAPI* const norvale_tick_count64_slot)() = &norvale::TickCount64;
