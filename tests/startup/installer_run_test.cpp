// Installer.exe end to end: a second instance, the workspace fallback, the
// workspace left for deletion at the next restart, and an import table older
// Windows can load. The program is started the way a user or script would,
// and judged by its exit code and traces.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "startup/test_files.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using test::Exists;
using test::PendingDeletions;
using test::TempPath;

const wchar_t kMutexName[] = L"Local\\VXNorvaleSafeI18NInstaller";
const wchar_t kWindowClass[] = L"VXNorvaleInstallerClass";

std::wstring g_installer;  // the program under test; a copy elsewhere in one test
std::wstring InstallerPath() {
  return g_installer.empty() ? test::BinFile(L"Installer.exe") : g_installer;
}

// The workspace needs the installer's base library resource.
bool InstallerCarriesBaseLibrary() {
  HMODULE module = LoadLibraryExW(InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  bool found = FindResourceW(module, MAKEINTRESOURCEW(504), L"FILE") != nullptr;
  FreeLibrary(module);
  return found;
}

#define REQUIRE_BASE_LIBRARY()                                                         \
  if (!InstallerCarriesBaseLibrary())                                                  \
  GTEST_SKIP() << "Installer.exe has no base library resource yet: every run ends at " \
                  "the workspace"

// Runs the program under test with `arguments` (and environment variables
// replaced) and returns its exit code; this thread's windows keep answering
// while the child looks for them.
std::optional<DWORD> RunInstaller(
    const std::wstring& arguments,
    const std::vector<std::pair<std::wstring, std::wstring>>& env = {}) {
  test::RunOptions options;
  options.environment = env;
  options.pump_messages = true;
  return test::RunProgram(InstallerPath(), arguments, options);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeWindow(const wchar_t* class_name, const wchar_t* title) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  RegisterClassW(&window_class);
  HWND window = CreateWindowW(class_name, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                              100, nullptr, nullptr, window_class.hInstance, nullptr);
  return window;
}

void Pump() {
  MSG message;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

// Holds the instance mutex as a running installer would, so that a started
// Installer.exe goes through start-up and ends at the single-instance step:
// the workspace is made and left behind whatever later steps would do.
class HeldInstance {
 public:
  HeldInstance() : mutex_(CreateMutexW(nullptr, TRUE, kMutexName)) {}
  ~HeldInstance() {
    if (mutex_) CloseHandle(mutex_);
  }
  bool held() const { return mutex_ != nullptr; }

 private:
  HANDLE mutex_;
};

TEST(InstallerRun, SecondInstanceEndsWith105) {
  REQUIRE_BASE_LIBRARY();
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
  ASSERT_NE(mutex, nullptr);
  HWND first = MakeWindow(kWindowClass, L"first installer");
  HWND other = MakeWindow(L"NorvaleOtherWindow", L"something else");
  ASSERT_TRUE(first && other);
  SetForegroundWindow(other);
  Pump();
  ASSERT_EQ(GetForegroundWindow(), other);

  EXPECT_EQ(RunInstaller(L"/s"), 105u);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), other) << "a silent second start only ends";

  EXPECT_EQ(RunInstaller(L""), 105u);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), first) << "the running installer comes to the front";

  DestroyWindow(other);
  DestroyWindow(first);
  CloseHandle(mutex);
}

// The limited half of this administrator's split token, as a program started
// by the user (not elevated) runs with it.
UniqueHandle LimitedToken() {
  UniqueHandle own, primary;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, own.put())) return {};
  TOKEN_LINKED_TOKEN linked = {};
  DWORD size = 0;
  if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof(linked), &size)) return {};
  UniqueHandle limited(linked.LinkedToken);
  if (!DuplicateTokenEx(limited.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
                        TokenPrimary, primary.put()))
    return {};
  return primary;
}

// The id of a running process with this file name, or 0.
DWORD FindProcess(const wchar_t* name) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {sizeof(entry)};
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0) return entry.th32ProcessID;
  }
  return 0;
}

// The command line another (32-bit) process was started with, from its
// process parameters.
std::wstring CommandLineOf(HANDLE process) {
  PROCESS_BASIC_INFORMATION basic = {};
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic),
                                nullptr) != 0)
    return {};
  PEB peb = {};
  RTL_USER_PROCESS_PARAMETERS parameters = {};
  if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), nullptr) ||
      !ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof(parameters), nullptr))
    return {};
  std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
  if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(),
                         parameters.CommandLine.Length, nullptr))
    return {};
  return text;
}

// A visible top-level dialog box (message box) of the process, or null.
struct DialogSearch {
  DWORD pid;
  HWND found;
};
BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (owner != search->pid || wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window))
    return TRUE;
  search->found = window;
  return FALSE;
}
HWND DialogOf(DWORD pid) {
  DialogSearch search = {pid, nullptr};
  EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Started unelevated, the installer restarts itself through the trust-checked
// launch: the second instance runs the program's own file with the first
// one's command line and " /elevated". Wine never grants the elevation, so the
// second instance, still limited, says so once and ends with 106 as well
// instead of restarting again.
TEST(InstallerRun, UnelevatedStartRestartsItselfElevated) {
  REQUIRE_BASE_LIBRARY();
  UniqueHandle limited = LimitedToken();
  ASSERT_TRUE(limited.valid());
  test::RunOptions options;
  options.token = limited.get();
  options.limit_ms = 90000;
  EXPECT_EQ(test::RunProgram(InstallerPath(), L"/c:ab.1234.5678", options), 106u)
      << "the first instance ends once the restart is started";

  DWORD second_pid = 0;
  HWND box = nullptr;
  for (int i = 0; i < 600 && box == nullptr; ++i) {
    if (second_pid == 0) second_pid = FindProcess(L"Installer.exe");
    if (second_pid != 0) box = DialogOf(second_pid);
    if (box == nullptr) Sleep(100);
  }
  ASSERT_NE(second_pid, 0u) << "no second instance started";
  UniqueHandle second(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, second_pid));
  ASSERT_TRUE(second.valid());
  // The program's own file, then as parameters the whole first command line
  // (which begins with the program path) and the mark.
  const std::wstring second_line = CommandLineOf(second.get());
  const std::wstring parameters = L"\"" + InstallerPath() + L"\" /c:ab.1234.5678 /elevated";
  ASSERT_GT(second_line.size(), parameters.size()) << WideToUtf8(second_line);
  EXPECT_EQ(second_line.substr(second_line.size() - parameters.size()), parameters);
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(second_line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(_wcsicmp(argv[0], InstallerPath().c_str()), 0) << WideToUtf8(argv[0]);
  LocalFree(argv);
  ASSERT_NE(box, nullptr) << "the still limited second instance shows no failure box";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitForSingleObject(second.get(), 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(second.get(), &code));
  EXPECT_EQ(code, 106u);
  test::ClearPendingRenames();
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) {
  return _wcsnicmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// The workspace library scheduled for deletion under `parent`, or empty.
std::wstring ScheduledLibraryUnder(const std::wstring& parent) {
  for (const auto& source : PendingDeletions()) {
    if (StartsWith(source, L"\\??\\" + parent) && source.size() > 15 &&
        _wcsicmp(source.c_str() + source.size() - 15, L"Devavirozir.dll") == 0)
      return source.substr(4);
  }
  return {};
}

TEST(InstallerRun, WorkspaceIsLeftForTheRestart) {
  REQUIRE_BASE_LIBRARY();
  HeldInstance running;
  ASSERT_TRUE(running.held());
  test::ClearPendingRenames();
  EXPECT_EQ(RunInstaller(L"/s"), 105u);
  std::wstring library = ScheduledLibraryUnder(TempPath());
  ASSERT_FALSE(library.empty()) << "the workspace under the temporary folder is scheduled";
  EXPECT_NE(library.find(L"_base\\"), std::wstring::npos);
  EXPECT_TRUE(Exists(library)) << "and not deleted during the run";
  std::wstring folder = library.substr(0, library.find_last_of(L'\\'));
  bool folder_scheduled = false;
  for (const auto& source : PendingDeletions())
    folder_scheduled |= _wcsicmp(source.c_str(), (L"\\??\\" + folder).c_str()) == 0;
  EXPECT_TRUE(folder_scheduled);
  test::ClearPendingRenames();
}

TEST(InstallerRun, UnwritableTemporaryFolderFallsBackThenFails) {
  REQUIRE_BASE_LIBRARY();
  HeldInstance running;
  ASSERT_TRUE(running.held());
  test::ClearPendingRenames();
  const std::wstring blocker = TempPath() + L"temp_is_a_file";
  test::WriteText(blocker, "x");
  const std::vector<std::pair<std::wstring, std::wstring>> bad_temp = {
      {L"TEMP", blocker + L"\\tmp"}, {L"TMP", blocker + L"\\tmp"}};

  EXPECT_EQ(RunInstaller(L"/s", bad_temp), 105u);
  std::wstring library = ScheduledLibraryUnder(test::CommonAppData());
  ASSERT_FALSE(library.empty()) << "the library lands under the common application data folder";
  EXPECT_TRUE(Exists(library));
  test::ClearPendingRenames();

  // With the common folder unusable too the run ends with 103.
  test::CommonAppDataRedirect common_app_data;
  ASSERT_EQ(common_app_data.Point(blocker + L"\\data"), ERROR_SUCCESS);
  EXPECT_EQ(RunInstaller(L"/s", bad_temp), 103u);
  EXPECT_EQ(RunInstaller(L"", bad_temp), 103u) << "also before any window";
}

size_t ScheduledWorkspaceCount() {
  size_t count = 0;
  for (const auto& source : PendingDeletions())
    count += source.size() > 15 &&
             _wcsicmp(source.c_str() + source.size() - 15, L"Devavirozir.dll") == 0;
  return count;
}

TEST(InstallerRun, ShellRecordsOfTheProgramAreCleaned) {
  REQUIRE_BASE_LIBRARY();
  // The clean-ups come before the single-instance step; the second start
  // then ends at that step.
  HeldInstance running;
  ASSERT_TRUE(running.held());
  HWND first = MakeWindow(kWindowClass, L"first installer");
  HWND other = MakeWindow(L"NorvaleOtherWindow", L"something else");
  ASSERT_TRUE(first && other);
  SetForegroundWindow(other);
  Pump();
  test::ClearPendingRenames();
  const std::wstring path = InstallerPath();
  RegKey layers;
  ASSERT_EQ(layers.Create(HKEY_CURRENT_USER,
                          L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
                          KEY_SET_VALUE | KEY_QUERY_VALUE),
            ERROR_SUCCESS);
  ASSERT_EQ(layers.WriteString(path.c_str(), L"WINXPSP3"), ERROR_SUCCESS);
  RegKey mui;
  ASSERT_EQ(mui.Create(HKEY_CLASSES_ROOT,
                       L"Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache",
                       KEY_SET_VALUE | KEY_QUERY_VALUE),
            ERROR_SUCCESS);
  const std::wstring friendly = path + L".FriendlyAppName";
  ASSERT_EQ(mui.WriteString(friendly.c_str(), L"Installer Module"), ERROR_SUCCESS);

  // The layer is removed and the program starts itself again, then ends with 0.
  EXPECT_EQ(RunInstaller(L"/s"), 0u);
  EXPECT_FALSE(layers.HasValue(path.c_str()));
  // The second start makes its own workspace, which is scheduled too.
  for (int i = 0; i < 150 && ScheduledWorkspaceCount() < 2; ++i) Pump();  // answers the second start
  EXPECT_EQ(ScheduledWorkspaceCount(), 2u) << "the program started again";
  // The display-name clean-up is for systems whose major version is above 5
  // and minor version above 1: Windows 7 (6.1, the test prefix) is not one.
  OSVERSIONINFOW version = {sizeof(version)};
  ASSERT_TRUE(GetVersionExW(&version));
  ASSERT_EQ(version.dwMajorVersion * 10 + version.dwMinorVersion, 61u) << "a Windows 7 prefix";
  EXPECT_TRUE(mui.HasValue(friendly.c_str())) << "Windows 7 keeps the cached display name";
  Pump();
  EXPECT_EQ(GetForegroundWindow(), other)
      << "the second start kept the options: silent, it did not raise the running installer";
  DestroyWindow(other);
  DestroyWindow(first);
  test::ClearPendingRenames();
}

// The functions `path` imports by name from `dll` (any case), read from the
// file's import directory.
std::vector<std::string> NamedImports(const std::wstring& path, const char* dll) {
  std::vector<std::string> names;
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr));
  if (!file) return names;
  UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return names;
  UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return names;
  auto* base = static_cast<const BYTE*>(view.get());
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  auto at = [&](DWORD rva) -> const BYTE* {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
        return base + s.PointerToRawData + (rva - s.VirtualAddress);
    }
    return nullptr;
  };
  DWORD directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(directory));
       entry && entry->Name; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(at(entry->Name)), dll) != 0) continue;
    DWORD thunks = entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
    for (auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA32*>(at(thunks));
         thunk && thunk->u1.AddressOfData; ++thunk) {
      if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(at(thunk->u1.AddressOfData));
      if (by_name) names.push_back(reinterpret_cast<const char*>(by_name->Name));
    }
  }
  return names;
}

// Windows XP's shlwapi and shell32 export some functions by ordinal only, and
// its kernel32 lacks some of later systems: importing one by name keeps the
// program from loading there at all.
TEST(InstallerImage, ImportsOnlyWhatWindowsXpExportsByName) {
  const struct {
    const char* dll;
    std::vector<const char*> missing_on_xp;
  } rows[] = {
      {"shlwapi.dll", {"IsOS", "SHCreateMemStream"}},
      {"shell32.dll", {"SHCreateDirectory"}},
      {"kernel32.dll", {"GetTickCount64", "InitializeSRWLock", "AcquireSRWLockExclusive",
                        "InitializeConditionVariable", "SleepConditionVariableCS",
                        "InitOnceExecuteOnce", "InterlockedCompareExchange64",
                        "GetFileInformationByHandleEx", "QueryFullProcessImageNameW"}},
      {"advapi32.dll", {"RegDeleteTreeW", "RegDeleteKeyExW", "RegGetValueW"}},
  };
  ASSERT_FALSE(NamedImports(InstallerPath(), "kernel32.dll").empty()) << "import table read";
  for (const auto& row : rows) {
    const std::vector<std::string> names = NamedImports(InstallerPath(), row.dll);
    for (const char* name : row.missing_on_xp)
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << row.dll << "!" << name;
  }
}

TEST(InstallerRun, MissingGdiPlusEndsWith102) {
  REQUIRE_BASE_LIBRARY();
  // A copy beside a broken gdiplus.dll that must be used (no built-in fallback).
  const std::wstring folder = TempPath() + L"no_gdiplus";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"\\Installer.exe";
  ASSERT_TRUE(CopyFileW(InstallerPath().c_str(), copy.c_str(), FALSE));
  test::WriteText(folder + L"\\gdiplus.dll", "not a library");
  g_installer = copy;
  std::optional<DWORD> code = RunInstaller(L"/s", {{L"WINEDLLOVERRIDES", L"gdiplus=n"}});
  g_installer.clear();
  EXPECT_EQ(code, 102u);
  HeldInstance running;
  EXPECT_EQ(RunInstaller(L"/s"), 105u) << "the same run with the real library goes on";
  test::ClearPendingRenames();
}

}  // namespace
}  // namespace norvale
