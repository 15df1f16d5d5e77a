// Test fixtures around the built stand-in product: copies of the signed
// stand-ins, and the ways a copy can be spoiled.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {
namespace testing {

// How a copy of a signed stand-in is spoiled.
enum class Spoil {
  kNone,      // the signed file as built
  kTamper,    // one byte of code changed: the signature no longer matches
  kUnsigned,  // the appended signature block cut off
};

// Copies bin\<name> to `target` (folders created) and spoils it; false on
// any failure.
bool CopyStandIn(const std::wstring& name, const std::wstring& target, Spoil spoil = Spoil::kNone);

// Writes a text file (UTF-16 with byte order mark, as the product writes INI files).
bool WriteTextFile(const std::wstring& path, const std::wstring& text);

}  // namespace testing
}  // namespace norvale
