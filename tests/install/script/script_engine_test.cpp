// The maintenance script engine against the real registry, files and
// processes of the test prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "config/resource_ini.h"
#include "install/script/process_lookup.h"
#include "install/script/script_engine.h"
#include "install/script/service_control.h"
#include "standin_record.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

// The key is read and written through the 32-bit view. SetUp removes both this key and its
// Wow6432Node copy, so that neither view keeps values from an earlier test.
constexpr wchar_t kTestKey[] = L"SOFTWARE\\NorvaleScriptTest";

// Every script starts with U+FEFF, as the shipped resource does; its first bytes are checked to be
// FF FE below.
std::wstring Script(const std::wstring& text) { return L"\xFEFF" + text; }

// RunScriptText takes the text's length in bytes, not in characters.
bool RunText(CShell& shell, const std::wstring& text) {
  return shell.RunScriptText(text.data(), text.size() * sizeof(wchar_t));
}

// Gives nullopt when the key cannot be opened, and otherwise whatever ReadString gives for the
// value.
std::optional<std::wstring> ReadTestString(const std::wstring& subkey, const wchar_t* name) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, subkey, KEY_QUERY_VALUE, RegView::k32) != ERROR_SUCCESS)
    return std::nullopt;
  return key.ReadString(name);
}

bool KeyExists(const std::wstring& subkey) {
  RegKey key;
  return key.Open(HKEY_LOCAL_MACHINE, subkey, KEY_READ, RegView::k32) == ERROR_SUCCESS;
}

// Starts a stand-in program of the bin folder that stays running, and waits
// until it shows in a process snapshot.
struct Running {
  UniqueHandle process;
  DWORD pid = 0;
};
// Starts the program with /resident. On a CreateProcessW failure it returns an empty Running, with
// no process handle and pid 0, which callers assert against. The thread handle is closed at once
// because only the process handle is kept. WaitForInputIdle lets the program reach its idle state,
// for up to 10 s, before the test acts on it.
Running StartResident(const std::wstring& program) {
  std::wstring command = L"\"" + test::BinFile(program) + L"\" /resident";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION info = {};
  Running running;
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return running;
  CloseHandle(info.hThread);
  running.process.reset(info.hProcess);
  running.pid = info.dwProcessId;
  WaitForInputIdle(info.hProcess, 10000);
  return running;
}

// A Running with no process never counts as ended, and a wait of 0 only polls.
bool Ended(const Running& running, DWORD wait_ms) {
  return running.process && WaitForSingleObject(running.process.get(), wait_ms) == WAIT_OBJECT_0;
}

class ScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\NorvaleScriptTest");
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, kTestKey);
    standin::ClearCalls();
  }
  // The uninstall marker checked below is derived from this install folder.
  CShell shell_{L"C:\\Program Files\\Norvale\\Vanta Security"};
};

// All three commands write the same value, so what is left there shows which command ran last. Key
// names are compared as text, not as numbers.
TEST_F(ScriptEngineTest, CommandsRunInKeyTextOrder) {
  const std::wstring k = kTestKey;
  ASSERT_TRUE(RunText(shell_, Script(L"[reg]\r\n"
                                     L"cmd1=writevalue|HKLM|" + k + L"|order|REG_SZ|1\r\n"
                                     L"cmd2=writevalue|HKLM|" + k + L"|order|REG_SZ|2\r\n"
                                     L"cmd10=writevalue|HKLM|" + k + L"|order|REG_SZ|10\r\n")));
  // cmd1, cmd10, cmd2: the last writer is cmd2.
  EXPECT_EQ(ReadTestString(k, L"order"), std::wstring(L"2"));
}

// A run deletes the RunOnce value named by the marker even when the script then fails for lack of
// a section. The other value checks that only that one value goes, not the RunOnce key.
TEST_F(ScriptEngineTest, EveryRunRemovesTheUninstallMarkerFirst) {
  // MD5 of the folder's UTF-16LE bytes, worked out apart from the installer.
  const std::wstring marker = L"Vivurezevuvuzedud_56cf9858e9f5d273f267dfe10a97aea2";
  EXPECT_EQ(shell_.uninstall_marker(), marker);
  const std::wstring run_once = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, run_once, KEY_WRITE, RegView::k32), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteString(marker.c_str(), L"\"C:\\x\\Uninstall.exe\""), ERROR_SUCCESS);
  key.WriteString(L"NorvaleOther", L"stays");
  key.Close();
  EXPECT_FALSE(RunText(shell_, Script(L"no section at all"))) << "removed even then";
  EXPECT_FALSE(ReadTestString(run_once, marker.c_str()));
  EXPECT_TRUE(ReadTestString(run_once, L"NorvaleOther"));
}

// writevalue needs exactly six fields, a known root and verb, and REG_SZ or REG_DWORD as the type.
// deleteval with three fields leaves the value "keep" in place, while with four fields it deletes
// the named value.
TEST_F(ScriptEngineTest, RegistryCommandsNeedTheirExactFields) {
  const std::wstring k = kTestKey;
  struct Case {
    std::vector<std::wstring> fields;
    const wchar_t* value;                   // value name read back below kTestKey
    std::optional<std::wstring> expected;   // its text afterwards (nullopt: absent)
    const char* proves;
  };
  const Case cases[] = {
      {{L"writevalue", L"HKLM", k, L"sz", L"REG_SZ", L"text"}, L"sz", L"text", "REG_SZ writes"},
      {{L"WriteValue", L"hklm", k, L"sz2", L"REG_SZ", L""}, L"sz2", L"", "verb and root ignore case"},
      {{L"writevalue", L"HKLM", k, L"multi", L"REG_MULTI_SZ", L"x"}, L"multi", std::nullopt,
       "another type writes nothing"},
      {{L"writevalue", L"HKLM", k, L"short", L"REG_SZ"}, L"short", std::nullopt, "five fields"},
      {{L"writevalue", L"HKLM", k, L"long", L"REG_SZ", L"x", L"y"}, L"long", std::nullopt,
       "seven fields"},
      {{L"writevalue", L"HKXX", k, L"root", L"REG_SZ", L"x"}, L"root", std::nullopt,
       "unknown root"},
      {{L"setvalue", L"HKLM", k, L"verb", L"REG_SZ", L"x"}, L"verb", std::nullopt, "unknown verb"},
      {{L"deleteval", L"HKLM", k}, L"keep", L"kept", "deleteval with three fields"},
      {{L"deleteval", L"HKLM", k, L"gone"}, L"gone", std::nullopt, "deleteval with four"},
  };
  // The cases run in order against this one seeded key, so "keep" and "gone" exist when the
  // deleteval cases reach them.
  RegKey seed;
  ASSERT_EQ(seed.Create(HKEY_LOCAL_MACHINE, k, KEY_WRITE, RegView::k32), ERROR_SUCCESS);
  seed.WriteString(L"keep", L"kept");
  seed.WriteString(L"gone", L"soon");
  seed.Close();
  for (const Case& c : cases) {
    shell_.RunRegistryCommand(c.fields);
    auto got = ReadTestString(k, c.value);
    EXPECT_EQ(got, c.expected) << c.proves;
  }

  // REG_DWORD data is read the way ReadDecimal reads, so "12abc" stores 12.
  shell_.RunRegistryCommand({L"writevalue", L"HKLM", k, L"dword", L"REG_DWORD", L"12abc"});
  RegKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, k, KEY_QUERY_VALUE, RegView::k32), ERROR_SUCCESS);
  EXPECT_EQ(key.ReadDword(L"dword"), std::optional<DWORD>(12));
  key.Close();

  // deletekey needs exactly three fields and a non-empty subkey. The first two calls leave
  // everything in place, and only the third removes the test key.
  shell_.RunRegistryCommand({L"deletekey", L"HKLM", k, L"extra"});
  EXPECT_TRUE(KeyExists(k)) << "deletekey with a fourth field does nothing";
  shell_.RunRegistryCommand({L"deletekey", L"HKLM", L""});
  EXPECT_TRUE(KeyExists(L"SOFTWARE")) << "an empty subkey never names the root";
  shell_.RunRegistryCommand({L"deletekey", L"HKLM", k});
  EXPECT_FALSE(KeyExists(k));
}

// The same RegKey is reused for both Create calls before Close.
TEST_F(ScriptEngineTest, DeleteEmptyKeyKeepsAKeyWithSubkeys) {
  const std::wstring values_only = std::wstring(kTestKey) + L"\\ValuesOnly";
  const std::wstring parent = std::wstring(kTestKey) + L"\\Parent";
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, values_only, KEY_WRITE, RegView::k32), ERROR_SUCCESS);
  key.WriteString(L"v", L"x");
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, parent + L"\\Child", KEY_WRITE, RegView::k32),
            ERROR_SUCCESS);
  key.Close();
  // deleteemptykey removes a key that holds only values but keeps a key that has a subkey.
  shell_.RunRegistryCommand({L"deleteemptykey", L"HKLM", values_only});
  shell_.RunRegistryCommand({L"deleteemptykey", L"HKLM", parent});
  EXPECT_FALSE(KeyExists(values_only)) << "values alone do not keep a key";
  EXPECT_TRUE(KeyExists(parent + L"\\Child")) << "a subkey keeps it";
}

TEST_F(ScriptEngineTest, ScriptWithoutSectionOrTooLargeRunsNothing) {
  Running mendbolt = StartResident(L"Mendbolt.exe");
  ASSERT_TRUE(mendbolt.process);
  const std::wstring command =
      std::wstring(L"cmd1=writevalue|HKLM|") + kTestKey + L"|v|REG_SZ|x\r\n";
  EXPECT_FALSE(RunText(shell_, Script(command)));
  // Just below and at the size limit, with a section line at the start.
  std::wstring large = Script(L"[reg]\r\n" + command);
  // The text is padded with blanks to kMaxResourceBytes / sizeof(wchar_t) characters, which is the
  // limit counted in bytes.
  large.resize(ResourceIni::kMaxResourceBytes / sizeof(wchar_t), L' ');
  EXPECT_FALSE(RunText(shell_, large));
  EXPECT_FALSE(KeyExists(kTestKey));
  EXPECT_FALSE(Ended(mendbolt, 0)) << "not even the fixed shutdown ran";
  // The script left the program running, so the test ends it itself.
  TerminateProcess(mendbolt.process.get(), 0);
}

// The field after the program is a wait in milliseconds, used only after a kill. A program that is
// not running gives no wait even with 5000, and two fields kill without waiting. The window of
// 1400 to 4000 ms leaves room for timer granularity. GetTickCount differences stay right across a
// wrap because the arithmetic is unsigned.
TEST_F(ScriptEngineTest, TerminateAndWaitWaitsOnlyForWhatItKilled) {
  struct Case {
    const wchar_t* program;
    bool running;
    std::vector<std::wstring> extra;  // fields after the program
    DWORD min_ms, max_ms;
    const char* proves;
  };
  const Case cases[] = {
      {L"partrenew.exe", false, {L"5000"}, 0, 900, "not running: no wait"},
      {L"partrenew.exe", true, {}, 0, 900, "two fields: kill without waiting"},
      {L"partrenew.exe", true, {L"1500"}, 1400, 4000, "three fields: kill, then wait"},
  };
  for (const Case& c : cases) {
    Running program;
    if (c.running) {
      program = StartResident(c.program);
      ASSERT_TRUE(program.process) << c.proves;
    }
    std::vector<std::wstring> fields = {L"terminate_and_wait", c.program};
    fields.insert(fields.end(), c.extra.begin(), c.extra.end());
    const DWORD start = GetTickCount();
    shell_.RunProcessCommand(fields);
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, c.min_ms) << c.proves;
    EXPECT_LE(took, c.max_ms) << c.proves;
    if (c.running) {
      EXPECT_TRUE(Ended(program, 5000)) << c.proves;
    }
  }
}

TEST_F(ScriptEngineTest, FixedShutdownClosesWindowsAndEndsTheRest) {
  struct Program {
    const wchar_t* file;
    const wchar_t* close_record;  // "<wParam>\t<lParam>" of its WM_CLOSE, or null: killed
  };
  const Program programs[] = {
      {L"Quillnote.exe", L"0\t0"},      {L"VIRiziRozo.exe", L"0\t0"},
      {L"LiveUpdateNorvale.exe", L"0\t1"}, {L"RIZedazadu.exe", L"0\t0"},
      {L"Mendbolt.exe", nullptr},       {L"RURavuZuze.exe", nullptr},
  };
  std::vector<Running> running;
  for (const Program& p : programs) {
    running.push_back(StartResident(p.file));
    ASSERT_TRUE(running.back().process) << p.file;
  }
  // The record is cleared after the starts, so only messages sent by the shutdown are counted.
  standin::ClearCalls();
  shell_.CloseRunningProduct();
  for (size_t i = 0; i < running.size(); ++i) {
    EXPECT_TRUE(Ended(running[i], 5000)) << programs[i].file;
    auto closes = standin::ReadCallsOf(programs[i].file, L"WM_CLOSE");
    if (programs[i].close_record) {
      ASSERT_EQ(closes.size(), 1u) << programs[i].file;
      EXPECT_EQ(closes[0], std::wstring(programs[i].file) + L"\tWM_CLOSE\t" +
                               programs[i].close_record);
    } else {
      EXPECT_TRUE(closes.empty()) << programs[i].file << " is ended, not asked";
    }
  }
}

// The second field resolves as a folder id or, failing that, as a path variable matched in any
// case, which is how "ProgramFiles" reaches the Program Files folder. deldir removes the folder
// along with its file. Each UniqueFile is a temporary, so every created file is closed at once and
// left empty.
TEST_F(ScriptEngineTest, FileCommandsResolveFolderIdsAndVariables) {
  wchar_t program_files[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE));
  const std::wstring folder = std::wstring(program_files) + L"\\NorvaleScriptFiles";
  // An earlier run may have left the folder, so ERROR_ALREADY_EXISTS counts as success.
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  CreateDirectoryW((folder + L"\\tree").c_str(), nullptr);
  for (const wchar_t* name : {L"\\a.txt", L"\\tree\\b.txt", L"\\kept.txt"})
    UniqueFile(CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr));
  ASSERT_TRUE(RunText(shell_, Script(L"[file]\r\n"
                                     L"a=delfile|ProgramFiles|NorvaleScriptFiles\\a.txt\r\n"
                                     L"b=deldir|programfiles|NorvaleScriptFiles\\tree\r\n"
                                     L"c=delfile|nosuchfolder|NorvaleScriptFiles\\kept.txt\r\n"
                                     L"d=delfile|programfiles|NorvaleScriptFiles\\absent.txt\r\n")));
  EXPECT_EQ(GetFileAttributesW((folder + L"\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((folder + L"\\tree").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((folder + L"\\kept.txt").c_str()), INVALID_FILE_ATTRIBUTES)
      << "an id that is neither a folder id nor a variable does nothing";
  EXPECT_FALSE(shell_.has_leftovers()) << "a file that is not there is no leftover";
}

TEST_F(ScriptEngineTest, ServicesAreStoppedAndDeletedOrMarked) {
  ASSERT_EQ(test::RunProgram(test::BinFile(L"RIDezidaVuzizir.exe"), L"/install"),
            std::optional<DWORD>(0));
  {
    UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    UniqueService service(OpenServiceW(manager.get(), L"RIDezidaVuzizir", SERVICE_START));
    ASSERT_TRUE(service);
    ASSERT_TRUE(StartServiceW(service.get(), 0, nullptr));
  }
  // Marking writes Start = SERVICE_DISABLED and DeleteFlag = 1 into the service's key, and gives
  // false for a service that does not exist.
  EXPECT_TRUE(MarkServiceForDeletion(L"RIDezidaVuzizir"));
  RegKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE,
                     L"SYSTEM\\CurrentControlSet\\Services\\RIDezidaVuzizir", KEY_QUERY_VALUE),
            ERROR_SUCCESS);
  EXPECT_EQ(key.ReadDword(L"Start"), std::optional<DWORD>(SERVICE_DISABLED));
  EXPECT_EQ(key.ReadDword(L"DeleteFlag"), std::optional<DWORD>(1));
  key.Close();
  EXPECT_FALSE(MarkServiceForDeletion(L"NorvaleNoSuchService"));

  StopAndDeleteService(L"RIDezidaVuzizir", true);
  EXPECT_EQ(standin::ReadCallsOf(L"RIDezidaVuzizir.exe", L"stop").size(), 1u);
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  EXPECT_FALSE(UniqueService(OpenServiceW(manager.get(), L"RIDezidaVuzizir", SERVICE_QUERY_STATUS)))
      << "deleted";
  StopAndDeleteService(L"NorvaleNoSuchService", true);  // nothing to do, nothing breaks
}

// The installer is loaded only as data to read its FILE resource. That resource must begin with
// the UTF-16LE byte-order mark and must parse into the nine terminate commands listed here, where
// only partrenew.exe is waited for, 2000 ms. It must also hold an empty service section and no
// reg, reg2 or file section.
TEST_F(ScriptEngineTest, ShippedScriptIsTheProductsShutdownList) {
  UniqueModule installer(
      LoadLibraryExW(test::BinFile(L"Installer.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(installer);
  HRSRC found = FindResourceW(installer.get(), MAKEINTRESOURCEW(503), L"FILE");
  ASSERT_TRUE(found);
  const auto* bytes =
      static_cast<const unsigned char*>(LockResource(LoadResource(installer.get(), found)));
  ASSERT_GE(SizeofResource(installer.get(), found), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  ResourceIni script;
  ASSERT_TRUE(script.Load(installer.get(), L"FILE", 503));
  const ResourceIni::Section want = {
      {L"cmd1", L"terminate|RURavuZuze.exe"},     {L"cmd2", L"terminate|VIRiziRozo.exe"},
      {L"cmd3", L"terminate|Mendbolt.exe"},       {L"cmd4", L"terminate|LiveUpdateNorvale.exe"},
      {L"cmd5", L"terminate|NorvaleVsLiveUpd.exe"}, {L"cmd6", L"terminate|NorvaleDownloads.exe"},
      {L"cmd7", L"terminate|Quillnote.exe"},
      {L"cmd8", L"terminate_and_wait|partrenew.exe|2000"},
      {L"cmd9", L"terminate|RIZedazadu.exe"}};
  ASSERT_TRUE(script.FindSection(L"process"));
  EXPECT_EQ(*script.FindSection(L"process"), want);
  ASSERT_TRUE(script.FindSection(L"service"));
  EXPECT_TRUE(script.FindSection(L"service")->empty());
  for (const wchar_t* unused : {L"reg", L"reg2", L"file"})
    EXPECT_FALSE(script.HasSection(unused)) << "only the example shows these";
}

}  // namespace
}  // namespace norvale
