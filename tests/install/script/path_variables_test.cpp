// Folder variables against the prefix's real shell folders and registry, with
// 64-bit and 32-bit facts; the same program also runs in a 32-bit prefix.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <optional>
#include <set>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "install/install_test_util.h"
#include "install/script/path_variables.h"

namespace norvale {
namespace {

std::wstring Folder(int csidl) {
  // The buffer starts zeroed and the call's result is not checked, so a failed lookup gives an
  // empty string. FALSE asks the shell not to create the folder.
  wchar_t path[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}

// The 64-bit Program Files folder, when this machine has one.
std::optional<std::wstring> NativeProgramFiles() {
  std::wstring folder = Folder(CSIDL_PROGRAM_FILES);
  // A 32-bit process on 64-bit Windows sees "C:\Program Files (x86)". Cutting the six-character
  // suffix gives "C:\Program Files". Without the suffix there is no answer.
  if (!EndsWithNoCase(folder, L" (x86)")) return std::nullopt;
  return folder.substr(0, folder.size() - 6);
}

std::optional<std::wstring> Resolve(CPathVariables& variables, const std::wstring& name, bool prefer_64bit) {
  std::wstring text = name;
  // Resolve rewrites its argument in place. Wrapping it in an optional lets a case compare one
  // value, and the rewritten text is dropped on failure.
  if (!variables.Resolve(text, prefer_64bit)) return std::nullopt;
  return text;
}

OsFacts FactsWithWow64(bool wow64) {
  // Only wow64 is overridden, so a test can ask for 64-bit answers where the real system may have
  // no 64-bit folders.
  OsFacts facts = ReadSystemOsFacts();
  facts.wow64 = wow64;
  return facts;
}

TEST(PathVariables, NamesIgnoreCaseAndFailuresKeepTheName) {
  CPathVariables variables;
  const std::wstring program_files = Folder(CSIDL_PROGRAM_FILES);
  ASSERT_FALSE(program_files.empty());
  EXPECT_EQ(Resolve(variables, L"ProgramFiles", false).value_or(L"?"), program_files);
  // Both spellings must give the same folder, because lookup ignores case.
  EXPECT_EQ(Resolve(variables, L"programfiles", false).value_or(L"?"), program_files);
  EXPECT_EQ(Resolve(variables, L"FONTS", false).value_or(L"?"), Folder(CSIDL_FONTS));

  std::wstring unknown = L"No_Such_Folder";
  EXPECT_FALSE(variables.Resolve(unknown, false));
  // A failed lookup still leaves the name lower-cased, and the test pins that down.
  EXPECT_EQ(unknown, L"no_such_folder");
  std::wstring empty;
  // An empty name fails even when 64-bit folders are preferred.
  EXPECT_FALSE(variables.Resolve(empty, true));
}

TEST(PathVariables, SystemRootAndTheThreeSystemNames) {
  CPathVariables variables;
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  // "C:\Windows" -> "C:\"
  EXPECT_EQ(Resolve(variables, L"systemroot", false).value_or(L"?"), std::wstring(windows, 3));
  // Only agreement of the three names is checked, not the actual path they resolve to.
  auto system = Resolve(variables, L"system", false);
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(Resolve(variables, L"system(x86)", false), system);
  EXPECT_EQ(Resolve(variables, L"system(x64)", false), system);
}

// 64-bit folders come from the WOW64 fact and the " (x86)" suffix together:
// with 64-bit facts in a 32-bit prefix they stay unknown.
TEST(PathVariables, SixtyFourBitFoldersFollowTheFacts) {
  const std::wstring x86 = Folder(CSIDL_PROGRAM_FILES);
  const std::optional<std::wstring> native = NativeProgramFiles();
  // The tail is added only when the base exists, so a missing native folder keeps the expectation
  // at nullopt.
  auto under = [](const std::optional<std::wstring>& base, const wchar_t* tail) -> std::optional<std::wstring> {
    if (!base) return std::nullopt;
    return *base + tail;
  };
  struct Case {
    bool wow64;
    const wchar_t* name;
    bool prefer_64bit;
    std::optional<std::wstring> expected;
  } cases[] = {
      {true, L"programfiles", false, x86},
      {true, L"ProgramFiles", true, native},  // substituted after lower-casing
      {true, L"programfiles(x64)", false, native},
      {true, L"programfiles(x86)", true, x86},  // only the two plain names are substituted
      {true, L"commonfiles", true, under(native, L"\\Common Files")},
      {true, L"commonfiles(x64)", false, under(native, L"\\Common Files")},
      {true, L"%office2013x64sharedir%", false, under(native, L"\\Common Files\\Microsoft Shared")},
      {false, L"programfiles(x64)", false, std::nullopt},
      {false, L"commonfiles(x64)", true, std::nullopt},
      {false, L"%office2010x64sharedir%", false, std::nullopt},
      // Without WOW64 there is nothing to prefer: the only Program Files answers.
      {false, L"programfiles", true, x86},
  };
  // The facts go into the constructor, so each fact set gets its own CPathVariables and skips the
  // cases written for the other set.
  for (bool wow64 : {true, false}) {
    CPathVariables variables(FactsWithWow64(wow64));
    for (const auto& c : cases) {
      if (c.wow64 != wow64) continue;
      EXPECT_EQ(Resolve(variables, c.name, c.prefer_64bit), c.expected)
          << "wow64 " << wow64 << " name " << WideToUtf8(c.name) << " prefer64 " << c.prefer_64bit;
    }
  }
}

TEST(PathVariables, ProcessResolverUsesTheRunningSystem) {
  const bool wow64 = CurrentOsFacts().wow64;
  std::wstring name = L"programfiles(x64)";
  // The expected result is true only when this process runs under WOW64 and the native folder
  // could be derived.
  EXPECT_EQ(ResolvePathVariable(name, false), wow64 && NativeProgramFiles().has_value());
  // The table is built once: a folder created afterwards is not noticed.
  std::wstring common_files = Folder(CSIDL_PROGRAM_FILES_COMMON);
  std::wstring office = common_files + L"\\Microsoft Shared\\OFFICE12";
  // SHCreateDirectoryExW reports ERROR_ALREADY_EXISTS for a folder left over from an earlier run,
  // so this assertion needs a clean prefix.
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, office.c_str(), nullptr), ERROR_SUCCESS);
  std::wstring late = L"%office2007commdir%";
  EXPECT_FALSE(ResolvePathVariable(late, false));
  // Only the leaf OFFICE12 folder is removed. Any parents created above it stay.
  RemoveDirectoryW(office.c_str());
}

TEST(PathVariables, OfficeRowsFollowTheNamingRules) {
  const auto& rows = OfficeRootRows();
  // The table must hold exactly 88 rows. A false insert().second means a name appears twice.
  ASSERT_EQ(rows.size(), 88u);
  std::set<std::wstring> names;
  for (const auto& row : rows) EXPECT_TRUE(names.insert(row.name).second) << WideToUtf8(row.name);
  struct Case {
    size_t index;
    const wchar_t* name;
    const wchar_t* key;
    bool x64;
  } cases[] = {
      {0, L"%office2000dir%", L"SOFTWARE\\Microsoft\\Office\\9.0\\Common\\InstallRoot", false},
      {9, L"%word2010dir%", L"SOFTWARE\\Microsoft\\Office\\14.0\\Word\\InstallRoot", false},
      {54, L"%visio2010dir%", L"SOFTWARE\\Microsoft\\Office\\14.0\\Visio\\InstallRoot", false},
      {55, L"%office2010x64dir%", L"SOFTWARE\\Microsoft\\Office\\14.0\\Common\\InstallRoot", true},
      {60, L"%powerpointx642010dir%", L"SOFTWARE\\Microsoft\\Office\\14.0\\PowerPoint\\InstallRoot", true},
      {66, L"%office2013dir%", L"SOFTWARE\\Microsoft\\Office\\15.0\\Common\\InstallRoot", false},
      {82, L"%powerpoint2013x64dir%", L"SOFTWARE\\Microsoft\\Office\\15.0\\PowerPoint\\InstallRoot", true},
      {87, L"%visio2013x64dir%", L"SOFTWARE\\Microsoft\\Office\\15.0\\Visio\\InstallRoot", true},
  };
  // Sampled rows check the name, the InstallRoot key with its Office version number, and the x64
  // flag, which decides the registry view used for the read.
  for (const auto& c : cases) {
    EXPECT_EQ(rows[c.index].name, c.name) << c.index;
    EXPECT_EQ(rows[c.index].key, c.key) << c.index;
    EXPECT_EQ(rows[c.index].x64, c.x64) << c.index;
  }
  // PowerPoint 2010 uses the "x642010" order, so the "2010x64" spelling must be absent.
  EXPECT_EQ(names.count(L"%powerpoint2010x64dir%"), 0u);
}

// Before each test the fixture writes a "Path" value under each InstallRoot key in the given
// registry view, and it deletes those keys afterwards.
class OfficeRoots : public ::testing::Test {
 protected:
  struct Root {
    const wchar_t* key;
    RegView view;
    const wchar_t* path;
  };
  // The rows cover a trailing backslash, no backslash, an empty value, and keys in the 64-bit
  // view.
  static constexpr Root kRoots[] = {
      {L"SOFTWARE\\Microsoft\\Office\\9.0\\Common\\InstallRoot", RegView::k32, L"C:\\Office9\\"},
      {L"SOFTWARE\\Microsoft\\Office\\14.0\\Word\\InstallRoot", RegView::k32, L"C:\\Office14\\Word"},
      {L"SOFTWARE\\Microsoft\\Office\\15.0\\Excel\\InstallRoot", RegView::k32, L""},
      {L"SOFTWARE\\Microsoft\\Office\\14.0\\PowerPoint\\InstallRoot", RegView::k64, L"C:\\PP64\\"},
      {L"SOFTWARE\\Microsoft\\Office\\15.0\\PowerPoint\\InstallRoot", RegView::k64, L"C:\\PP2013x64"},
  };
  void SetUp() override {
    for (const auto& root : kRoots) {
      RegKey key;
      // KEY_ALL_ACCESS on HKEY_LOCAL_MACHINE requires the test to run with rights to write there.
      ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, root.key, KEY_ALL_ACCESS, root.view), ERROR_SUCCESS);
      ASSERT_EQ(key.WriteString(L"Path", root.path), ERROR_SUCCESS);
    }
  }
  void TearDown() override {
    for (const auto& root : kRoots)
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, root.key, RegKey::ViewFlag(root.view), 0);
  }
};

TEST_F(OfficeRoots, InstallRootsLoseOneTrailingBackslash) {
  CPathVariables variables;
  struct Case {
    const wchar_t* name;
    std::optional<std::wstring> expected;
  } cases[] = {
      {L"%office2000dir%", L"C:\\Office9"},
      {L"%OFFICE2000DIR%", L"C:\\Office9"},
      {L"%word2010dir%", L"C:\\Office14\\Word"},
      {L"%excel2013dir%", std::nullopt},  // stored as an empty string
      {L"%powerpointx642010dir%", L"C:\\PP64"},
      {L"%powerpoint2010x64dir%", std::nullopt},  // built like its neighbours, yet not a name
      {L"%powerpoint2013x64dir%", L"C:\\PP2013x64"},
      {L"%outlook2010dir%", std::nullopt},  // no key at all
  };
  // Exactly one trailing backslash is cut, so "C:\Office9\" becomes "C:\Office9", and a value
  // without one is returned unchanged. An empty value fails like a missing key.
  for (const auto& c : cases)
    EXPECT_EQ(Resolve(variables, c.name, false), c.expected) << WideToUtf8(c.name);
}

TEST(PathVariables, OfficeSharedFoldersOnlyWhenPresent) {
  std::wstring shared = Folder(CSIDL_PROGRAM_FILES_COMMON) + L"\\Microsoft Shared\\OFFICE14";
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, shared.c_str(), nullptr), ERROR_SUCCESS);
  // The resolver is built after the OFFICE14 folder exists, so it can find that folder.
  CPathVariables variables;
  EXPECT_EQ(Resolve(variables, L"%office2010commdir%", false).value_or(L"?"), shared);
  // This is expected to fail because only OFFICE14 is created here.
  EXPECT_FALSE(Resolve(variables, L"%office2013commdir%", false).has_value());
  RemoveDirectoryW(shared.c_str());
}

const wchar_t kClsid[] = L"{6F1C0C7E-4B1A-4E55-9C55-2D0A7A1B0001}";
const wchar_t kBareClsid[] = L"{6F1C0C7E-4B1A-4E55-9C55-2D0A7A1B0002}";

// This writes the default value of InprocServer32 in the chosen view of HKEY_CLASSES_ROOT, and an
// ASSERT failure ends only this helper.
void RegisterServer(const wchar_t* clsid, RegView view, const wchar_t* path) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32",
                       KEY_ALL_ACCESS, view),
            ERROR_SUCCESS);
  ASSERT_EQ(key.WriteString(nullptr, path), ERROR_SUCCESS);
}

TEST(PathVariables, ClassIdGivesTheServerFolder) {
  // On 32-bit Windows both writes land in the one view and the second wins.
  RegisterServer(kClsid, RegView::k64, L"C:\\A64\\c.dll");
  RegisterServer(kClsid, RegView::k32, L"C:\\A\\b.dll");
  RegisterServer(kBareClsid, RegView::k32, L"b.dll");
  const bool wow64 = CurrentOsFacts().wow64;
  CPathVariables variables;
  struct Case {
    std::wstring name;
    bool prefer_64bit;
    std::optional<std::wstring> expected;
  } cases[] = {
      {std::wstring(L"CLSID:") + kClsid, false, L"C:\\A\\"},
      {std::wstring(L"clsid:") + kClsid, true, wow64 ? L"C:\\A64\\" : L"C:\\A\\"},
      {L"CLSID:{6F1C0C7E-4B1A-4E55-9C55-2D0A7A1B00FF}", false, std::nullopt},  // not registered
      {std::wstring(L"CLSID:") + kBareClsid, false, std::nullopt},  // a bare file name names no folder
  };
  for (const auto& c : cases) {
    std::wstring name = c.name;
    bool resolved = variables.Resolve(name, c.prefer_64bit);
    EXPECT_EQ(resolved ? std::optional<std::wstring>(name) : std::nullopt, c.expected) << WideToUtf8(c.name);
    // Unlike a failed plain name, which is lower-cased, a failed class id lookup leaves the text
    // exactly as it was given.
    if (!resolved) {
      EXPECT_EQ(name, c.name) << "a failed class id lookup keeps the name";
    }
  }
}

}  // namespace
}  // namespace norvale
