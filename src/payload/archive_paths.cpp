// Item paths below the output folder and the folders they need.
#include "payload/archive_paths.h"

namespace norvale {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsClimbingComponent(const std::wstring& component) {
  size_t dots = 0;
  for (wchar_t c : component) {
    if (c == L'.')
      ++dots;
    else if (c != L' ')
      return false;
  }
  return dots >= 2;
}

// Win32 opens these names as devices in every folder, with any extension and
// trailing spaces, so an item of such a name would never land in the folder.
bool IsDeviceName(const std::wstring& component) {
  std::wstring base = component.substr(0, component.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
      base == L"CONOUT$")
    return true;
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0))
    return false;
  const wchar_t digit = base[3];
  return (digit >= L'1' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

}  // namespace

bool IsSafeItemPath(const std::wstring& item_path) {
  if (item_path.empty() || IsSeparator(item_path[0])) return false;
  if (item_path.find(L':') != std::wstring::npos) return false;
  size_t start = 0;
  while (start <= item_path.size()) {
    size_t end = start;
    while (end < item_path.size() && !IsSeparator(item_path[end])) ++end;
    const std::wstring component = item_path.substr(start, end - start);
    if (IsClimbingComponent(component) || IsDeviceName(component)) return false;
    start = end + 1;
  }
  return true;
}

std::wstring ItemOutputPath(const std::wstring& output_folder, const std::wstring& item_path) {
  std::wstring path = output_folder;
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  for (wchar_t c : item_path) path += (c == L'/') ? L'\\' : c;
  return path;
}

}  // namespace norvale

namespace norvale {

unsigned long AttributesToApply(unsigned long archive_attributes) {
  constexpr unsigned long kUnixExtension = 0x8000;
  if (archive_attributes & kUnixExtension) return archive_attributes & 0x7FFF;
  return archive_attributes;
}

}  // namespace norvale
