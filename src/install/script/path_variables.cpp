// Builds the folder-variable table once per process: shell folders, the
// 64-bit Program Files folders seen from a 32-bit process, the shared folders
// and install roots of office releases 2000 to 2013.
#include "install/script/path_variables.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include "common/folders.h"
#include "common/reg_key.h"
#include "common/wstr.h"

namespace norvale {
namespace {

struct ShellFolderRow {
  const wchar_t* name;
  int csidl;
};

// Filled in this order; the three "system" names share one answer because a
// 32-bit process sees only its own system folder.
const ShellFolderRow kShellFolders[] = {
    {L"desktop", CSIDL_DESKTOP},
    {L"programs", CSIDL_PROGRAMS},
    {L"personal", CSIDL_PERSONAL},
    {L"appdata", CSIDL_APPDATA},
    {L"favorites", CSIDL_FAVORITES},
    {L"startup", CSIDL_STARTUP},
    {L"recent", CSIDL_RECENT},
    {L"sendto", CSIDL_SENDTO},
    {L"startmenu", CSIDL_STARTMENU},
    {L"desktopdirectory", CSIDL_DESKTOPDIRECTORY},
    {L"fonts", CSIDL_FONTS},
    {L"cookies", CSIDL_COOKIES},
    {L"history", CSIDL_HISTORY},
    {L"windows", CSIDL_WINDOWS},
    {L"mypictures", CSIDL_MYPICTURES},
    {L"common_startmenu", CSIDL_COMMON_STARTMENU},
    {L"common_programs", CSIDL_COMMON_PROGRAMS},
    {L"common_startup", CSIDL_COMMON_STARTUP},
    {L"common_desktopdirectory", CSIDL_COMMON_DESKTOPDIRECTORY},
    {L"common_documents", CSIDL_COMMON_DOCUMENTS},
    {L"common_appdata", CSIDL_COMMON_APPDATA},
    {L"system", CSIDL_SYSTEM},
    {L"system(x86)", CSIDL_SYSTEM},
    {L"system(x64)", CSIDL_SYSTEM},
    {L"programfiles", CSIDL_PROGRAM_FILES},
    {L"programfiles(x86)", CSIDL_PROGRAM_FILES},
    {L"commonfiles", CSIDL_PROGRAM_FILES_COMMON},
    {L"commonfiles(x86)", CSIDL_PROGRAM_FILES_COMMON},
};

struct OfficeCommonRow {
  const wchar_t* folder;  // under "Microsoft Shared"
  const wchar_t* name;
};

// Each of these folders that exists under Common Files\Microsoft Shared becomes the variable
// beside it; the names keep their percent signs, which the lower-casing in Resolve leaves as they
// are.
const OfficeCommonRow kOfficeCommon[] = {
    {L"OFFICE9", L"%office2000commdir%"},  {L"OFFICE10", L"%office2002commdir%"},
    {L"OFFICE11", L"%office2003commdir%"}, {L"OFFICE12", L"%office2007commdir%"},
    {L"OFFICE14", L"%office2010commdir%"}, {L"OFFICE15", L"%office2013commdir%"},
};

struct OfficeProduct {
  const wchar_t* word;      // in variable names
  const wchar_t* registry;  // in the InstallRoot key
};

const OfficeProduct kOfficeProducts[] = {
    {L"office", L"Common"},   {L"word", L"Word"},         {L"access", L"Access"},
    {L"excel", L"Excel"},     {L"outlook", L"Outlook"},   {L"powerpoint", L"PowerPoint"},
    {L"groove", L"Groove"},   {L"infopath", L"InfoPath"}, {L"onenote", L"OneNote"},
    {L"publisher", L"Publisher"}, {L"visio", L"Visio"},
};

struct OfficeRelease {
  const wchar_t* year;
  const wchar_t* version;
};

const OfficeRelease kReleases2000To2010[] = {
    {L"2000", L"9.0"}, {L"2002", L"10.0"}, {L"2003", L"11.0"}, {L"2007", L"12.0"}, {L"2010", L"14.0"},
};
// The 2010 release appears again here for the 64-bit rows; the list above already gives its 32-bit
// ones.
const OfficeRelease kRelease2010 = {L"2010", L"14.0"};
const OfficeRelease kRelease2013 = {L"2013", L"15.0"};

// For Word and {2003, 11.0} with tail "2003dir": name "%word2003dir%", key
// "SOFTWARE\Microsoft\Office\11.0\Word\InstallRoot".
OfficeRootRow MakeOfficeRow(const OfficeProduct& product, const OfficeRelease& release,
                            const std::wstring& name_tail, bool x64) {
  OfficeRootRow row;
  row.name = L"%" + std::wstring(product.word) + name_tail + L"%";
  row.key = L"SOFTWARE\\Microsoft\\Office\\" + std::wstring(release.version) + L"\\" +
            product.registry + L"\\InstallRoot";
  row.x64 = x64;
  return row;
}

// Eleven products give 55 rows for the five 32-bit releases, then 11 each for 2010 64-bit, 2013
// and 2013 64-bit: 88 rows in all, every name distinct.
std::vector<OfficeRootRow> BuildOfficeRootRows() {
  std::vector<OfficeRootRow> rows;
  for (const auto& product : kOfficeProducts)
    for (const auto& release : kReleases2000To2010)
      rows.push_back(MakeOfficeRow(product, release, std::wstring(release.year) + L"dir", false));
  for (const auto& product : kOfficeProducts) {
    // The 64-bit PowerPoint 2010 root has always carried this inverted name;
    // scripts in the field use it, so it stays.
    bool inverted = std::wstring(product.word) == L"powerpoint";
    // So PowerPoint gets "%powerpointx642010dir%" while Word gets "%word2010x64dir%".
    rows.push_back(MakeOfficeRow(product, kRelease2010, inverted ? L"x642010dir" : L"2010x64dir", true));
  }
  for (const auto& product : kOfficeProducts)
    rows.push_back(MakeOfficeRow(product, kRelease2013, L"2013dir", false));
  for (const auto& product : kOfficeProducts)
    rows.push_back(MakeOfficeRow(product, kRelease2013, L"2013x64dir", true));
  return rows;
}

// FALSE asks the shell not to create a missing folder; a failure or an empty answer gives an empty
// string, which callers take as no entry.
std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE) || path[0] == L'\0') return {};
  return path;
}

// Keys of 520 characters or more are refused before any registry call.
const size_t kClsidKeyMax = 520;
const DWORD kRegistryReadMax = 4096;

}  // namespace

// Built on the first call; the C++ rules for function-local statics make that initialisation
// happen once.
const std::vector<OfficeRootRow>& OfficeRootRows() {
  static const std::vector<OfficeRootRow> rows = BuildOfficeRootRows();
  return rows;
}

// Text "{X}" opens "CLSID\{X}\InprocServer32" in the view chosen by prefer_64bit; a default value
// "C:\Dir\srv.dll" gives "C:\Dir\" with its backslash.
bool ResolveComServerFolder(const std::wstring& clsid, bool prefer_64bit, std::wstring& folder) {
  std::wstring key = L"CLSID\\" + clsid + L"\\InprocServer32";
  if (key.size() >= kClsidKeyMax) return false;
  RegKey server;
  if (server.Open(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE, prefer_64bit ? RegView::k64 : RegView::k32) !=
      ERROR_SUCCESS)
    return false;
  // A null value name reads the key's default value.
  auto path = server.ReadString(nullptr, kRegistryReadMax);
  if (!path) return false;
  // A bare file name names no folder; answering with nothing is safer than
  // letting a file command act on the current directory.
  size_t slash = path->rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  folder = path->substr(0, slash + 1);
  return true;
}

// Only the WOW64 flag is kept; no folder is read yet.
CPathVariables::CPathVariables(const OsFacts& facts) : wow64_(facts.wow64) {}

void CPathVariables::Build() {
  wchar_t windows[MAX_PATH] = {};
  // GetWindowsDirectoryW returns the needed size when the buffer is too short, so n must be below
  // MAX_PATH; "C:\Windows" stripped to its root gives "C:\".
  UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n > 0 && n < MAX_PATH && PathStripToRootW(windows)) table_[L"systemroot"] = windows;

  // A folder the shell cannot give leaves its name out, so Resolve fails for it instead of
  // returning an empty path.
  for (const auto& row : kShellFolders) {
    std::wstring folder = SpecialFolder(row.csidl);
    if (!folder.empty()) table_[row.name] = folder;
  }

  if (wow64_) {
    // A 32-bit process is shown "Program Files (x86)"; the 64-bit folder is
    // the same name without the suffix.
    std::wstring program_files = SpecialFolder(CSIDL_PROGRAM_FILES);
    const std::wstring suffix = L" (x86)";
    // Without the suffix no x64 entries are made, and the 64-bit names do not resolve.
    if (EndsWithNoCase(program_files, suffix)) {
      std::wstring native = program_files.substr(0, program_files.size() - suffix.size());
      std::wstring common = native + L"\\Common Files";
      table_[L"programfiles(x64)"] = native;
      table_[L"commonfiles(x64)"] = common;
      table_[L"%office2010x64sharedir%"] = common + L"\\Microsoft Shared";
      table_[L"%office2013x64sharedir%"] = common + L"\\Microsoft Shared";
    }
  }

  std::wstring common_files = SpecialFolder(CSIDL_PROGRAM_FILES_COMMON);
  if (!common_files.empty()) {
    for (const auto& row : kOfficeCommon) {
      std::wstring folder = common_files + L"\\Microsoft Shared\\" + row.folder;
      // Only folders present on disk become variables.
      if (IsDirectory(folder)) table_[row.name] = folder;
    }
  }

  for (const auto& row : OfficeRootRows()) {
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, row.key, KEY_QUERY_VALUE, row.x64 ? RegView::k64 : RegView::k32) !=
        ERROR_SUCCESS)
      continue;
    auto path = key.ReadString(L"Path", kRegistryReadMax);
    if (!path || path->empty()) continue;
    // One trailing backslash is dropped, so "C:\Office\" becomes "C:\Office", like the other table
    // folders, which carry none.
    if (path->back() == L'\\') path->pop_back();
    table_[row.name] = *path;
  }
  // Set even when nothing was found, so Build runs at most once per object.
  built_ = true;
}

// The CLSID form is checked before the table, ignoring case, and never builds it or lower-cases
// the name; its answer keeps a trailing backslash, unlike the table's folders.
bool CPathVariables::Resolve(std::wstring& name, bool prefer_64bit) {
  if (name.empty()) return false;
  const std::wstring clsid_prefix = L"CLSID:";
  if (name.size() >= clsid_prefix.size() &&
      EqualsNoCase(name.substr(0, clsid_prefix.size()), clsid_prefix)) {
    std::wstring folder;
    if (!ResolveComServerFolder(name.substr(clsid_prefix.size()), prefer_64bit, folder)) return false;
    name = folder;
    return true;
  }
  if (!built_) Build();
  // Table keys are lower case, percent-sign names included, so the lookup ignores case; the
  // lower-cased text stays in name when nothing matches.
  name = ToLower(name);
  std::wstring key = name;
  // On WOW64 a 64-bit preference redirects the two plain names; if no x64 entry was made, the
  // lookup fails instead of giving the 32-bit folder. Elsewhere prefer_64bit has no effect on
  // table names.
  if (wow64_ && prefer_64bit) {
    if (key == L"programfiles") key = L"programfiles(x64)";
    else if (key == L"commonfiles") key = L"commonfiles(x64)";
  }
  auto it = table_.find(key);
  if (it == table_.end()) return false;
  name = it->second;
  return true;
}

// The object is made on the first call and takes the OS facts of that moment.
bool ResolvePathVariable(std::wstring& name, bool prefer_64bit) {
  // Called from the install worker only, so the one-time build needs no lock.
  static CPathVariables variables;
  return variables.Resolve(name, prefer_64bit);
}

}  // namespace norvale
