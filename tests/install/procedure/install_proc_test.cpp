// The install procedure against the real 7z.dll, file system, registry and
// windows: its worker, the copy, the order of the later steps, progress, the
// failures it records and the clean-up of its work folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/procedure/install_proc.h"
#include "install/procedure/install_steps.h"
#include "install/procedure/silent_sequence.h"
#include "install/procedure/test_support.h"
#include "support/test_paths.h"
#include "ui/window_install_host.h"

namespace norvale {
namespace {

using test::FileExists;
using test::FolderExists;
using test::NewScratchFolder;
using test::ReadWholeFile;

// The steps the run called, in order (they run on the worker thread).
std::mutex g_steps_mutex;
std::vector<InstallStep> g_steps;

void RecordStep(InstallStep step, const InstallContext&) {
  std::lock_guard<std::mutex> lock(g_steps_mutex);
  g_steps.push_back(step);
}

std::vector<InstallStep> TakeSteps() {
  std::lock_guard<std::mutex> lock(g_steps_mutex);
  return std::exchange(g_steps, {});
}

// Every step records itself; language and folder as a fresh install has them.
class InstallProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < static_cast<int>(InstallStep::kCount); ++i)
      SetInstallStep(static_cast<InstallStep>(i), &RecordStep);
    TakeSteps();
    InstallerConfig& config = Config();
    config.language = L"en";
    config.previous_installation = false;
    config.silent = false;
    config.folder_from_command_line = false;
    install_ = NewScratchFolder(L"target") + L"Vanta Security";
  }
  void TearDown() override {
    for (int i = 0; i < static_cast<int>(InstallStep::kCount); ++i)
      SetInstallStep(static_cast<InstallStep>(i), nullptr);
  }

  // Every file of the product archive is in the install folder, byte for byte
  // what 7z.dll wrote into the extraction folder.
  void ExpectProductCopied(const std::wstring& extracted, const std::wstring& skip = L"") {
    std::vector<std::wstring> files = test::ProductArchiveFiles();
    ASSERT_FALSE(files.empty());
    for (const std::wstring& rel : files) {
      if (rel == skip) continue;
      std::string want, got;
      ASSERT_TRUE(ReadWholeFile(JoinPath(extracted, rel), &want)) << WideToUtf8(rel);
      ASSERT_TRUE(ReadWholeFile(JoinPath(install_, rel), &got)) << WideToUtf8(rel);
      EXPECT_TRUE(want == got) << WideToUtf8(rel) << " differs";
    }
  }

  std::wstring install_;
};

// Progress reaches the owner as WM_COMMAND 0xFFFF; the window keeps every
// percent and hands it to g_on_progress when a test set one.
std::vector<int> g_progress;
void (*g_on_progress)(int percent) = nullptr;
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && wparam == kProgressCommand) {
    EXPECT_EQ(HIWORD(lparam), 100);
    g_progress.push_back(LOWORD(lparam));
    if (g_on_progress != nullptr) g_on_progress(LOWORD(lparam));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateOwnerWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &OwnerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"InstallProcTestOwner";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         wc.hInstance, nullptr);
}

// Pumps the owner's messages until 100 arrived or the time is up.
bool PumpUntilDone(DWORD limit_ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < limit_ms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (!g_progress.empty() && g_progress.back() == 100) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  return false;
}

TEST_F(InstallProcTest, WorkerInstallsEveryFileAndRunsTheStepsInOrderWithRisingProgress) {
  g_progress.clear();
  HWND owner = CreateOwnerWindow();
  ASSERT_NE(owner, nullptr);
  CProgressMeter meter;
  CInstallProc proc;
  ASSERT_EQ(proc.result_code(), kResultOk);
  proc.set_progress_meter(&meter);
  proc.set_settle_wait(20);
  const std::wstring work = proc.work_folder();
  ASSERT_TRUE(proc.StartThread());
  ASSERT_TRUE(proc.RequestInstall(owner, install_.c_str()));
  ASSERT_TRUE(PumpUntilDone(60000));
  EXPECT_EQ(proc.result_code(), kResultOk);

  // Progress: strictly rising, the copy's share ends at 70, every later step
  // reports its value and the end is 100.
  for (size_t i = 1; i < g_progress.size(); ++i)
    EXPECT_GT(g_progress[i], g_progress[i - 1]) << "at report " << i;
  for (int expected : {70, 72, 74, 76, 78, 80, 82, 84, 86, 88, 90, 95, 96, 97, 98, 99, 100})
    EXPECT_NE(std::find(g_progress.begin(), g_progress.end(), expected), g_progress.end())
        << expected;

  // The product record is the one step a subsystem plugs in; the component
  // parts around it show in the progress values.
  EXPECT_EQ(TakeSteps(), std::vector<InstallStep>{InstallStep::kRefreshProductRecord});

  ExpectProductCopied(proc.extraction_folder());
  // The language's files are put in place after the registration.
  std::string wd, wd_en;
  ASSERT_TRUE(ReadWholeFile(JoinPath(install_, L"safemon\\wd.ini"), &wd));
  ASSERT_TRUE(ReadWholeFile(JoinPath(install_, L"i18n\\en\\safemon\\wd.ini"), &wd_en));
  EXPECT_EQ(wd, wd_en);
  EXPECT_TRUE(FileExists(JoinPath(install_, L"safemon\\wdk.ini")));
  // The seeds carry the byte order mark.
  std::string config_ini;
  ASSERT_TRUE(ReadWholeFile(JoinPath(install_, L"config.ini"), &config_ini));
  ASSERT_GE(config_ini.size(), 2u);
  EXPECT_EQ(config_ini.substr(0, 2), std::string("\xFF\xFE", 2));

  EXPECT_TRUE(proc.StopThread(INFINITE));
  proc.RemoveWorkFolder();
  EXPECT_FALSE(FolderExists(work));
  DestroyWindow(owner);
}

// A procedure whose file list names one file more than the extraction wrote:
// extracted files are held open until the copy, so a listed file can only be
// missing because it never came out of the archive.
class CProcWithPhantomFile : public CInstallProc {
 public:
  static constexpr const wchar_t* kPhantom = L"deepscan\\data\\phantom.bin";
  int32_t OnItemExtracted(uint32_t index, uint32_t count, const wchar_t* path,
                          bool is_folder) override {
    if (index == 0) CInstallProc::OnItemExtracted(index, count, kPhantom, false);
    return CInstallProc::OnItemExtracted(index, count, path, is_folder);
  }
};

// A file missing from the extraction folder fails the run with 110, and the
// files copied before it are taken back: no part of a product is left.
TEST_F(InstallProcTest, MissingExtractedFileFailsWith110AndNothingStays) {
  CProcWithPhantomFile proc;
  ASSERT_EQ(proc.result_code(), kResultOk);
  proc.set_settle_wait(0);
  proc.PreparePayload();
  ASSERT_EQ(proc.result_code(), kResultOk);
  ASSERT_FALSE(proc.file_list().empty());
  EXPECT_FALSE(DeleteFileW(JoinPath(proc.extraction_folder(), L"readme.txt").c_str()))
      << "an extracted file is held until the copy";

  proc.set_install_folder(install_);
  proc.RunInstall();
  EXPECT_EQ(proc.result_code(), kResultFileMissing);
  // The run made the install folder: it goes again, with everything in it.
  EXPECT_FALSE(FolderExists(install_));
  EXPECT_EQ(test::FilesBelow(install_), std::vector<std::wstring>{});
  // None of the steps after the copy ran.
  EXPECT_TRUE(TakeSteps().empty());
  proc.RemoveWorkFolder();
}

// Update mode cleans the product's stale renames before the copy: a leftover
// ".tmp" of the install folder is dropped from the list and deleted, the
// "update" folder goes, other programs' entries stay.
TEST_F(InstallProcTest, UpdateModeCleansStaleRenamesBeforeTheCopy) {
  Config().previous_installation = true;
  test::ClearPendingRenames();
  const std::wstring stale = JoinPath(install_, L"VIRiziRozo.exe.tmp");
  const std::wstring other = NewScratchFolder(L"other") + L"keep.tmp";
  ASSERT_TRUE(test::WriteWholeFile(stale, "left by an earlier update"));
  ASSERT_TRUE(test::WriteWholeFile(other, "another program's"));
  ASSERT_TRUE(test::WriteWholeFile(JoinPath(install_, L"update\\patch.cab"), "old patch"));
  ASSERT_TRUE(MoveFileExW(stale.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(other.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));

  CInstallProc proc;
  proc.set_settle_wait(0);
  proc.PreparePayload();
  ASSERT_EQ(proc.result_code(), kResultOk);
  proc.set_install_folder(install_);
  proc.RunInstall();
  EXPECT_EQ(proc.result_code(), kResultOk);
  std::vector<InstallStep> steps = TakeSteps();
  ASSERT_GE(steps.size(), 1u);
  EXPECT_EQ(steps[0], InstallStep::kRefreshProductRecord);

  EXPECT_FALSE(FileExists(stale));
  EXPECT_FALSE(FolderExists(JoinPath(install_, L"update")));
  EXPECT_TRUE(FileExists(JoinPath(install_, L"VIRiziRozo.exe")));
  std::vector<std::wstring> sources;
  for (const auto& [from, to] : test::PendingRenames()) sources.push_back(test::Lower(from));
  EXPECT_EQ(std::count(sources.begin(), sources.end(), test::Lower(stale)), 0);
  EXPECT_EQ(std::count(sources.begin(), sources.end(), test::Lower(other)), 1);
  test::ClearPendingRenames();
  proc.RemoveWorkFolder();
}

// Files in use in the install folder: what may be moved aside is, the rest
// waits for the restart; the flags tell which.
struct LockedCase {
  const wchar_t* locked;        // relative path held open without sharing
  bool need_reboot;
  bool main_program_pending;
  const char* why;
};

TEST_F(InstallProcTest, LockedTargetsAreScheduledAndSetTheRebootFlagsOnlyWhenTheyMay) {
  const LockedCase cases[] = {
      {L"VIRiziRozo.exe", true, true, "the main program waits for the restart"},
      {L"safemon\\safemon.dll", false, false, "never moved aside, never asks for a restart"},
      {L"readme.txt", true, false, "an ordinary file asks for a restart"},
  };
  CInstallProc proc;
  proc.set_settle_wait(0);
  proc.PreparePayload();
  ASSERT_EQ(proc.result_code(), kResultOk);
  for (const LockedCase& c : cases) {
    SCOPED_TRACE(c.why);
    test::ClearPendingRenames();
    std::wstring folder = NewScratchFolder(L"locked");
    std::wstring target = JoinPath(folder, c.locked);
    ASSERT_TRUE(test::WriteWholeFile(target, "an older copy of the file"));
    UniqueFile held(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    ASSERT_TRUE(held.valid());

    RebootFlags flags;
    proc.set_reboot_flags(&flags);
    proc.set_install_folder(folder);
    proc.RunInstall();
    EXPECT_EQ(flags.need_reboot.load(), c.need_reboot);
    EXPECT_EQ(flags.main_program_pending.load(), c.main_program_pending);

    // The new copy replaces the held file at restart: a pair whose target is it.
    bool scheduled = false;
    for (const auto& [from, to] : test::PendingRenames()) {
      if (test::Lower(to) == test::Lower(target)) {
        scheduled = true;
        std::string staged, want;
        ASSERT_TRUE(ReadWholeFile(from, &staged));
        ASSERT_TRUE(ReadWholeFile(JoinPath(proc.extraction_folder(), c.locked), &want));
        EXPECT_TRUE(staged == want);
      }
    }
    EXPECT_TRUE(scheduled);
    held.reset();
  }
  test::ClearPendingRenames();
  proc.RemoveWorkFolder();
}

// A stop right after the start must end the worker even when it has no
// message queue yet.
TEST_F(InstallProcTest, StopRightAfterStartEndsTheWorker) {
  for (int round = 0; round < 8; ++round) {
    CInstallProc proc;
    ASSERT_TRUE(proc.StartThread());
    EXPECT_TRUE(proc.StopThread(20000)) << "round " << round;
    proc.RemoveWorkFolder();
  }
}

// Items reach the copy list only as files that stay inside the folder; an
// item that would climb out fails the extraction instead of being copied.
TEST_F(InstallProcTest, OnlyContainedFilesAreListedForTheCopy) {
  CInstallProc proc;
  IExtractCallback& callback = proc;
  callback.OnItemExtracted(0, 4, L"logs", true);
  callback.OnItemExtracted(1, 4, L"safemon\\safemon.dll", false);
  EXPECT_EQ(proc.result_code(), kResultOk);
  callback.OnItemExtracted(2, 4, L"..\\..\\Windows\\evil.dll", false);
  callback.OnItemExtracted(3, 4, L"readme.txt", false);
  EXPECT_EQ(proc.file_list(), (std::vector<std::wstring>{L"safemon\\safemon.dll", L"readme.txt"}));
  EXPECT_EQ(proc.result_code(), kResultExtractFailed);
  proc.RemoveWorkFolder();
}

TEST_F(InstallProcTest, RequestWithoutFolderOrWorkerIsRefused) {
  CInstallProc proc;
  EXPECT_FALSE(proc.RequestInstall(nullptr, nullptr));
  EXPECT_FALSE(proc.RequestInstall(nullptr, L""));
  EXPECT_FALSE(proc.RequestInstall(nullptr, install_.c_str()));  // no worker started
  proc.RemoveWorkFolder();
}

// A silent window that cannot be created: nothing is installed, and the run
// says so instead of claiming success. A CBT hook refuses every window this
// thread tries to create, as Windows does when a hook vetoes it.
LRESULT CALLBACK RefuseWindows(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) return 1;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(InstallProcTest, SilentInstallWithoutItsWindowFailsWith333) {
  Config().install_folder = install_;
  CInstallProc proc;
  CWindowInstallHost host;
  HHOOK hook = SetWindowsHookExW(WH_CBT, &RefuseWindows, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const bool installed = proc.RunSilentInstall(host);
  UnhookWindowsHookEx(hook);
  EXPECT_FALSE(installed);
  EXPECT_EQ(proc.result_code(), kResultNoInstallProc);
  EXPECT_FALSE(FolderExists(install_));
  proc.RemoveWorkFolder();
}

TEST_F(InstallProcTest, SilentInstallWithoutFolderFailsWith113) {
  Config().install_folder.clear();
  CInstallProc proc;
  CWindowInstallHost host;
  EXPECT_FALSE(proc.RunSilentInstall(host));
  EXPECT_EQ(proc.result_code(), kResultNoInstallFolder);
  proc.RemoveWorkFolder();
}

// The whole silent sequence in this process: installs, ends with 0 and
// leaves no work folder.
TEST_F(InstallProcTest, SilentSequenceInstallsAndRemovesItsWorkFolder) {
  Config().install_folder = install_;
  Config().silent = true;
  const std::wstring temp = test::TempPath();
  CWindowInstallHost host;
  EXPECT_EQ(RunSilentSequence(host), kResultOk);
  for (const std::wstring& rel : test::ProductArchiveFiles())
    EXPECT_TRUE(FileExists(JoinPath(install_, rel))) << WideToUtf8(rel);
  // No "Norvale_install_*" folder stays in the temporary folder.
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((temp + L"Norvale_install_*").c_str(), &found));
  EXPECT_FALSE(find.valid()) << WideToUtf8(found.cFileName);
}

// A program of the service program's name, held running until the object goes.
class RunningServiceProgram {
 public:
  explicit RunningServiceProgram(const std::wstring& folder) {
    const std::wstring program = folder + kServiceProgramName;
    if (!CopyFileW(test::BinFile(L"installproc_hold.exe").c_str(), program.c_str(), FALSE)) return;
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
      return;
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
  }
  ~RunningServiceProgram() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), 10000);
  }
  bool running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

 private:
  UniqueHandle process_;
};

// The service program starts once the services are installed (95): the
// install's last wait looks for it before each of its rounds, and once it
// runs the install ends without another round (a check that never finds it
// would add five rounds to every install).
std::unique_ptr<RunningServiceProgram> g_service_program;
void StartServiceProgramAt95(int percent) {
  if (percent == 95)
    g_service_program = std::make_unique<RunningServiceProgram>(NewScratchFolder(L"service"));
}

TEST_F(InstallProcTest, TheFinalWaitEndsOnceTheServiceProgramRuns) {
  g_progress.clear();
  g_on_progress = &StartServiceProgramAt95;
  HWND owner = CreateOwnerWindow();
  ASSERT_NE(owner, nullptr);
  CProgressMeter meter;
  CInstallProc proc;
  proc.set_progress_meter(&meter);
  // A round long enough for the program to be up before the first look.
  proc.set_settle_wait(1000);
  ASSERT_TRUE(proc.StartThread());
  ASSERT_TRUE(proc.RequestInstall(owner, install_.c_str()));
  EXPECT_TRUE(PumpUntilDone(60000));
  g_on_progress = nullptr;
  EXPECT_EQ(proc.result_code(), kResultOk);
  ASSERT_TRUE(g_service_program && g_service_program->running());
  for (int round : {96, 97, 98, 99})
    EXPECT_EQ(std::find(g_progress.begin(), g_progress.end(), round), g_progress.end()) << round;
  g_service_program.reset();
  proc.StopThread(INFINITE);
  DestroyWindow(owner);
  proc.RemoveWorkFolder();
}

// A WM_QUIT from elsewhere ends the silent window's loop while the install
// thread is still at work: the run still waits for the install and ends well.
std::atomic<DWORD> g_silent_loop_thread{0};
std::atomic<bool> g_step_returned{false};
void PostStrayQuit(InstallStep, const InstallContext&) {
  PostThreadMessageW(g_silent_loop_thread.load(), WM_QUIT, 0, 0);
  // The step goes on for a while after the quit, as a slow component would;
  // a run that stopped waiting for the install would be back before it ends.
  Sleep(500);
  g_step_returned = true;
}

TEST_F(InstallProcTest, AStrayQuitMidInstallStillEndsWithTheWholeInstall) {
  g_silent_loop_thread = GetCurrentThreadId();
  g_step_returned = false;
  SetInstallStep(InstallStep::kRefreshProductRecord, &PostStrayQuit);
  Config().install_folder = install_;
  Config().silent = true;
  CWindowInstallHost host;
  EXPECT_EQ(RunSilentSequence(host), kResultOk);
  EXPECT_TRUE(g_step_returned.load()) << "the run ended while the install was still at work";
  for (const std::wstring& rel : test::ProductArchiveFiles())
    EXPECT_TRUE(FileExists(JoinPath(install_, rel))) << WideToUtf8(rel);
}

// A step after the copy makes a shell link object on the thread that installs;
// what CoCreateInstance answered there, per run.
std::atomic<HRESULT> g_shell_link{E_PENDING};
void MakeShellLink(InstallStep, const InstallContext&) {
  IShellLinkW* link = nullptr;
  g_shell_link = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IShellLinkW, reinterpret_cast<void**>(&link));
  if (link != nullptr) link->Release();
}

// Both install threads, the interactive worker and the silent one, have COM
// ready for the steps that register the product.
TEST_F(InstallProcTest, ComObjectsCanBeMadeOnEveryInstallThread) {
  SetInstallStep(InstallStep::kRefreshProductRecord, &MakeShellLink);
  struct Case {
    const char* thread;
    bool (*run)(CInstallProc& proc, const std::wstring& folder);
  } cases[] = {
      {"interactive worker",
       [](CInstallProc& proc, const std::wstring& folder) {
         g_progress.clear();
         HWND owner = CreateOwnerWindow();
         bool done = proc.StartThread() && proc.RequestInstall(owner, folder.c_str()) &&
                     PumpUntilDone(60000);
         proc.StopThread(INFINITE);
         DestroyWindow(owner);
         return done;
       }},
      {"silent install thread",
       [](CInstallProc& proc, const std::wstring& folder) {
         Config().install_folder = folder;
         CWindowInstallHost host;
         return proc.RunSilentInstall(host);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thread);
    g_shell_link = E_PENDING;
    CProgressMeter meter;
    CInstallProc proc;
    proc.set_progress_meter(&meter);
    proc.set_settle_wait(20);
    EXPECT_TRUE(c.run(proc, install_));
    EXPECT_EQ(g_shell_link.load(), S_OK) << std::hex << g_shell_link.load();
    proc.RemoveWorkFolder();
  }
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

// The interactive path's one procedure: made and started on first use, the
// same object afterwards, and gone with its work folder at the end.
TEST(GetInstallProcTest, OneProcedurePerProcessStoppedAndRemovedAtTheEnd) {
  EXPECT_EQ(ExistingInstallProc(), nullptr);
  EndInstallProc();  // nothing made yet: nothing to do
  CInstallProc* proc = GetInstallProc();
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(GetInstallProc(), proc);
  EXPECT_EQ(ExistingInstallProc(), proc);
  ASSERT_NE(proc->WaitForWindow(30000), nullptr);  // the worker is up
  const std::wstring work = proc->work_folder();
  ASSERT_TRUE(test::FolderExists(work));
  EndInstallProc();
  EXPECT_EQ(proc->window(), nullptr);
  EXPECT_FALSE(test::FolderExists(work));
}

}  // namespace
}  // namespace norvale
