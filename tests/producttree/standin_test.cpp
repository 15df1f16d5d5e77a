// The product's programs and libraries, taken from the archive Installer.exe
// carries, answer the calls the installer makes with the results it relies
// on, and leave a record of each call that other tests read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "productlib/component_entries.h"
#include "productlib/product_abi.h"
#include "producttree/tree_fixture.h"
#include "standin_record.h"
#include "support/run_program.h"

namespace norvale {
namespace test {
namespace {

using standin::ClearCalls;
using standin::ReadCallsOf;

// Reads the records left by one entry of one library, in the order they were written.
std::vector<std::wstring> Calls(const wchar_t* library, const wchar_t* entry) {
  return ReadCallsOf(library, entry);
}

// SetUp stops each test if the archive could not be extracted, then clears the records so every
// test reads only its own.
class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(L"", ProductTree().failure);
    ClearCalls();
  }
};

// --- component libraries -----------------------------------------------------

enum class CallForm { kNoArgument, kInteger, kPathAndName };

struct EntryCase {
  const wchar_t* file;     // relative to the product folder
  const char* entry;
  CallForm form;
  int argument;            // for kInteger
  const wchar_t* library;  // as recorded
  const wchar_t* recorded_arguments;  // after the entry name; "%path%" is the file
};

// DrvUtility.dll appears twice, once with argument 5 and once with 6, and sbmon.dll appears with
// two entry names; each row loads its library anew.
const EntryCase kEntries[] = {
    {L"filemon\\NorvaleAvFlt.dll", "Install", CallForm::kInteger, 0, L"NorvaleAvFlt.dll", L"\t0"},
    {L"deepscan\\qutmload.dll", "SetupInstall", CallForm::kNoArgument, 0, L"qutmload.dll", L""},
    {L"deepscan\\bapi.dll", "SetupInstall", CallForm::kNoArgument, 0, L"bapi.dll", L""},
    {L"ipc\\DrvUtility.dll", "InstallDrivers", CallForm::kInteger, 5, L"DrvUtility.dll", L"\t5"},
    {L"ipc\\DrvUtility.dll", "InstallDrivers", CallForm::kInteger, 6, L"DrvUtility.dll", L"\t6"},
    {L"ipc\\sbmon.dll", "InstallEx32", CallForm::kNoArgument, 0, L"sbmon.dll", L""},
    {L"ipc\\sbmon.dll", "InstallEx64", CallForm::kNoArgument, 0, L"sbmon.dll", L""},
    // The installer enters this one with the library's path and the entry name.
    {L"safemon\\SomProxy.dll", "Install", CallForm::kPathAndName, 0, L"SomProxy.dll",
     L"\t%path%\tInstall"},
};

TEST_F(StandIn, ComponentEntriesAnswerOneAndRecordTheirArguments) {
  for (const EntryCase& c : kEntries) {
    // Each wchar_t is narrowed to a char, which keeps these ASCII file names readable in failure
    // messages.
    SCOPED_TRACE(std::string(c.entry) + " of " + std::string(c.file, c.file + wcslen(c.file)));
    // Clearing the records per row lets the second DrvUtility.dll row see only its own record.
    ClearCalls();
    const std::wstring path = TreePath(c.file);
    // UniqueModule unloads the library at the end of each row.
    UniqueModule module(LoadLibraryW(path.c_str()));
    ASSERT_TRUE(module.valid());
    // Through void* because the entry's real type is known only here.
    void* raw = reinterpret_cast<void*>(GetProcAddress(module.get(), c.entry));
    ASSERT_NE(nullptr, raw);
    int result = 0;
    switch (c.form) {
      case CallForm::kNoArgument:
        // The CallForm chooses the function type the entry is called through: no argument, one
        // integer, or a path and a name.
        result = reinterpret_cast<SetupInstallFn>(raw)();
        break;
      case CallForm::kInteger:
        result = reinterpret_cast<InstallDriversFn>(raw)(c.argument);
        break;
      case CallForm::kPathAndName:
        result = reinterpret_cast<LibraryEntryFn>(raw)(path.c_str(), L"Install");
        break;
    }
    EXPECT_EQ(1, result);
    std::wstring expected_tail = c.recorded_arguments;
    size_t at = expected_tail.find(L"%path%");
    // Replaces the six characters of %path% with the full path; for example, "\t%path%\tInstall"
    // becomes a tab, the file's full path, a tab and "Install".
    if (at != std::wstring::npos) expected_tail.replace(at, 6, path);
    std::wstring entry(c.entry, c.entry + strlen(c.entry));
    // Exactly one record is expected, for example "DrvUtility.dll\tInstallDrivers\t5".
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(c.library) + L"\t" + entry + expected_tail},
              Calls(c.library, entry.c_str()));
  }
}

// --- programs ----------------------------------------------------------------

struct ProgramCase {
  const wchar_t* file;
  const wchar_t* arguments;
  const wchar_t* recorded;  // the whole record line
};

// Each expected record is the whole line: the program's name, "run", then one field per argument.
const ProgramCase kPrograms[] = {
    {L"VIRiziRozo.exe", L"/install", L"VIRiziRozo.exe\trun\t/install"},
    {L"safemon\\RURavuZuze.exe", L"/start", L"RURavuZuze.exe\trun\t/start"},
    {L"Uninstall.exe", L"", L"Uninstall.exe\trun"},
    // Arguments are recorded one field each, quoted ones whole.
    {L"Quillnote.exe", L"/a \"b c\"", L"Quillnote.exe\trun\t/a\tb c"},
    {L"safemon\\NorvaleSPTool.exe", L"/disablesp 3", L"NorvaleSPTool.exe\trun\t/disablesp\t3"},
};

TEST_F(StandIn, ProgramsRecordTheirArgumentsAndSucceed) {
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.file);
    ClearCalls();
    // The program must exit with 0.
    EXPECT_EQ(0u, RunProgram(TreePath(c.file), c.arguments));
    // ReadCalls returns every record, so the program must write exactly one line and nothing else.
    std::vector<std::wstring> calls = standin::ReadCalls();
    EXPECT_EQ(std::vector<std::wstring>{c.recorded}, calls);
  }
}

TEST_F(StandIn, SelfProtectionToolAnswersTheChosenExitCode) {
  const std::wstring tool = TreePath(L"safemon\\NorvaleSPTool.exe");
  const wchar_t kKey[] = L"SOFTWARE\\NorvaleStandIn\\NorvaleSPTool";
  // Zero is included so that an explicitly chosen 0 is checked as well.
  for (DWORD chosen : {0x8CA2u, 5u, 0u}) {
    SCOPED_TRACE(chosen);
    RegKey key;
    // The key is written in the 32-bit registry view, and the deletion after the loop uses the
    // same view through KEY_WOW64_32KEY.
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, kKey, KEY_SET_VALUE, RegView::k32));
    ASSERT_EQ(ERROR_SUCCESS, key.WriteDword(L"ExitCode", chosen));
    EXPECT_EQ(chosen, RunProgram(tool, L"/disablesp 3"));
  }
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, 0);
  // With the key deleted, the tool exits with 0.
  EXPECT_EQ(0u, RunProgram(tool, L"/disablesp 3")) << "without a chosen answer the tool agrees";
}

// --- the active-defense service ------------------------------------------------

DWORD WaitForServiceState(SC_HANDLE service, DWORD wanted) {
  // Polls up to 100 times at 100 ms, about ten seconds in all. It returns the last state seen,
  // which can differ from `wanted` after a timeout, or 0 when the status query fails.
  SERVICE_STATUS status = {};
  for (int i = 0; i < 100; ++i) {
    if (!QueryServiceStatus(service, &status)) return 0;
    if (status.dwCurrentState == wanted) break;
    Sleep(100);
  }
  return status.dwCurrentState;
}

TEST_F(StandIn, DefenseServiceRegistersRunsStopsAndRemovesItself) {
  const std::wstring program = TreePath(L"safemon\\RIDezidaVuzizir.exe");
  // Each /install run must exit with 0.
  ASSERT_EQ(0u, RunProgram(program, L"/install"));
  // A second registration points the existing service at the file again.
  ASSERT_EQ(0u, RunProgram(program, L"/install"));

  // SC_MANAGER_CONNECT is enough to open an existing service by name.
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  ASSERT_TRUE(manager.valid());
  UniqueService service(OpenServiceW(manager.get(), L"RIDezidaVuzizir",
                                     SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_START |
                                         SERVICE_STOP));
  ASSERT_TRUE(service.valid());
  // 8192 bytes hold the configuration and its strings; QueryServiceConfigW fails if it needs more.
  std::vector<BYTE> buffer(8192);
  DWORD needed = 0;
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  ASSERT_TRUE(QueryServiceConfigW(service.get(), config, static_cast<DWORD>(buffer.size()), &needed));
  // The registered command is the program's path in quotes, so a tree path with spaces stays one
  // program name.
  EXPECT_EQ(L"\"" + program + L"\"", std::wstring(config->lpBinaryPathName));
  EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), config->dwServiceType);

  const wchar_t* arguments[] = {L"install"};
  // One argument, "install", is passed. ServiceMain must record exactly that argument.
  ASSERT_TRUE(StartServiceW(service.get(), 1, arguments)) << GetLastError();
  EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), WaitForServiceState(service.get(), SERVICE_RUNNING));
  EXPECT_EQ(std::vector<std::wstring>{L"RIDezidaVuzizir.exe\tServiceMain\tinstall"},
            Calls(L"RIDezidaVuzizir.exe", L"ServiceMain"));

  SERVICE_STATUS status = {};
  ASSERT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), WaitForServiceState(service.get(), SERVICE_STOPPED));
  // The stop request must be recorded once.
  EXPECT_EQ(1u, Calls(L"RIDezidaVuzizir.exe", L"stop").size());
  // The service handle is closed before /uninstall, because a service marked for deletion is
  // removed only once every handle to it is closed.
  service.reset();

  ASSERT_EQ(0u, RunProgram(program, L"/uninstall"));
  UniqueService gone(OpenServiceW(manager.get(), L"RIDezidaVuzizir", SERVICE_QUERY_STATUS));
  // After /uninstall, opening the service by name fails.
  EXPECT_FALSE(gone.valid());
}

// --- the context-menu extension ---------------------------------------------------

constexpr wchar_t kServerKey[] =
    L"CLSID\\{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}\\InprocServer32";
constexpr wchar_t kHandlerKey[] = L"Directory\\shellex\\ContextMenuHandlers\\SDNorvale";

std::wstring ClassesDefault(const wchar_t* subkey, RegView view) {
  RegKey key;
  if (key.Open(HKEY_CLASSES_ROOT, subkey, KEY_QUERY_VALUE, view) != ERROR_SUCCESS) return L"<none>";
  return key.ReadString(nullptr).value_or(L"<no value>");
}

TEST_F(StandIn, ContextMenuExtensionRegistersAndUnregistersItself) {
  const std::wstring dll = TreePath(L"MenuEx.dll");
  UniqueModule module(LoadLibraryW(dll.c_str()));
  ASSERT_TRUE(module.valid());
  using RegisterFn = HRESULT(STDAPICALLTYPE*)();
  auto do_register = reinterpret_cast<RegisterFn>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), "DllRegisterServer")));
  auto do_unregister = reinterpret_cast<RegisterFn>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), "DllUnregisterServer")));
  ASSERT_NE(nullptr, do_register);
  ASSERT_NE(nullptr, do_unregister);

  // DllRegisterServer must write both keys: the server path and the directory context-menu handler
  // that names the class id.
  ASSERT_EQ(S_OK, do_register());
  EXPECT_EQ(dll, ClassesDefault(kServerKey, RegView::kDefault));
  EXPECT_EQ(L"{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}", ClassesDefault(kHandlerKey, RegView::kDefault));
  ASSERT_EQ(S_OK, do_unregister());
  EXPECT_EQ(L"<none>", ClassesDefault(kServerKey, RegView::kDefault));
  EXPECT_EQ(L"<none>", ClassesDefault(kHandlerKey, RegView::kDefault));
  // Unregistering a second time must still succeed. The count below therefore includes both
  // unregister calls.
  EXPECT_EQ(S_OK, do_unregister()) << "removing what is gone is no failure";
  EXPECT_EQ(2u, Calls(L"MenuEx.dll", L"DllUnregisterServer").size());
}

TEST_F(StandIn, SixtyFourBitExtensionRegistersThroughTheSystemsRegistrar) {
  BOOL wow64 = FALSE;
  // The test runs only in a 32-bit process on 64-bit Windows.
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) GTEST_SKIP() << "32-bit Windows";
  wchar_t windows[MAX_PATH] = {};
  ASSERT_NE(0u, GetWindowsDirectoryW(windows, MAX_PATH));
  // Named as a 32-bit installer names it: the system folder is redirected to
  // the 32-bit registrar, which hands a 64-bit library to its 64-bit twin.
  const std::wstring regsvr32 = std::wstring(windows) + L"\\system32\\regsvr32.exe";
  const std::wstring dll = TreePath(L"MenuEx64.dll");
  // /s keeps regsvr32 from showing boxes, and the test relies on its exit code alone.
  ASSERT_EQ(0u, RunProgram(regsvr32, L"/s \"" + dll + L"\""));
  // The check reads the 64-bit registry view, where the 64-bit library registers.
  EXPECT_EQ(dll, ClassesDefault(kServerKey, RegView::k64));
  EXPECT_EQ(1u, Calls(L"MenuEx64.dll", L"DllRegisterServer").size());
  // /u unregisters, so the server key must be gone from the 64-bit view afterwards.
  ASSERT_EQ(0u, RunProgram(regsvr32, L"/s /u \"" + dll + L"\""));
  EXPECT_EQ(L"<none>", ClassesDefault(kServerKey, RegView::k64));
}

}  // namespace
}  // namespace test
}  // namespace norvale
