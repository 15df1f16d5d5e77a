// Installer.exe end to end: silent installs into a fresh prefix, an update
// over files in use, and the exit codes of real payload faults built into
// variants of the program.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/installer_variant.h"
#include "install/procedure/reference_tree.h"
#include "install/procedure/test_support.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using test::FileExists;
using test::FolderExists;
using test::ReadWholeFile;

constexpr DWORD kRunLimitMs = 180000;

std::wstring Installer() { return test::BinFile(L"Installer.exe"); }

using test::ExtractReference;
using test::Reference;
using test::SameBytes;

const Reference& ReferenceTree() {
  static const Reference reference = ExtractReference(Installer());
  return reference;
}

std::string FixtureBytes(const wchar_t* name) {
  std::string bytes;
  ReadWholeFile(test::BinFile(name), &bytes);
  return bytes;
}

// The text of one key of an INI file in the install folder.
std::wstring IniValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[512] = {};
  GetPrivateProfileStringW(section, key, L"<missing>", value, 512, file.c_str());
  return value;
}

bool StartsWithBom(const std::wstring& file) {
  std::string bytes;
  return ReadWholeFile(file, &bytes) && bytes.size() >= 2 && bytes[0] == '\xFF' &&
         bytes[1] == '\xFE';
}

// Work folders of the installer left in the temporary folder that are not
// waiting for the restart.
std::vector<std::wstring> WorkFoldersLeft() {
  const std::wstring temp = test::TempPath();
  std::vector<std::wstring> left;
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((temp + L"Norvale_install_*").c_str(), &found));
  if (!find) return left;
  auto pending = test::PendingRenames();
  do {
    std::wstring folder = temp + found.cFileName;
    bool scheduled = std::any_of(pending.begin(), pending.end(), [&](const auto& p) {
      return test::Lower(p.first) == test::Lower(folder) && p.second.empty();
    });
    if (!scheduled) left.push_back(found.cFileName);
  } while (FindNextFileW(find.get(), &found));
  return left;
}

TEST(InstallerSilentTest, FreshInstallCopiesTheWholeArchiveAndSeedsTheConfiguration) {
  const Reference& reference = ReferenceTree();
  ASSERT_FALSE(reference.files.empty());
  const std::wstring install = L"C:\\Apps\\Vanta Security";

  auto code = test::RunProgram(Installer(), L"/s:\"C:\\Apps\\\"", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));

  size_t differing = 0;
  for (const std::wstring& rel : reference.files) {
    if (!SameBytes(JoinPath(reference.folder, rel), JoinPath(install, rel))) {
      ++differing;
      ADD_FAILURE() << "not installed as archived: " << WideToUtf8(rel);
      if (differing > 10) break;
    }
  }

  const std::wstring config = install + L"\\config.ini";
  const std::wstring i18n = install + L"\\i18n\\i18n.ini";
  const std::wstring adv = install + L"\\softmgr\\AdvUtils.ini";
  for (const std::wstring& seed : {config, i18n, adv})
    EXPECT_TRUE(StartsWithBom(seed)) << WideToUtf8(seed);
  const std::wstring language = IniValue(config, L"UI", L"language");
  EXPECT_FALSE(language.empty());
  EXPECT_NE(language, L"<missing>");
  EXPECT_EQ(IniValue(i18n, L"Main", L"Language"), language);
  EXPECT_EQ(IniValue(i18n, L"Main", L"DefaultLanguage"), L"en");
  EXPECT_EQ(IniValue(i18n, L"Font", L"Name2"), L"Tahoma");
  EXPECT_EQ(IniValue(i18n, L"Font", L"Size1"), L"-12");
  EXPECT_EQ(IniValue(adv, L"qurl", L"lang"), language);
  EXPECT_EQ(IniValue(adv, L"qurl", L"default_lang"), L"en");

  EXPECT_EQ(WorkFoldersLeft(), std::vector<std::wstring>{});
}

// Payload faults built into copies of the installer: each ends with its code
// and leaves no work folder behind.
struct FaultCase {
  const char* name;
  int expected;
  std::vector<test::ResourceEdit> (*edits)();
};


// A block that announces a packed resource and does not decode: the resource
// cannot be written out.
std::string BrokenContainer() {
  std::string broken = "amzl";
  broken += std::string("\x01\0\0\0", 4) + std::string(200, '\x5A');
  return broken;
}

TEST(InstallerSilentTest, PayloadFaultsEndWithTheirCodes) {
  const FaultCase cases[] = {
      {"archive that is not a 7z archive", kResultExtractFailed,
       [] { return std::vector<test::ResourceEdit>{{501, FixtureBytes(L"corrupt.7z")}}; }},
      {"archive item climbing out of the folder", kResultExtractFailed,
       [] { return std::vector<test::ResourceEdit>{{501, FixtureBytes(L"climbing.7z")}}; }},
      {"archive resource that cannot be written out", kResultArchiveResource,
       [] { return std::vector<test::ResourceEdit>{{501, BrokenContainer()}}; }},
      {"codec library that is no library", kResultCodecLibrary,
       [] { return std::vector<test::ResourceEdit>{{500, std::string(4096, 'x')}}; }},
      {"codec container that does not decode", kResultCodecLibrary,
       [] { return std::vector<test::ResourceEdit>{{500, BrokenContainer()}}; }},
  };
  int n = 0;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring folder = test::NewScratchFolder(L"variant");
    std::wstring variant = folder + L"Installer.exe";
    const std::vector<test::ResourceEdit> edits = c.edits();
    ASSERT_TRUE(test::MakeVariant(Installer(), variant, edits));
    for (const test::ResourceEdit& edit : edits)
      ASSERT_TRUE(test::ReadFileResource(variant, edit.id) == edit.data) << "resource " << edit.id;
    std::wstring parent = FormatW(L"C:\\Faults\\%d", ++n);
    auto code = test::RunProgram(variant, L"/s:\"" + parent + L"\\\"", kRunLimitMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, static_cast<DWORD>(c.expected));
    // Nothing climbed out next to the install folder.
    EXPECT_FALSE(FileExists(parent + L"\\escaped.txt"));
    EXPECT_EQ(WorkFoldersLeft(), std::vector<std::wstring>{});
  }
}

// One item of the archive fails its checksum: the run ends with 117 and
// nothing reaches the install folder, neither the damaged item nor the two
// sound ones (a product missing a file is no product).
TEST(InstallerSilentTest, DamagedArchiveItemIsNeverInstalled) {
  const std::wstring variant = test::NewScratchFolder(L"damaged") + L"Installer.exe";
  ASSERT_TRUE(test::MakeVariant(Installer(), variant, {{501, FixtureBytes(L"damaged_item.7z")}}));
  // The installs of the tests before registered their folder: this one starts fresh.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe");
  auto code = test::RunProgram(variant, L"/s:\"C:\\Damaged\\\"", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultExtractFailed));
  // The silent checks may have made the folder to test it; it stays empty.
  EXPECT_EQ(test::FilesBelow(L"C:\\Damaged"), std::vector<std::wstring>{});
  EXPECT_EQ(WorkFoldersLeft(), std::vector<std::wstring>{});
}

// An update over an installation whose main program runs from the install
// folder and whose safemon.dll is held open: the program is ended and
// replaced, safemon.dll is only ever replaced at restart.
TEST(InstallerSilentTest, UpdateOverFilesInUseLeavesTheRightPendingRenames) {
  // A copy of the installer whose archive holds safemon.dll besides the main program.
  const std::wstring installer = test::NewScratchFolder(L"update") + L"Installer.exe";
  ASSERT_TRUE(test::MakeVariant(Installer(), installer, {{501, FixtureBytes(L"product.7z")}}));
  const Reference reference = ExtractReference(installer);
  ASSERT_FALSE(reference.files.empty());
  const std::wstring install = L"C:\\Update\\Vanta Security";
  // The installs of the tests before registered their folder: this one starts fresh.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe");
  auto first = test::RunProgram(installer, L"/s:\"C:\\Update\\\"", kRunLimitMs);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(*first, static_cast<DWORD>(kResultOk));
  ASSERT_TRUE(test::RecordInstalledProduct(install));

  // The main program runs from the install folder (a program that stays up).
  const std::wstring main_program = install + L"\\VIRiziRozo.exe";
  ASSERT_TRUE(CopyFileW(test::BinFile(L"installproc_hold.exe").c_str(),
                        main_program.c_str(), FALSE));
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  std::wstring command = L"\"" + main_program + L"\"";
  ASSERT_TRUE(CreateProcessW(main_program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &si, &pi));
  UniqueHandle running(pi.hProcess), running_thread(pi.hThread);
  const std::wstring safemon = install + L"\\safemon\\safemon.dll";
  ASSERT_TRUE(test::WriteWholeFile(safemon, "an older safemon"));
  UniqueFile held(CreateFileW(safemon.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  test::ClearPendingRenames();

  auto code = test::RunProgram(installer, L"/s", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));

  const auto pending = test::PendingRenames();
  auto target_of = [&](const std::wstring& target) {
    for (const auto& [from, to] : pending)
      if (test::Lower(to) == test::Lower(target)) return from;
    return std::wstring();
  };
  // The maintenance script ended the main program before the copy, so the
  // new copy is in place and nothing waits for the restart.
  EXPECT_EQ(WaitForSingleObject(running.get(), 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(target_of(main_program).empty());
  EXPECT_TRUE(SameBytes(JoinPath(reference.folder, L"VIRiziRozo.exe"), main_program));
  // safemon.dll stays where it is and is replaced at restart by the archive's copy.
  std::wstring staged_safemon = target_of(safemon);
  ASSERT_FALSE(staged_safemon.empty());
  EXPECT_TRUE(SameBytes(JoinPath(reference.folder, L"safemon\\safemon.dll"), staged_safemon));
  for (const auto& [from, to] : pending)
    EXPECT_NE(test::Lower(from), test::Lower(safemon)) << "safemon.dll was moved aside";

  TerminateProcess(running.get(), 0);
  WaitForSingleObject(running.get(), 5000);
  held.reset();
}

}  // namespace
}  // namespace norvale
