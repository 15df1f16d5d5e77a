// Finding the INI resources in a module.
#include "config/resource_ini.h"

namespace norvale {

bool ResourceIni::Load(const wchar_t* type, UINT id) {
  return Load(GetModuleHandleW(nullptr), type, id);
}

bool ResourceIni::Load(HMODULE module, const wchar_t* type, UINT id) {
  section_names_.clear();
  sections_.clear();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return false;
  DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);  // resource memory needs no release
  if (!loaded) return false;
  const void* data = LockResource(loaded);
  if (!data) return false;
  return Parse(data, size);
}

}  // namespace norvale
