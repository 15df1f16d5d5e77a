// The product archive that Installer.exe carries: a 7z archive that the real
// 7z.dll extracts whole, holding the product's 311 files with every program
// and library the installer calls, each signed so that the installer's
// signature gate lets it be loaded or started.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "common/wstr.h"
#include "payload/image/image_signature.h"
#include "payload/payload_test_util.h"
#include "producttree/tree_fixture.h"

namespace norvale {
namespace test {
namespace {

constexpr size_t kProductFileCount = 311;

// Every product image the installer loads, starts or registers.
const wchar_t* const kProductImages[] = {
    L"VIRiziRozo.exe", L"Uninstall.exe", L"MenuEx.dll", L"MenuEx64.dll", L"Devavirozir.dll",
    L"Norvaleutil.dll", L"VXVer.dll", L"i18n.dll", L"Mendbolt.exe", L"LiveUpdateNorvale.exe",
    L"NorvaleVsLiveUpd.exe", L"NorvaleDownloads.exe", L"Quillnote.exe", L"partrenew.exe",
    L"RIZedazadu.exe", L"safemon\\RURavuZuze.exe", L"safemon\\NorvaleTray.exe",
    L"safemon\\RIDezidaVuzizir.exe", L"safemon\\NorvaleSPTool.exe", L"safemon\\SomProxy.dll",
    L"filemon\\NorvaleAvFlt.dll", L"deepscan\\qutmload.dll", L"deepscan\\bapi.dll",
    L"ipc\\DrvUtility.dll", L"ipc\\sbmon.dll", L"SoftMgr\\NorvaleSoftMgrS.dll",
    L"i18n\\default\\UrlSettings.dll.locale",
};

const wchar_t* const kLanguages[] = {L"en", L"zh-TW", L"zh-CN", L"tr", L"pt",
                                     L"es", L"ru", L"vi", L"hi"};

std::set<std::wstring> LowerSet(const std::vector<std::wstring>& paths) {
  std::set<std::wstring> set;
  for (const auto& path : paths) set.insert(ToLower(path));
  return set;
}

bool IsPeImage(const std::wstring& path) { return ReadFileBytes(path).compare(0, 2, "MZ") == 0; }

// Machine field of the file header; 0 when the file is no PE image.
unsigned Machine(const std::wstring& path) {
  std::string bytes = ReadFileBytes(path);
  if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return 0;
  uint32_t pe = *reinterpret_cast<const uint32_t*>(&bytes[0x3C]);
  if (pe + 6 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  return *reinterpret_cast<const uint16_t*>(&bytes[pe + 4]);
}

class ProductArchive : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(L"", ProductTree().failure); }
};

TEST_F(ProductArchive, ResourceIsTheArchiveUnchangedAndExtractsWhole) {
  const ExtractedTree& tree = ProductTree();
  EXPECT_EQ(std::string("7z\xBC\xAF\x27\x1C", 6), tree.archive_head.substr(0, 6));
  EXPECT_EQ(tree.resource_size, tree.written_size);
  EXPECT_EQ(0, tree.extract_result);
  EXPECT_EQ(1, tree.extract_success);
}

TEST_F(ProductArchive, HoldsEveryProductFileOnceAndWritesEachOne) {
  const ExtractedTree& tree = ProductTree();
  EXPECT_EQ(kProductFileCount, tree.files.size());
  EXPECT_EQ(tree.files.size(), LowerSet(tree.files).size()) << "an item is listed twice";
  for (const auto& file : tree.files) EXPECT_TRUE(FileExists(TreePath(file))) << file;
}

TEST_F(ProductArchive, HoldsWhatTheInstallerNamesAtTheirPlaces) {
  std::set<std::wstring> files = LowerSet(ProductTree().files);
  std::vector<std::wstring> named(std::begin(kProductImages), std::end(kProductImages));
  named.push_back(L"config\\newui\\themes\\default\\theme.xml");
  for (const wchar_t* code : kLanguages) {
    named.push_back(std::wstring(L"i18n\\") + code + L"\\safemon\\wd.ini");
    named.push_back(std::wstring(L"i18n\\") + code + L"\\safemon\\wdk.ini");
  }
  for (const auto& path : named) EXPECT_EQ(1u, files.count(ToLower(path))) << path;
  // Files the installer writes itself must not come from the archive.
  for (const wchar_t* own : {L"config.ini", L"updatecfg.ini", L"i18n\\i18n.ini",
                             L"softmgr\\AdvUtils.ini", L"safemon\\wd.ini"}) {
    EXPECT_EQ(0u, files.count(ToLower(own))) << own;
  }
}

TEST_F(ProductArchive, EveryImagePassesTheSignatureGate) {
  size_t images = 0;
  for (const auto& file : ProductTree().files) {
    const std::wstring path = TreePath(file);
    if (!IsPeImage(path)) continue;
    ++images;
    EXPECT_TRUE(IsImageSignatureAcceptable(path.c_str())) << file;
  }
  // Exactly the product's images are PE files: no data file hides one.
  EXPECT_EQ(std::size(kProductImages), images);
}

TEST_F(ProductArchive, ContextMenuExtensionComesInBothWordSizes) {
  EXPECT_EQ(static_cast<unsigned>(IMAGE_FILE_MACHINE_I386), Machine(TreePath(L"MenuEx.dll")));
  EXPECT_EQ(static_cast<unsigned>(IMAGE_FILE_MACHINE_AMD64), Machine(TreePath(L"MenuEx64.dll")));
  int kind = -1;
  ASSERT_TRUE(CheckImageSignature(TreePath(L"MenuEx64.dll").c_str(), &kind));
  EXPECT_EQ(kImageKindBlock, kind);
}

TEST_F(ProductArchive, LanguageFilesNameTheirLanguage) {
  // The installer copies the chosen language's files next to the monitor
  // programs, so each copy must really be that language's.
  for (const wchar_t* code : kLanguages) {
    for (const wchar_t* name : {L"wd.ini", L"wdk.ini"}) {
      const std::wstring path = TreePath(std::wstring(L"i18n\\") + code + L"\\safemon\\" + name);
      wchar_t language[32] = {};
      GetPrivateProfileStringW(L"info", L"language", L"", language, 32, path.c_str());
      EXPECT_EQ(std::wstring(code), language) << path;
    }
  }
}

TEST_F(ProductArchive, ThemeCarriesTheLanguageFontElement) {
  std::string theme = ReadFileBytes(TreePath(L"config\\newui\\themes\\default\\theme.xml"));
  size_t open = theme.find("<language_font_face>");
  size_t close = theme.find("</language_font_face>");
  ASSERT_NE(std::string::npos, open);
  ASSERT_NE(std::string::npos, close);
  EXPECT_LT(open, close);
}

}  // namespace
}  // namespace test
}  // namespace norvale
