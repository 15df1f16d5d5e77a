// The file manifest merged into updatecfg.ini with the real profile functions.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/resource_ini.h"
#include "install/files/file_manifest.h"
#include "install/install_test_util.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

// Only a leading %productpath%, in any case, is replaced; the rest of the value is upper-cased
// while the folder keeps its own spelling.
TEST(FileManifestTest, PathsAreUpperCasedWithTheInstallFolderAsSpelled) {
  const std::wstring folder = L"C:\\Program Files\\Norvale\\Vänta Säkerhet";
  struct {
    const wchar_t* value;
    std::wstring path;
  } cases[] = {
      {L"%productpath%\\config\\defaultskin\\MiniUI.xml", folder + L"\\CONFIG\\DEFAULTSKIN\\MINIUI.XML"},
      {L"%ProductPath%\\a.dll", folder + L"\\A.DLL"},
      {L"", L""},                                       // "iniopt" has no path
      {L"safemon\\%productpath%", L"SAFEMON\\%PRODUCTPATH%"},  // only a leading placeholder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ManifestPathFor(c.value, folder), c.path) << WideToUtf8(c.value);
    // A trailing backslash on the folder gives the same path, with no doubled separator.
    EXPECT_EQ(ManifestPathFor(c.value, folder + L"\\"), c.path) << WideToUtf8(c.value);
  }
}

// The default "<missing>" tells a key that is absent apart from one present with an empty value;
// the buffer holds up to 511 characters and the terminator.
std::wstring Value(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[512] = {};
  GetPrivateProfileStringW(section, key, L"<missing>", value, 512, file.c_str());
  return value;
}

TEST(FileManifestTest, MergeOverwritesNamedKeysKeepsTheRestAndEveryLetter) {
  test::TempFolder temp(L"manifest");
  // The folder name mixes Latin, Cyrillic and CJK letters, so every letter has to survive the
  // write and the read back through the profile functions.
  const std::wstring folder = temp / L"Vänta Сек 安全";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring file = JoinPath(folder, kManifestFileName);

  ResourceIni first;
  // The text opens with U+FEFF, and Parse takes its length in bytes, hence the multiplication by
  // sizeof(wchar_t).
  std::wstring text = L"\xFEFF[iniopt]\nver=2\n[a.dll]\nver=1.0.0.1\npath=%productpath%\\a.dll\nmd5=\n"
                      L"[gone.dat]\nver=1.0.0.0\npath=%productpath%\\data\\gone.dat\nmd5=\n";
  ASSERT_TRUE(first.Parse(text.data(), text.size() * sizeof(wchar_t)));
  MergeFileManifest(first, folder, file);
  std::string bytes = testing_util::ReadBytes(file);
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the UTF-16 little-endian byte order mark, which lets the profile functions read and
  // write the file as Unicode.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // A key no manifest names, written by another writer, to show that the next merge keeps it.
  WritePrivateProfileStringW(L"a.dll", L"note", L"the updater's own", file.c_str());

  ResourceIni second;
  text = L"\xFEFF[iniopt]\nver=2\n[a.dll]\nver=2.0.0.7\npath=%productpath%\\bin\\a.dll\nmd5=\n";
  ASSERT_TRUE(second.Parse(text.data(), text.size() * sizeof(wchar_t)));
  // The second manifest gives a.dll a new version and path and has no gone.dat section.
  MergeFileManifest(second, folder, file);

  EXPECT_EQ(Value(file, L"iniopt", L"ver"), L"2");
  // The iniopt section gets a path key with an empty value, since its value has no path.
  EXPECT_EQ(Value(file, L"iniopt", L"path"), L"");
  EXPECT_EQ(Value(file, L"a.dll", L"ver"), L"2.0.0.7");
  EXPECT_EQ(Value(file, L"a.dll", L"path"), folder + L"\\BIN\\A.DLL");
  EXPECT_EQ(Value(file, L"a.dll", L"note"), L"the updater's own");
  // An empty md5 in the manifest leaves no md5 key in the file.
  EXPECT_EQ(Value(file, L"a.dll", L"md5"), L"<missing>");
  // A section the newer manifest lacks is kept from the first merge.
  EXPECT_EQ(Value(file, L"gone.dat", L"path"), folder + L"\\DATA\\GONE.DAT");
}

// An earlier file in the ANSI code page keeps its comments and sections; a
// file that is there but cannot be read is never replaced.
TEST(FileManifestTest, EarlierFilesAreMergedOrLeftAlone) {
  test::TempFolder temp(L"manifest");
  const std::wstring file = temp / L"updatecfg.ini";
  // An earlier file with no byte order mark, CRLF line ends, a comment and keys of its own.
  const std::string earlier = "; the updater's notes\r\n[a.dll]\r\nver=0.9\r\nmirror=2\r\n[old.dat]\r\nver=1\r\n";
  ASSERT_TRUE(testing_util::WriteBytes(file, earlier));
  ResourceIni manifest;
  // The section is spelled A.DLL here while the file has a.dll, so the merge has to land in the
  // existing section.
  std::wstring text = L"[iniopt]\nver=2\n[A.DLL]\nver=1.0.0.1\npath=%productpath%\\a.dll\nmd5=\n";
  ASSERT_TRUE(manifest.Parse(text.data(), text.size() * sizeof(wchar_t)));

  // Share mode 0 opens the file exclusively, so the merge cannot read it.
  UniqueFile held(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  EXPECT_FALSE(MergeFileManifest(manifest, temp.path(), file));
  held.reset();
  // After the failed merge, the file is byte for byte what it was.
  EXPECT_EQ(testing_util::ReadBytes(file), earlier);

  // Once the handle is gone, the same merge succeeds; the keys and sections only the earlier file
  // had are expected to remain.
  EXPECT_TRUE(MergeFileManifest(manifest, temp.path(), file));
  EXPECT_EQ(Value(file, L"a.dll", L"ver"), L"1.0.0.1");
  EXPECT_EQ(Value(file, L"a.dll", L"mirror"), L"2");
  EXPECT_EQ(Value(file, L"old.dat", L"ver"), L"1");
  EXPECT_EQ(Value(file, L"iniopt", L"ver"), L"2");
  std::string bytes = testing_util::ReadBytes(file);
  std::wstring written((bytes.size() - 2) / 2, L'\0');
  // The first two bytes are the byte order mark, and the rest is copied as UTF-16 units; an odd
  // trailing byte is dropped by the division.
  memcpy(written.data(), bytes.data() + 2, written.size() * 2);
  // The earlier comment has to survive the change of encoding and still open the file.
  EXPECT_EQ(written.find(L"; the updater's notes"), 0u);
}

}  // namespace
}  // namespace norvale
