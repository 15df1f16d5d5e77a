// The machine identifier every report carries: 32 lower-case hex digits derived
// from hardware facts, computed once and remembered in the registry together
// with a check digest of itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace norvale {

// Wide form: fills `buffer` with at most capacity - 1 characters and a NUL.
// Returns 1, or 0 for a null buffer or a zero capacity.
int GetMachineId(wchar_t* buffer, size_t capacity);

// Narrow form: the remembered value when it checks out, else a fresh one
// (remembered unless it came from the fallback text). Does nothing unless the
// buffer holds the 32 digits and their terminator.
void BuildMachineId(char* buffer, size_t capacity);

// The digest of the first 259 bytes of `text` with MD5 finalised twice, as 32
// lower-case hex digits. Not MD5 of the text: remembered identifiers depend on
// exactly this sequence.
std::string DigestText(const std::string& text);

// The candidate identifier of a remembered value, when the value is exactly 64
// characters and its second half is the digest text of its first (any case).
std::optional<std::string> CheckRememberedId(const std::string& value);

// The 64-character value remembered for `id`.
std::string RememberedValueFor(const std::string& id);

// The identifier for a hardware string and whether it may be remembered (an
// empty string falls back to a fixed text whose result is never remembered).
struct ComputedId {
  std::string id;
  bool rememberable;
};
ComputedId ComputeMachineId(const std::string& hardware);

extern const char kMachineIdKey[];    // under HKEY_LOCAL_MACHINE
extern const char kMachineIdValue[];

}  // namespace norvale
