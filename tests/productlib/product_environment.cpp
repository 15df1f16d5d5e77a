// The product folder every bridge test of a program shares.
#include "productlib/product_environment.h"

#include "productlib/trusted_files.h"
#include "standin_record.h"

namespace norvale {
namespace testing {
namespace {

// Kept here so the static Folder can answer without the environment object; empty outside SetUp
// and TearDown.
std::wstring g_folder;

}  // namespace

void ProductFolderEnvironment::SetUp() {
  // The call record is cleared first so the program's tests start from no calls; the chosen base
  // library is copied under the fixed Devavirozir.dll name, and the product folder is set only
  // once all files exist.
  standin::ClearCalls();
  folder_ = std::make_unique<test::TempFolder>(L"productlib");
  const test::TempFolder& folder = *folder_;
  ASSERT_TRUE(CopyStandIn(base_library_, folder / L"Devavirozir.dll"));
  ASSERT_TRUE(CopyStandIn(L"Norvaleutil.dll", folder / L"Norvaleutil.dll"));
  ASSERT_TRUE(CopyStandIn(L"i18n.dll", folder / L"i18n.dll"));
  ASSERT_TRUE(CopyStandIn(L"UrlSettings.dll.locale", folder / L"i18n\\ru\\UrlSettings.dll.locale"));
  ASSERT_TRUE(WriteTextFile(folder / L"config.ini", L"[UI]\r\nlanguage=ru\r\nchannel=ab\r\n"));
  g_folder = folder.path();
  SetProductFolder(g_folder);
}

void ProductFolderEnvironment::TearDown() {
  // The product folder is unset before the folder is deleted, the reverse of SetUp.
  SetProductFolder(L"");
  g_folder.clear();
  folder_.reset();
}

std::wstring ProductFolderEnvironment::Folder() { return g_folder; }

}  // namespace testing
}  // namespace norvale
