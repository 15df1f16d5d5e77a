// Loading the installer configuration end to end: the shipped resource inside
// Installer.exe, the real App Paths key and a real config.ini of an existing
// installation, the UI language from the OS facts, and the pre-install probes.
#include <gtest/gtest.h>

#include <set>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "config_fixture_ids.h"
#include "installer_exe.h"

namespace norvale {
namespace {

// The key lives in the real HKEY_LOCAL_MACHINE, so these tests need write access there.
const wchar_t kAppPaths[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";

// The App Paths entry of an installed product, removed again at scope end.
class AppPathsEntry {
 public:
  // Uses EXPECT because ASSERT cannot be used in a constructor; a failure is reported and the test
  // goes on.
  explicit AppPathsEntry(const std::wstring& folder) {
    RegKey key;
    EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, kAppPaths, KEY_SET_VALUE), ERROR_SUCCESS);
    EXPECT_EQ(key.WriteString(L"Path", folder), ERROR_SUCCESS);
  }
  // RegDeleteKeyW removes only a key without subkeys; this one holds just the Path value.
  ~AppPathsEntry() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPaths); }
};

// A product folder, optionally with a config.ini naming its language.
class ProductFolder {
 public:
  // The process id plus a counter that grows with each construction keeps the folders of one run,
  // and of parallel runs, apart.
  ProductFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    path_ = JoinPath(temp, FormatW(L"norvale_config_%lu_%d", GetCurrentProcessId(), ++serial));
    EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
  }
  // config.ini goes first because RemoveDirectoryW fails on a folder that is not empty. Without
  // the file, DeleteFileW simply fails.
  ~ProductFolder() {
    DeleteFileW(ConfigIni().c_str());
    RemoveDirectoryW(path_.c_str());
  }
  void WriteLanguage(const std::wstring& language) {
    EXPECT_TRUE(WritePrivateProfileStringW(L"UI", L"language", language.c_str(),
                                           ConfigIni().c_str()));
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring ConfigIni() const { return JoinPath(path_, L"config.ini"); }
  std::wstring path_;
};

// The user's UI language for one test.
class UiLanguage {
 public:
  // Copies the real facts and changes only ui_language. The override lasts until the destructor
  // passes nullptr.
  explicit UiLanguage(LANGID id) {
    OsFacts facts = CurrentOsFacts();
    facts.ui_language = id;
    OverrideOsFacts(&facts);
  }
  ~UiLanguage() { OverrideOsFacts(nullptr); }
};

// Probes that report a conflicting product and a running cleaner.
ConflictRecord ReportConflict() { return {1, 501, L"ERROR_CNSAFEEXIST"}; }
// The second field is the exit code and the third the message key, both read back in the conflict
// test.
CleanerRecord ReportCleaner() { return {1, 1001, L"ERROR_RUNNING_SWEEPWELL"}; }
class ProbesReportingRefusals {
 public:
  // An empty set replaces these probes at scope end, so their refusals do not reach later tests.
  ProbesReportingRefusals() { SetPreInstallProbes({&ReportConflict, &ReportCleaner}); }
  ~ProbesReportingRefusals() { SetPreInstallProbes({}); }
};

// Every fixture test loads from Installer.exe's resources. The ASSERT in SetUp stops the test
// before its body when the file is missing.
class InstallerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = OpenInstallerExe();
    ASSERT_TRUE(exe_.valid()) << "Installer.exe not found beside the test";
  }
  UniqueModule exe_;
};

TEST_F(InstallerConfigTest, FreshInstallTakesSettingsAndTexts) {
  struct Case {
    LANGID ui;
    const wchar_t* language;
    const wchar_t* install;
    int image;
    int poplogo;
  };
  // Per UI language id: the chosen code, the install text, and image ids that differ by language
  // (zh-TW 10102/10106, zh-CN 10103/10105).
  const Case cases[] = {
      {1033, L"en", L"Install", 10101, 10105},
      {1049, L"ru", L"Установить", 10101, 10105},
      {1028, L"zh-TW", L"立即安裝", 10102, 10106},
      {2052, L"zh-CN", L"立即安装", 10103, 10105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ui);
    UiLanguage ui(c.ui);
    InstallerConfig config;
    ASSERT_TRUE(config.Load(exe_.get()));
    EXPECT_TRUE(config.loaded);
    EXPECT_EQ(config.language, c.language);
    EXPECT_EQ(config.active_language, c.language);
    // Eight offered against nine language sections in the resource: the default list checked at
    // the end leaves out hi.
    EXPECT_EQ(config.offered_languages.size(), 8u);
    EXPECT_FALSE(config.previous_installation);
    EXPECT_TRUE(config.install_folder.empty());
    EXPECT_EQ(config.channel, L"101");
    EXPECT_TRUE(EndsWithNoCase(config.error_link, L"ins_err.htm?")) << config.error_link.c_str();
    EXPECT_EQ(config.protection_mode, 2);
    EXPECT_EQ(config.conflict.id, 0);
    EXPECT_EQ(config.cleaner.exit_code, 0);
    EXPECT_EQ(config.GetText(L"install"), c.install);
    EXPECT_EQ(config.GetTextInt(L"image"), c.image);
    EXPECT_EQ(config.GetTextInt(L"poplogo"), c.poplogo);
    // A missing key is empty; there is no fallback to "default" or English.
    EXPECT_EQ(config.GetText(L"channel"), L"");
    EXPECT_EQ(config.GetTextInt(L"no_such_key"), 0);
  }
}

TEST_F(InstallerConfigTest, UpdateTakesTheInstalledLanguage) {
  struct Case {
    const wchar_t* installed;  // nullptr: no config.ini
    LANGID ui;
    const wchar_t* language;
    bool unusable;
  };
  // The installed code is matched without regard to case (VI gives vi). With no config.ini, UI
  // 1049 gives ru. hi gives en. Both of those set unusable_language.
  const Case cases[] = {
      {L"ru", 1033, L"ru", false},
      {L"VI", 1033, L"vi", false},
      {nullptr, 1049, L"ru", true},
      {L"hi", 1033, L"en", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed ? c.installed : L"(none)");
    ProductFolder product;
    if (c.installed) product.WriteLanguage(c.installed);
    // Built after the folder so that it names one that exists. Destruction runs in reverse,
    // removing the entry before the folder.
    AppPathsEntry entry(product.path());
    UiLanguage ui(c.ui);
    InstallerConfig config;
    ASSERT_TRUE(config.Load(exe_.get()));
    EXPECT_TRUE(config.previous_installation);
    EXPECT_EQ(config.install_folder, product.path());
    EXPECT_EQ(config.language, c.language);
    // During an update, only the chosen language is offered.
    EXPECT_EQ(config.offered_languages, std::vector<std::wstring>{c.language});
    EXPECT_EQ(config.unusable_language, c.unusable);
  }
}

// An App Paths entry whose folder does not exist counts for nothing, so the UI language 1055
// decides, giving tr.
TEST_F(InstallerConfigTest, AnEntryNamingAMissingFolderIsNoInstallation) {
  AppPathsEntry entry(L"C:\\NoSuchFolder\\Norvale");
  UiLanguage ui(1055);
  InstallerConfig config;
  ASSERT_TRUE(config.Load(exe_.get()));
  EXPECT_FALSE(config.previous_installation);
  EXPECT_TRUE(config.install_folder.empty());
  EXPECT_EQ(config.language, L"tr");
}

// Reported refusals hide the installation written with ru: no previous installation, no folder,
// and the UI's en is chosen.
TEST_F(InstallerConfigTest, AConflictKeepsTheExistingInstallationOutOfView) {
  ProductFolder product;
  product.WriteLanguage(L"ru");
  AppPathsEntry entry(product.path());
  ProbesReportingRefusals probes;
  UiLanguage ui(1033);
  InstallerConfig config;
  ASSERT_TRUE(config.Load(exe_.get()));
  EXPECT_EQ(config.conflict.exit_code, 501);
  EXPECT_EQ(config.conflict.message_key, L"ERROR_CNSAFEEXIST");
  EXPECT_EQ(config.cleaner.exit_code, 1001);
  EXPECT_FALSE(config.previous_installation);
  EXPECT_TRUE(config.install_folder.empty());
  EXPECT_EQ(config.language, L"en");
}

// These fixtures are resources of the test executable itself. UI 1049 (ru) lets a forced tr be
// told apart from the UI's choice.
TEST(InstallerConfig, SettingsFromOtherResources) {
  HMODULE self = GetModuleHandleW(nullptr);
  UiLanguage ui(1049);

  InstallerConfig forced;
  ASSERT_TRUE(forced.Load(self, IDR_FORCED));
  EXPECT_EQ(forced.language, L"tr");
  EXPECT_TRUE(forced.language_forced);
  EXPECT_EQ(forced.offered_languages, std::vector<std::wstring>{L"tr"});
  EXPECT_EQ(forced.GetText(L"name"), L"Turkish");
  EXPECT_EQ(forced.channel, L"77");
  EXPECT_EQ(forced.protection_mode, 2);  // 7 is out of range

  InstallerConfig cased;
  ASSERT_TRUE(cased.Load(self, IDR_CASED));
  EXPECT_EQ(cased.protection_mode, 0);
  EXPECT_EQ(cased.language, L"ru");

  // Without a configuration nothing can be selected: the run cannot go on.
  InstallerConfig missing;
  // IDR_MISSING finds no resource, so Load fails and leaves the defaults: not loaded, an empty
  // channel, mode 2 and empty texts.
  EXPECT_FALSE(missing.Load(self, IDR_MISSING));
  EXPECT_FALSE(missing.loaded);
  EXPECT_TRUE(missing.channel.empty());
  EXPECT_EQ(missing.protection_mode, 2);
  EXPECT_EQ(missing.GetText(L"title"), L"");
}

TEST_F(InstallerConfigTest, SelectLanguageAndInstallFolder) {
  UiLanguage ui(1033);
  InstallerConfig config;
  ASSERT_TRUE(config.Load(exe_.get()));
  EXPECT_TRUE(config.SelectLanguage(L"vi"));
  EXPECT_EQ(config.active_language, L"vi");
  EXPECT_EQ(config.GetText(L"IDCANCEL"), L"Hủy");
  // A failed selection also clears loaded and empties the texts, so no text of the previous
  // language remains.
  EXPECT_FALSE(config.SelectLanguage(L"VI"));  // section names are case-sensitive
  EXPECT_FALSE(config.loaded);
  EXPECT_EQ(config.GetText(L"IDCANCEL"), L"");

  // true marks the folder as coming from the command line.
  config.SetInstallFolder(L"C:\\Apps\\Vanta Security", true);
  EXPECT_EQ(config.install_folder, L"C:\\Apps\\Vanta Security");
  EXPECT_TRUE(config.folder_from_command_line);
  // Config() returns the same object on every call.
  EXPECT_EQ(&Config(), &Config());
}

// The shipped resource: every language carries exactly the English keys.
TEST_F(InstallerConfigTest, ShippedResourceHasEveryLanguageComplete) {
  HRSRC found = FindResourceW(exe_.get(), MAKEINTRESOURCEW(kConfigResourceId), L"FILE");
  ASSERT_NE(found, nullptr);
  // The shipped resource must stay under the loader's byte limit.
  EXPECT_LT(SizeofResource(exe_.get(), found), ResourceIni::kMaxResourceBytes);

  ResourceIni ini;
  ASSERT_TRUE(ini.Load(exe_.get(), kConfigResourceType, kConfigResourceId));
  const ResourceIni::Section* english = ini.FindSection(L"en");
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->at(L"intstalling_text"),
            L"{&#font=5}{&#color=0x707070}Installing...{&#/color}");
  EXPECT_EQ(english->at(L"ERROR_CNNOGDIPLUS"), english->at(L"ERROR_NOSUPPORTWIN2K"));

  struct Language {
    const wchar_t* code;
    int lang_code;
  };
  const Language languages[] = {{L"en", 1033}, {L"zh-TW", 1028}, {L"zh-CN", 2052},
                                {L"tr", 1055}, {L"pt", 1046},    {L"es", 1034},
                                {L"ru", 1049}, {L"vi", 1066},    {L"hi", 1081}};
  std::set<std::wstring> names;
  for (const Language& l : languages) {
    SCOPED_TRACE(l.code);
    const ResourceIni::Section* section = ini.FindSection(l.code);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(ini.GetInt(l.code, L"lang_code", 0), l.lang_code);
    ASSERT_EQ(section->size(), english->size());
    // With equal sizes, comparing keys pairwise while walking both sections in step shows they
    // hold the same keys in the same iteration order.
    for (auto a = section->begin(), b = english->begin(); a != section->end(); ++a, ++b)
      EXPECT_EQ(a->first, b->first);
    names.insert(section->at(L"name"));
  }
  // Nine sections yield nine distinct names.
  EXPECT_EQ(names.size(), 9u);  // each language shows its own name
  // This list gives the eight languages a fresh install offers.
  EXPECT_EQ(ini.GetString(L"default", L"languages"), L"en;zh-TW;ru;tr;es;pt;vi;zh-CN");
  EXPECT_TRUE(ini.HasSection(L"font"));
}

}  // namespace
}  // namespace norvale
