// Pending renames: the value's parser keeps every byte it does not mean to
// drop, and the update's clean-up removes only the product's own stale
// entries, against the real registry and files of the prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "install/files/delayed_delete.h"
#include "install/files/pending_renames.h"
#include "install/install_test_util.h"
#include "install/script/script_engine.h"
#include "support/pending_renames.h"
#include "support/temp_folder.h"
#include "support/unix_link.h"

namespace norvale {
namespace {

using testing_util::Exists;
using testing_util::WriteBytes;

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kValue[] = L"PendingFileRenameOperations";

// UTF-16 bytes of a literal that may hold zeros.
std::string Units(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}
std::string Units(const wchar_t* text, size_t n) { return Units(std::wstring(text, n)); }
#define UNITS(literal) Units(literal, sizeof(literal) / sizeof(wchar_t) - 1)

void SetValue(const std::string& bytes, DWORD type = REG_MULTI_SZ) {
  RegKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_SET_VALUE), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteBinary(kValue, bytes.data(), static_cast<DWORD>(bytes.size()), type),
            ERROR_SUCCESS);
}

// The value's type and bytes; type 0 when absent.
std::pair<DWORD, std::string> GetValue() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_QUERY_VALUE) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  std::string bytes(size, '\0');
  RegQueryValueExW(key.get(), kValue, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
  bytes.resize(size);
  return {type, bytes};
}

struct ParseCase {
  const char* why;
  std::string value;
  std::vector<PendingRename> pairs;
  std::string rebuilt;  // what a rewrite with every pair kept gives
};

TEST(PendingRenamesTest, ParserKeepsEveryReadablePairAndNeverCutsTheRest) {
  const std::string odd = UNITS(L"a\0b\0\0") + std::string("\x41", 1);
  const ParseCase cases[] = {
      {"a proper list", UNITS(L"a\0b\0c\0\0\0"), {{L"a", L"b"}, {L"c", L""}}, UNITS(L"a\0b\0c\0\0\0")},
      {"an empty list", UNITS(L"\0"), {}, UNITS(L"\0")},
      {"no bytes at all", "", {}, UNITS(L"\0")},
      {"no closing zero: it is added", UNITS(L"a\0b\0"), {{L"a", L"b"}}, UNITS(L"a\0b\0\0")},
      {"a lone source stays as it was", UNITS(L"a\0b\0c\0"), {{L"a", L"b"}}, UNITS(L"a\0b\0c\0")},
      {"an odd last byte stays", odd, {{L"a", L"b"}}, odd},
      {"data after the end stays", UNITS(L"a\0b\0\0junk\0"), {{L"a", L"b"}},
       UNITS(L"a\0b\0\0junk\0")},
      {"a target cut off at the end", UNITS(L"a\0bc"), {{L"a", L"bc"}}, UNITS(L"a\0bc\0\0")},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.why);
    PendingRenameList list = ParsePendingRenames(c.value);
    EXPECT_EQ(list.pairs, c.pairs);
    EXPECT_EQ(BuildPendingRenames(list), c.rebuilt);
  }
}

TEST(PendingRenamesTest, StaleEntriesAreTheInstallFoldersCabAndTmpFiles) {
  const wchar_t* folder = L"C:\\Program Files\\Norvale\\Vanta Security";
  struct {
    const wchar_t* source;
    bool stale;
  } cases[] = {
      {L"\\??\\C:\\Program Files\\Norvale\\Vanta Security\\safemon\\x.TMP", true},
      {L"\\??\\c:\\program files\\norvale\\vanta security\\upd.cab", true},
      {L"\\??\\C:\\Program Files\\Norvale\\Vanta Security\\safemon.dll", false},
      {L"\\??\\C:\\Other\\x.tmp", false},
      {L"\\??\\C:\\Program Files\\Norvale\\Vanta Security2\\x.tmp", false},  // a sibling folder
      {L"C:\\Program Files\\Norvale\\Vanta Security\\x.tmp", false},  // not as Windows writes it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsStaleProductRename(c.source, folder), c.stale) << WideToUtf8(c.source);
    EXPECT_EQ(IsStaleProductRename(c.source, std::wstring(folder) + L"\\"), c.stale);
  }
}

class CleanPendingRenamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearPendingRenames();
    ASSERT_TRUE(CreateDirectoryW((install_ / L"update").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(install_ / L"update\\patch.cab", "patch"));
    ASSERT_TRUE(WriteBytes(install_ / L"old.TMP", "stale"));
    ASSERT_TRUE(WriteBytes(install_ / L"safemon.dll", "pending"));
    ASSERT_TRUE(WriteBytes(outside_ / L"x.tmp", "someone else's"));
  }
  void TearDown() override { test::ClearPendingRenames(); }

  std::wstring Nt(const std::wstring& path) { return L"\\??\\" + path; }

  test::TempFolder install_{L"install"};
  test::TempFolder outside_{L"outside"};
};

TEST_F(CleanPendingRenamesTest, DropsAndDeletesTheStaleFilesAndKeepsTheRest) {
  PendingRenameList list;
  list.pairs = {{Nt(install_ / L"old.TMP"), L""},
                {Nt(install_ / L"safemon.dll.new"), L"!" + Nt(install_ / L"safemon.dll")},
                {Nt(outside_ / L"x.tmp"), L""}};
  ASSERT_TRUE(WritePendingRenames(list));

  CShell shell(install_.path());
  CleanPendingRenames(install_.path(), shell);
  PendingRenameList left = ParsePendingRenames(GetValue().second);
  EXPECT_EQ(left.pairs, (std::vector<PendingRename>{list.pairs[1], list.pairs[2]}));
  EXPECT_FALSE(Exists(install_ / L"old.TMP"));
  EXPECT_FALSE(Exists(install_ / L"update"));
  EXPECT_TRUE(Exists(install_ / L"safemon.dll"));
  EXPECT_TRUE(Exists(outside_ / L"x.tmp"));
}

// Names that reach the install folder's text but not the folder: through a
// link inside it (a symbolic link stands in for a junction under Wine) to a
// folder outside, or a file that is itself a link. Each entry stays as it
// was and the file outside is not deleted.
TEST_F(CleanPendingRenamesTest, ANameThroughALinkIsNotTheProducts) {
  const std::wstring link = install_ / L"linked";
  ASSERT_TRUE(test::MakeUnixLink(link, outside_.path()));
  const std::wstring file_link = install_ / L"file_link.tmp";
  ASSERT_TRUE(test::MakeUnixLink(file_link, outside_ / L"x.tmp"));
  PendingRenameList list;
  list.pairs = {{Nt(install_ / L"linked\\x.tmp"), L""}, {Nt(file_link), L""},
                {Nt(install_ / L"old.TMP"), L""}};
  ASSERT_TRUE(WritePendingRenames(list));

  CShell shell(install_.path());
  CleanPendingRenames(install_.path(), shell);
  PendingRenameList left = ParsePendingRenames(GetValue().second);
  EXPECT_EQ(left.pairs, (std::vector<PendingRename>{list.pairs[0], list.pairs[1]}));
  EXPECT_EQ(testing_util::ReadBytes(outside_ / L"x.tmp"), "someone else's");
  EXPECT_FALSE(Exists(install_ / L"old.TMP")) << "the plain stale file still goes";
  test::RemoveUnixLink(link);
  test::RemoveUnixLink(file_link);
}

// The elevated run asks for restart-time deletions only outside the folders
// the user it runs for can write.
TEST(RestartDeletion, RefusedInFoldersTheUserCanWrite) {
  const std::vector<std::wstring> user = {L"C:\\Users\\ann\\AppData\\Local\\Temp\\",
                                          L"C:\\Users\\ann"};
  const struct {
    const wchar_t* path;
    bool allowed;
    const char* why;
  } cases[] = {
      {L"C:\\Users\\ann\\AppData\\Local\\Temp\\1_2_base", false, "the workspace in %TEMP%"},
      {L"c:\\users\\ANN\\appdata\\local\\temp\\1_2_base\\Devavirozir.dll", false,
       "another case"},
      {L"C:\\Users\\ann", false, "the profile itself"},
      {L"C:\\Users\\ann\\Documents\\x.dll", false, "anywhere in the profile"},
      {L"C:\\Users\\anna\\x.dll", true, "a name that only starts alike"},
      {L"C:\\ProgramData\\1_2_base", true, "the common fallback"},
      {L"C:\\Program Files (x86)\\Norvale\\x.tmp", true, "a protected folder"},
      {L"C:\\ProgramData\\..\\Users\\ann\\x.dll", false, "climbing"},
      {L"1_2_base", false, "relative"},
      {L"", false, "empty"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RestartDeletionAllowed(c.path, user), c.allowed) << c.why;
}

TEST_F(CleanPendingRenamesTest, ValuesItCannotReadWholeAreLeftAsTheyAre) {
  struct {
    const char* why;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"wrong type", REG_SZ, UNITS(L"\\??\\C:\\x\0\0")},
      {"binary", REG_BINARY, std::string("\x01\x02\x03", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SetValue(c.bytes, c.type);
    CShell shell(install_.path());
    CleanPendingRenames(install_.path(), shell);
    EXPECT_EQ(GetValue(), std::make_pair(c.type, c.bytes));
  }
}

TEST_F(CleanPendingRenamesTest, AMalformedValueLosesOnlyTheStalePair) {
  // A stale pair first, then a lone source and an odd byte of another program.
  std::string value = Units(Nt(install_ / L"old.TMP")) + UNITS(L"\0\0") +
                      Units(Nt(outside_ / L"x.tmp")) + UNITS(L"\0") + std::string("\x41", 1);
  SetValue(value);
  CShell shell(install_.path());
  CleanPendingRenames(install_.path(), shell);
  // The odd byte is dropped: kept, it would shift every pair
  // written after it by half a character.
  EXPECT_EQ(GetValue().second, Units(Nt(outside_ / L"x.tmp")) + UNITS(L"\0"));
  EXPECT_FALSE(Exists(install_ / L"old.TMP"));
}

// Sources matched as paths: a name that starts with the install folder's
// but climbs out of it is not the product's.
TEST(StaleProductRename, MatchedAsResolvedPaths) {
  const struct {
    const wchar_t* source;
    bool stale;
    const char* why;
  } cases[] = {
      {L"\\??\\C:\\Apps\\old.tmp", true, "inside"},
      {L"\\??\\C:\\Apps\\sub\\.\\old.CAB", true, "a dot stays inside"},
      {L"\\??\\C:\\Apps\\..\\..\\victim\\x.tmp", false, "climbing out"},
      {L"\\??\\C:\\Apps\\sub\\..\\..\\victim\\x.tmp", false, "in, then out"},
      {L"\\??\\C:\\Apps\\... \\x.tmp", false, "trailing dots and blanks climb too"},
      {L"\\??\\C:\\Apps2\\x.tmp", false, "a sibling folder"},
      {L"\\??\\C:\\Apps\\x.dll", false, "not a .cab or .tmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsStaleProductRename(c.source, L"C:\\Apps"), c.stale) << c.why;
}

TEST_F(CleanPendingRenamesTest, AnAbsentValueBecomesAnEmptyList) {
  CShell shell(install_.path());
  CleanPendingRenames(install_.path(), shell);
  EXPECT_EQ(GetValue(), std::make_pair(static_cast<DWORD>(REG_MULTI_SZ), UNITS(L"\0")));
  EXPECT_FALSE(Exists(install_ / L"update"));
}

}  // namespace
}  // namespace norvale
