// Vouching for product files through the installed product's base library
// (export 10), and the checked loaders and launchers built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "report/damaged_file_notice.h"
#include "productlib/product_abi.h"
#include "productlib/product_environment.h"
#include "productlib/product_resources.h"
#include "productlib/public_dll_helper.h"
#include "productlib/trusted_files.h"
#include "report/checked_calls.h"
#include "standin_record.h"
#include "support/system_box.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "common/unique_handle.h"

namespace norvale {
namespace {

using testing::CopyStandIn;
using testing::ProductFolderEnvironment;
using testing::Spoil;
using test::ShownSystemBox;
using test::TempFolder;

// AddGlobalTestEnvironment is called at static initialization, so gtest sets this
// ProductFolderEnvironment up before any test in the program and tears it down after the last one;
// gtest takes ownership of the object. ProductFile below builds every product path from the folder
// this environment reports.
auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ProductFolderEnvironment(L"Devavirozir.dll"));

// DownloadPagesOpened reads this file as the browser's record, one line per opened page.
// NoticeObserver and each notice case delete it first, so only pages opened afterwards are
// counted.
constexpr wchar_t kBrowserLog[] = L"C:\\report\\browser.log";

// Download pages the stand-in browser was started with since the log was
// removed, waiting up to `wait_ms` for the first.
int DownloadPagesOpened(DWORD wait_ms) {
  // Polls every 100 ms until the log exists or `wait_ms` is used up; for example, 1000 allows at
  // most ten sleeps. The loop ends as soon as the file appears.
  for (DWORD waited = 0; waited < wait_ms && GetFileAttributesW(kBrowserLog) == INVALID_FILE_ATTRIBUTES;
       waited += 100)
    Sleep(100);
  // Sharing write access lets the open succeed while another process still holds the log open for
  // writing.
  UniqueFile log(CreateFileW(kBrowserLog, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
  // Only the first 4096 bytes are read, so only lines within them are counted.
  char text[4096];
  DWORD got = 0;
  // A log that never appeared, or a failed read, counts as zero pages, which is what the declined
  // cases expect.
  if (!log || !ReadFile(log.get(), text, sizeof(text), &got, nullptr)) return 0;
  // Each newline is one page; for example, "a\nb\n" gives 2.
  return static_cast<int>(std::count(text, text + got, '\n'));
}

// The person at the screen answering the notice for the test's lifetime:
// boxes are answered in turn with `answers`, then No.
class NoticeObserver {
 public:
  // The answers go to SystemBoxPerson. The rest of the constructor changes per-user and
  // machine-wide settings, and this class has no code that restores them.
  explicit NoticeObserver(std::vector<int> answers = {}) : person_(std::move(answers)) {
    // What follows the notice stays on this machine: reports go to a port
    // where nothing listens, the download page to a browser that records it.
    RegKey internet;
    // Create opens or makes the key. The write results in this constructor are not checked.
    internet.Create(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", KEY_SET_VALUE);
    internet.WriteDword(L"ProxyEnable", 1);
    internet.WriteString(L"ProxyServer", L"127.0.0.1:1");
    RegKey https;
    // The default value of https\shell\open\command chooses the program that opens https links.
    // Here it is browser_standin.exe, with the link as its argument; the quotes keep paths that
    // contain spaces as one argument each.
    https.Create(HKEY_CLASSES_ROOT, L"https\\shell\\open\\command", KEY_SET_VALUE);
    https.WriteString(nullptr, L"\"" + test::BinFile(L"browser_standin.exe") + L"\" \"%1\"");
    // The log's folder must exist. The call fails harmlessly when the folder is already there.
    CreateDirectoryW(L"C:\\report", nullptr);
    // Starts each observer with no log, so pages opened before it do not count.
    DeleteFileW(kBrowserLog);
  }
  // The boxes shown so far, as read from their windows.
  std::vector<ShownSystemBox> boxes() const { return person_.seen(); }

 private:
  // Answers the boxes and keeps the record of boxes seen; boxes() returns a copy of that record.
  test::SystemBoxPerson person_;
};

// A shown window of this thread, which makes it the one the notice belongs to.
class ActiveWindow {
 public:
  // Made on the calling thread, so it can be that thread's active window only. The notice test
  // asserts this before calling LoadLibraryChecked.
  ActiveWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"product window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                40, 40, 300, 200, nullptr, nullptr, nullptr, nullptr)) {}
  // The box answer test::kCloseOwner can close this window first; the IsWindow check keeps
  // DestroyWindow off a window that is already gone.
  ~ActiveWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  // Copying is deleted so that exactly one object destroys the window.
  ActiveWindow(const ActiveWindow&) = delete;
  ActiveWindow& operator=(const ActiveWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// Builds a path inside the folder the global environment reports, for example the folder followed
// by i18n.dll.
std::wstring ProductFile(const wchar_t* name) {
  return JoinPath(ProductFolderEnvironment::Folder(), name);
}

// Counts the recorded lines that equal `line` exactly. The tests use it to require that a call was
// recorded once and only once.
long Count(const std::vector<std::wstring>& lines, const std::wstring& line) {
  return static_cast<long>(std::count(lines.begin(), lines.end(), line));
}

// EnsureBaseLibrary is called twice but only one InitLibs record is expected, so the second call
// must reuse the library it already loaded.
TEST(TrustedFiles, BaseLibraryComesFromTheProductFolderOnce) {
  EXPECT_TRUE(EnsureBaseLibrary());
  EXPECT_TRUE(EnsureBaseLibrary());
  EXPECT_TRUE(BaseLibrary().Loaded());
  // A record is a tab-separated line: library name, entry name, then the arguments. Here the
  // arguments are the full path of the loaded file and 256.
  EXPECT_EQ(Count(standin::ReadCallsOf(L"Devavirozir.dll", L"InitLibs"),
                  L"Devavirozir.dll\tInitLibs\t" + ProductFile(L"Devavirozir.dll") + L"\t256"),
            1);
}

TEST(TrustedFiles, ExportTenVouchesForGenuineFilesOnly) {
  TempFolder folder;
  struct Case {
    const wchar_t* what;
    const wchar_t* stand_in;
    Spoil spoil;
    bool trusted;
    int kind;
  } cases[] = {
      {L"genuine", L"Norvaleutil.dll", Spoil::kNone, true, 4},
      {L"tampered", L"Norvaleutil.dll", Spoil::kTamper, false, -1},
      {L"unsigned", L"i18n.dll", Spoil::kUnsigned, false, -1},
  };
  // Each case gets its own copy in the temp folder, named after the case, for example
  // tampered.dll.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring path = folder / (std::wstring(c.what) + L".dll");
    // kNone leaves the copy as it is. kTamper and kUnsigned spoil it, so it must not be vouched
    // for.
    ASSERT_TRUE(CopyStandIn(c.stand_in, path, c.spoil));
    // The count taken before the case lets the check below require exactly two new VerifyFile
    // records: one from IsTrustedFile and one from VerifyProductFile.
    size_t asked = standin::ReadCallsOf(L"Devavirozir.dll", L"VerifyFile").size();
    EXPECT_EQ(IsTrustedFile(path), c.trusted);
    // 99 is a value that no case expects, so the check fails if VerifyProductFile leaves `kind`
    // unwritten. A refused file must set -1.
    int kind = 99;
    EXPECT_EQ(VerifyProductFile(path, &kind), c.trusted);
    EXPECT_EQ(kind, c.kind);
    auto calls = standin::ReadCallsOf(L"Devavirozir.dll", L"VerifyFile");
    ASSERT_EQ(calls.size(), asked + 2);
    // The last record ends with the same kind value that was handed back, for example "\t4" for
    // the genuine copy.
    EXPECT_EQ(calls.back(), L"Devavirozir.dll\tVerifyFile\t" + path + L"\t" + std::to_wstring(c.kind));
  }
  // A file that does not exist is never vouched for.
  EXPECT_FALSE(IsTrustedFile(folder / L"missing.dll"));
  // With export 10 at hand the file-trust object is never asked.
  EXPECT_TRUE(standin::ReadCallsOf(L"Devavirozir.dll", L"FileTrust.CheckFile").empty());
}

// The util library is loaded from the product folder exactly once, and its InitLibs record has the
// same form as the base library's.
TEST(TrustedFiles, UtilLibraryOpensFilesThroughExportThree) {
  ASSERT_TRUE(EnsureUtilLibrary());
  EXPECT_TRUE(UtilLibrary().Loaded());
  EXPECT_EQ(Count(standin::ReadCallsOf(L"Norvaleutil.dll", L"InitLibs"),
                  L"Norvaleutil.dll\tInitLibs\t" + ProductFile(L"Norvaleutil.dll") + L"\t256"),
            1);
  // Fetches the function at slot kUtilOpenFileIndex of the util library. The next slot must be
  // empty, so that index is the last one the library offers.
  auto open_file = UtilLibrary().GetFunctionAs<OpenFileFn>(kUtilOpenFileIndex);
  ASSERT_NE(open_file, nullptr);
  EXPECT_EQ(UtilLibrary().GetFunction(kUtilOpenFileIndex + 1), nullptr);

  TempFolder folder;
  std::wstring marker = folder / L"opened.txt";
  // cmd writes "opened" into the marker file and exits. The quotes keep a temp path that contains
  // spaces whole.
  std::wstring parameters = L"/c echo opened>\"" + marker + L"\"";
  // The arguments follow ShellExecute's order: owner, verb, file, parameters, folder, show
  // command.
  ASSERT_TRUE(open_file(nullptr, L"open", L"cmd.exe", parameters.c_str(), folder.path().c_str(),
                        SW_HIDE));
  // The shell starts the program asynchronously; give it a few seconds.
  for (int i = 0; i < 200 && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    // 200 rounds of 50 ms allow up to ten seconds for the marker file to appear.
    Sleep(50);
  }
  EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
  auto calls = standin::ReadCallsOf(L"Norvaleutil.dll", L"OpenFile");
  ASSERT_FALSE(calls.empty());
  // The record's last field is 0 because SW_HIDE is 0.
  EXPECT_EQ(calls.back(), L"Norvaleutil.dll\tOpenFile\topen\tcmd.exe\t" + parameters + L"\t" +
                              folder.path() + L"\t0");
}

TEST(TrustedFiles, CreateProcessCheckedRefusesWhatItCannotVouchFor) {
  // An observer is in place so that any notice would be seen, even though none is expected here.
  NoticeObserver observer;
  // The command line is a writable array because CreateProcessW may modify the buffer it is given.
  wchar_t command_line[] = L"cmd.exe /c exit";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  SetLastError(0);
  // With no application name, the call fails with ERROR_NOT_SUPPORTED and does not take cmd.exe
  // from the command line.
  EXPECT_FALSE(CreateProcessChecked(nullptr, command_line, nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  TempFolder folder;
  std::wstring program = folder / L"program.exe";
  // A tampered library copied under an .exe name must be refused with kErrorInvalidImageHash,
  // leave `process` zeroed and show no box.
  ASSERT_TRUE(CopyStandIn(L"Norvaleutil.dll", program, Spoil::kTamper));
  EXPECT_FALSE(CreateProcessChecked(program.c_str(), command_line, nullptr, nullptr, FALSE, 0,
                                    nullptr, nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), kErrorInvalidImageHash);
  EXPECT_EQ(process.hProcess, nullptr);
  EXPECT_TRUE(observer.boxes().empty()) << "a refused start shows no notice";
}

TEST(DamagedFileNotice, UntrustedLibraryIsNotLoadedAndTheNoticeFollowsTheAnswer) {
  struct Case {
    const char* what;
    std::vector<int> answers;
    const wchar_t* consent;  // UserExperience value, null: absent
    size_t boxes;
    bool accepted;
  } cases[] = {
      {"declined", {IDNO}, nullptr, 1, false},
      {"accepted", {IDYES}, nullptr, 1, true},
      // The product window closes under the box: the box fails and the
      // notice shows again on its own.
      {"box failed once, then accepted", {test::kCloseOwner, IDYES}, nullptr, 2, true},
      {"reports declined by the user", {IDNO}, L"0", 1, false},
      {"reports allowed by the user", {IDYES}, L"1", 1, true},
  };
  // The consent value is stored under HKLM. The key is deleted before each case so a value from an
  // earlier case cannot carry over, and once more after the loop.
  const wchar_t kExperience[] = L"SOFTWARE\\NorvaleVantaSecurity\\Experience";
  TempFolder folder;
  std::wstring path = folder / L"damaged.dll";
  // One tampered file serves every case; each case differs only in the answers given and the
  // consent value.
  ASSERT_TRUE(CopyStandIn(L"Norvaleutil.dll", path, Spoil::kTamper));
  // The expected box text is the Russian message followed by the file's path.
  const DamagedFileTexts& russian = DamagedFileNoticeTexts(L"ru");
  // LoadIconW with a null module returns the shared system icon, so its handle can be compared
  // with the icon read from the box.
  const HICON warning = LoadIconW(nullptr, IDI_WARNING);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kExperience);
    DeleteFileW(kBrowserLog);
    if (c.consent) {
      RegKey key;
      ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kExperience, KEY_ALL_ACCESS), ERROR_SUCCESS);
      // _wtoi turns "0" or "1" into the DWORD 0 or 1.
      ASSERT_EQ(key.WriteDword(L"UserExperience", static_cast<DWORD>(_wtoi(c.consent))),
                ERROR_SUCCESS);
    }
    // The answers are used in turn. For {kCloseOwner, IDYES}, the first box closes the product
    // window and the second box is answered Yes.
    NoticeObserver observer(c.answers);
    ActiveWindow product_window;
    // This assertion makes the owner check below show that the notice takes the active window as
    // its owner.
    ASSERT_EQ(GetActiveWindow(), product_window.get());
    // The untrusted library is never loaded, whatever answer is given.
    EXPECT_EQ(LoadLibraryChecked(path), nullptr);
    const std::vector<ShownSystemBox> boxes = observer.boxes();
    // Asserting the count before reading front() keeps an empty vector from being read.
    ASSERT_EQ(boxes.size(), c.boxes);
    EXPECT_EQ(boxes.front().owner, product_window.get()) << "the active window owns the notice";
    for (const ShownSystemBox& box : boxes) {
      // The product folder's config.ini chooses Russian.
      EXPECT_EQ(box.text, std::wstring(russian.message) + path);
      EXPECT_EQ(box.caption, L"Norvale Vanta Security");
      EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
      EXPECT_EQ(box.icon, warning);
    }
    // Only the case with two boxes has a retry, and the retried box must have no owner.
    if (c.boxes == 2) {
      EXPECT_EQ(boxes.back().owner, nullptr) << "retried without owner";
    }
    // The report itself is checked against a real endpoint by the report tests.
    // A declined notice opens nothing: a second is long enough for a page
    // that would have been opened to show.
    EXPECT_EQ(DownloadPagesOpened(c.accepted ? 5000 : 1000), c.accepted ? 1 : 0);
  }
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kExperience);
}

TEST(DamagedFileNotice, CheckedCallsActOnGenuineFilesWithoutNotice) {
  NoticeObserver observer;
  // The genuine library loads without a notice, and UniqueModule frees it when the test ends.
  UniqueModule library(LoadLibraryChecked(ProductFile(L"i18n.dll")));
  EXPECT_TRUE(library.valid());
  // A genuine library without the named entry answers 0.
  EXPECT_EQ(CallLibraryExport(ProductFile(L"Norvaleutil.dll"), L"NoSuchEntry"), 0);
  EXPECT_TRUE(observer.boxes().empty());

  TempFolder folder;
  std::wstring damaged = folder / L"damaged_program.dll";
  // ShellExecuteChecked and CallLibraryExport each refuse the unsigned copy and show one notice,
  // which makes the two boxes counted below. With no answers given, the observer answers No.
  ASSERT_TRUE(CopyStandIn(L"Norvaleutil.dll", damaged, Spoil::kUnsigned));
  EXPECT_EQ(ShellExecuteChecked(nullptr, L"open", damaged.c_str(), nullptr, nullptr, SW_SHOW),
            nullptr);
  EXPECT_EQ(CallLibraryExport(damaged, L"InitLibs"), 0);
  EXPECT_EQ(observer.boxes().size(), 2u);
}

TEST(ProductResources, I18nAndUrlSettingsOnlyFromGenuineFiles) {
  ASSERT_TRUE(EnsureBaseLibrary());
  // "untouched" seeds the buffer so that the refused case below can show LoadI18nLibrary writes
  // nothing when it refuses.
  wchar_t language_folder[kLanguageFolderChars] = L"untouched";
  UniqueModule i18n(LoadI18nLibrary(ProductFile(L"i18n.dll"), language_folder));
  ASSERT_TRUE(i18n.valid());
  // The folder ends with a backslash, so file names can be appended directly, as the next call
  // does.
  std::wstring expected_folder = ProductFile(L"i18n\\ru\\");
  EXPECT_EQ(std::wstring(language_folder), expected_folder);

  UniqueModule locale(LoadUrlSettingsLibrary(expected_folder + L"UrlSettings.dll.locale"));
  ASSERT_TRUE(locale.valid());
  EXPECT_EQ(ReadUrlSettingsBase(locale.get()), L"http://report.norvale.example/safei18n/");

  TempFolder folder;
  std::wstring bad_i18n = folder / L"i18n.dll";
  std::wstring bad_locale = folder / L"UrlSettings.dll.locale";
  ASSERT_TRUE(CopyStandIn(L"i18n.dll", bad_i18n, Spoil::kTamper));
  ASSERT_TRUE(CopyStandIn(L"UrlSettings.dll.locale", bad_locale, Spoil::kUnsigned));
  wchar_t untouched[kLanguageFolderChars] = L"untouched";
  // The count is taken first so that an unchanged count afterwards shows CreateI18N was never
  // entered for the tampered library.
  size_t created = standin::ReadCallsOf(L"i18n.dll", L"CreateI18N").size();
  EXPECT_FALSE(LoadI18nLibrary(bad_i18n, untouched).valid());
  EXPECT_EQ(std::wstring(untouched), L"untouched");
  EXPECT_EQ(standin::ReadCallsOf(L"i18n.dll", L"CreateI18N").size(), created);
  EXPECT_FALSE(LoadUrlSettingsLibrary(bad_locale).valid());
  // A genuine library without "CreateI18N" is not kept.
  EXPECT_FALSE(LoadI18nLibrary(ProductFile(L"Norvaleutil.dll"), untouched).valid());
}

}  // namespace
}  // namespace norvale
