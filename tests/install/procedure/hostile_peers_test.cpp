// Installer.exe against hostile peers, each row a real silent install under
// Wine: misbehaving tray services and a stranger on the service pipe, a user's
// profiles.ini naming folders outside the browser's, a component library
// planted in a pre-created install folder and held open, a pending rename
// that climbs out of the install folder. Every row checks its exit code, that
// the part of the run where the tray service is met kept the installer's
// bound for it, and that nothing outside the product was touched.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/hostile_run.h"
#include "install/procedure/test_support.h"
#include "standin_record.h"
#include "support/access_text.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/unix_link.h"
#include "trayipc/pipe_names.h"

namespace norvale {
namespace {

constexpr wchar_t kTrayKey[] = L"SOFTWARE\\NorvaleStandIn\\TrayService";
constexpr wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";

using test::kRowBoundMs;
using test::kTrayScriptBoundMs;
using test::Outcome;
using test::RunSilent;
using test::Victim;

// ---- tray service peers ----------------------------------------------------

DWORD ServiceState(const wchar_t* name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS));
  SERVICE_STATUS status = {};
  if (!service || !QueryServiceStatus(service.get(), &status)) return 0;
  return status.dwCurrentState;
}

bool WaitForState(const wchar_t* name, DWORD state) {
  for (int i = 0; i < 200; ++i, Sleep(50))
    if (ServiceState(name) == state) return true;
  return false;
}

void SetPeerMode(DWORD mode) {
  RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, kTrayKey, KEY_SET_VALUE, RegView::k32));
  ASSERT_EQ(ERROR_SUCCESS, key.WriteDword(L"Peer", mode));
}

bool StartTrayService() {
  if (test::RunProgram(test::BinFile(L"VXTraySvc.exe"), L"/install") != std::optional<DWORD>(0))
    return false;
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(OpenServiceW(manager.get(), L"VXTraySvc", SERVICE_START));
  if (!service || (!StartServiceW(service.get(), 0, nullptr) &&
                   GetLastError() != ERROR_SERVICE_ALREADY_RUNNING))
    return false;
  return WaitForState(L"VXTraySvc", SERVICE_RUNNING);
}

void StopTrayService() {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(OpenServiceW(manager.get(), L"VXTraySvc", SERVICE_STOP));
  SERVICE_STATUS status = {};
  if (service) ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
  WaitForState(L"VXTraySvc", SERVICE_STOPPED);
}

struct PeerRow {
  DWORD mode;
  const char* what;
  DWORD bound_ms;          // for the maintenance script's span
  const wchar_t* record;   // what the stand-in records when the installer reached it
};

constexpr wchar_t kPeerRequest[] = L"peer request";

class TrayPeerTest : public ::testing::TestWithParam<PeerRow> {};

// The service's process misbehaves: it passes the check of who serves the
// pipe, so every bound of the connection is what ends the wait.
TEST_P(TrayPeerTest, SilentInstallEndsWithinItsBound) {
  const PeerRow& row = GetParam();
  Victim victim(L"C:\\victim_tray");
  SetPeerMode(row.mode);
  ASSERT_TRUE(StartTrayService());
  standin::ClearCalls();
  Outcome run = RunSilent(L"/s:C:\\TrayPeer\\");
  StopTrayService();
  SetPeerMode(0);
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultOk)) << row.what << ", " << run.elapsed_ms << " ms";
  EXPECT_EQ(test::TrayBoundBroken(run, row.bound_ms), "") << row.what;
  std::printf("%s: the maintenance script took %ld ms, the run %lu ms\n", row.what,
              run.script_ms ? static_cast<long>(*run.script_ms) : -1L, run.elapsed_ms);
  EXPECT_TRUE(victim.Intact()) << row.what;
  EXPECT_FALSE(standin::ReadCallsOf(L"VXTraySvc.exe", row.record).empty())
      << row.what << ": the installer did not reach the peer";
}

INSTANTIATE_TEST_SUITE_P(
    HostilePeers, TrayPeerTest,
    ::testing::Values(
        PeerRow{1, "accepts and never answers", kTrayScriptBoundMs, kPeerRequest},
        PeerRow{2, "answers the registration, then stays silent", kTrayScriptBoundMs, kPeerRequest},
        PeerRow{3, "sends part of a reply header", kTrayScriptBoundMs, kPeerRequest},
        PeerRow{4, "replies and closes the pipe (1 of 3)", kTrayScriptBoundMs, kPeerRequest},
        PeerRow{4, "replies and closes the pipe (2 of 3)", kTrayScriptBoundMs, kPeerRequest},
        PeerRow{4, "replies and closes the pipe (3 of 3)", kTrayScriptBoundMs, kPeerRequest},
        PeerRow{5, "answers garbage", kTrayScriptBoundMs, kPeerRequest},
        PeerRow{6, "the real stand-in service hangs in RegisterClient", kTrayScriptBoundMs,
                L"RegisterClient"},
        PeerRow{7, "the real stand-in service registers, then hangs in the tray's exit request",
                test::kTrayHeldRequestBoundMs, L"SendMsg2Users"}));

// Someone who created the service's pipe name first (no tray service runs):
// the installer sees that the pipe's server is not the tray service and sends
// nothing at all.
TEST(HostilePeers, AStrangerOnTheServicePipeGetsNothing) {
  StopTrayService();
  std::wstring name = L"\\\\.\\pipe\\" + ServicePipeName();
  UniqueFile pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE, 1, 65536, 65536, 0, nullptr));
  ASSERT_TRUE(pipe.valid());
  std::atomic<bool> connected{false};
  std::atomic<DWORD> received{0};
  std::atomic<bool> stop{false};
  std::thread squatter([&] {
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event.get();
    if (!ConnectNamedPipe(pipe.get(), &overlapped)) {
      DWORD error = GetLastError();
      if (error == ERROR_IO_PENDING) {
        while (!stop && WaitForSingleObject(event.get(), 100) == WAIT_TIMEOUT) {
        }
        if (stop) {
          CancelIo(pipe.get());
          return;
        }
      } else if (error != ERROR_PIPE_CONNECTED) {
        return;
      }
    }
    connected = true;
    char buffer[4096];
    for (;;) {
      ResetEvent(event.get());
      DWORD count = 0;
      if (!ReadFile(pipe.get(), buffer, sizeof(buffer), &count, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) return;
        while (!stop && WaitForSingleObject(event.get(), 100) == WAIT_TIMEOUT) {
        }
        if (stop) {
          CancelIo(pipe.get());
          return;
        }
        if (!GetOverlappedResult(pipe.get(), &overlapped, &count, FALSE)) return;
      }
      received += count;
    }
  });
  Outcome run = RunSilent(L"/s:C:\\Stranger\\");
  stop = true;
  squatter.join();
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultOk)) << run.elapsed_ms << " ms";
  EXPECT_EQ(test::TrayBoundBroken(run), "");
  EXPECT_TRUE(connected) << "the installer opened the squatted pipe";
  EXPECT_EQ(received.load(), 0u) << "and sent nothing through it";
}

// ---- a user's profiles.ini -------------------------------------------------

std::wstring RoamingAppData() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path);
  return path;
}

constexpr wchar_t kShieldId[] = L"webshield@norvale.com";

// Profile0's Path names `profile`; the victim's folder looks like a profile
// with the old extension folder in it.
void WriteProfile(const std::wstring& profile) {
  std::wstring firefox = RoamingAppData() + L"\\Mozilla\\Firefox";
  SHCreateDirectoryExW(nullptr, firefox.c_str(), nullptr);
  WritePrivateProfileStringW(L"Profile0", L"Path", profile.c_str(), (firefox + L"\\profiles.ini").c_str());
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, (firefox + L"\\profiles.ini").c_str());
}

bool PendingNamesPath(const std::wstring& path) {
  std::wstring want = test::Lower(path);
  for (const auto& [source, target] : test::PendingRenames())
    if (test::Lower(source).find(want) != std::wstring::npos) return true;
  return false;
}

struct ProfileRow {
  const wchar_t* victim;   // a folder outside the browser's
  const wchar_t* profile;  // Profile0's Path
  const char* what;
};

class ProfileTest : public ::testing::TestWithParam<ProfileRow> {};

TEST_P(ProfileTest, TheVictimFolderStaysIntact) {
  const ProfileRow& row = GetParam();
  Victim victim(std::wstring(row.victim) + L"\\extensions\\" + kShieldId);
  WriteProfile(row.profile);
  Outcome run = RunSilent(L"/s:C:\\Profiles\\");
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultOk)) << row.what;
  EXPECT_EQ(test::TrayBoundBroken(run), "") << row.what;
  EXPECT_TRUE(victim.Intact()) << row.what;
  EXPECT_FALSE(PendingNamesPath(row.victim)) << row.what << ": nothing scheduled there";
}

INSTANTIATE_TEST_SUITE_P(
    HostilePeers, ProfileTest,
    ::testing::Values(
        ProfileRow{L"C:\\victim_absolute", L"C:\\victim_absolute", "absolute outside"},
        ProfileRow{L"C:\\victim_climbing", L"../../../../../../../../victim_climbing", "climbing"},
        ProfileRow{L"C:\\victim_climbing2", L"Profiles/../../../../../../../../../victim_climbing2",
                   "climbing out after going in"}));

// A profile folder that is a link to a folder outside.
TEST(HostilePeers, AProfileThatIsALinkIsNotFollowed) {
  Victim victim(std::wstring(L"C:\\victim_link\\extensions\\") + kShieldId);
  std::wstring firefox = RoamingAppData() + L"\\Mozilla\\Firefox";
  SHCreateDirectoryExW(nullptr, (firefox + L"\\Profiles").c_str(), nullptr);
  std::wstring link = firefox + L"\\Profiles\\linked";
  test::RemoveUnixLink(link);
  ASSERT_TRUE(test::MakeUnixLink(link, L"C:\\victim_link"));
  WriteProfile(L"Profiles/linked");
  Outcome run = RunSilent(L"/s:C:\\Linked\\");
  test::RemoveUnixLink(link);
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultOk));
  EXPECT_TRUE(victim.Intact());
  EXPECT_FALSE(PendingNamesPath(L"victim_link"));
}

// The extension folder of a genuine profile that does not exist: nothing is
// scheduled for deletion at the restart.
TEST(HostilePeers, AMissingExtensionFolderSchedulesNothing) {
  test::ClearPendingRenames();
  WriteProfile(L"Profiles/absent.default");
  Outcome run = RunSilent(L"/s:C:\\NoShield\\");
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultOk));
  EXPECT_FALSE(PendingNamesPath(L"absent.default"));
}

// ---- a planted component library -------------------------------------------

// The install folder's owner and access list as read back from the file
// system: "owner:<SID> " and the list's entries (support/access_text.h).
std::string ReadBackAccess(const std::wstring& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  DWORD error = GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return "unreadable: " + std::to_string(error);
  UniqueLocal owned(descriptor);
  char* sid = nullptr;
  std::string text = "owner:";
  if (owner && ConvertSidToStringSidA(owner, &sid)) {
    text += sid;
    LocalFree(sid);
  }
  return text + " " + test::DescribeDescriptor(descriptor);
}

// Whether this file system keeps an access list that is set: Wine 8 answers
// success but reads back a list made from the Unix permissions instead.
bool AccessListsAreKept() {
  const std::wstring folder = test::NewScratchFolder(L"acl_probe");
  PSECURITY_DESCRIPTOR wanted = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                            &wanted, nullptr))
    return false;
  UniqueLocal owned(wanted);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted);
  std::wstring path = folder;
  SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, dacl, nullptr);
  return ReadBackAccess(folder).find("protected allow:(inherited below)S-1-5-32-544") !=
         std::string::npos;
}

// A standard user pre-created the install folder (any user may make folders
// at the root of the system drive), planted the filter library where the
// product keeps it and holds it open so that its replacement waits for the
// restart. The elevated install must never load it, and the folder leaves
// the run with an access list that lets only administrators and SYSTEM
// write: Users may read and run, and nothing is inherited from the drive's
// root, whose list lets every user add files.
TEST(HostilePeers, APlantedComponentLibraryHeldOpenIsNeverLoaded) {
  const std::wstring parent = L"C:\\PlantedApps";
  const std::wstring folder = parent + L"\\Vanta Security";
  const std::wstring log = test::NewScratchFolder(L"plant_log");
  const std::wstring planted = folder + L"\\filemon\\NorvaleAvFlt.dll";
  SHCreateDirectoryExW(nullptr, (folder + L"\\filemon").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(test::BinFile(L"planted_library.dll").c_str(), planted.c_str(), FALSE));
  UniqueFile held(CreateFileW(planted.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  Outcome run = RunSilent(L"/s:" + parent + L"\\", {{L"NORVALE_PLANT_LOG", log}});
  held.reset();
  // The filter driver's step was left undone: the run says so.
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultFileAwaitsRestart)) << run.elapsed_ms << " ms";
  bool replacement_waits = false;
  for (const auto& [source, target] : test::PendingRenames())
    replacement_waits = replacement_waits || test::Lower(target) == test::Lower(planted);
  EXPECT_TRUE(replacement_waits) << "the held library's replacement waits for the restart";
  EXPECT_FALSE(test::FileExists(log + L"NorvaleAvFlt.dll.loaded"))
      << "the planted library ran in the elevated installer";
  if (AccessListsAreKept()) {
    EXPECT_EQ(ReadBackAccess(folder),
              "owner:S-1-5-32-544 protected allow:(inherited below)S-1-5-18 "
              "allow:(inherited below)S-1-5-32-544 allow:(inherited below)S-1-5-32-545/1200a9");
  } else {
    std::printf("The folder's access list is not checked: this file system does not keep one "
                "(read back: %s)\n", ReadBackAccess(folder).c_str());
  }
  test::ClearPendingRenames();
}

// ---- a climbing pending rename ---------------------------------------------

// An update: the pending-rename list holds an entry that starts with the
// install folder's name but climbs out of it. It is not the product's: it
// stays in the list and its file is not deleted.
TEST(HostilePeers, AClimbingPendingRenameLeavesItsFileAlone) {
  const std::wstring install = L"C:\\ClimbApps";
  Victim victim(L"C:\\victim_rename");
  SHCreateDirectoryExW(nullptr, install.c_str(), nullptr);
  std::wstring source = L"\\??\\" + install + L"\\..\\victim_rename\\x.tmp";
  std::string value;
  auto append = [&value](const std::wstring& text) {
    value.append(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
  };
  append(source);
  append(L"");
  value.append(2, '\0');
  RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_LOCAL_MACHINE,
                                    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                    KEY_SET_VALUE));
  ASSERT_EQ(ERROR_SUCCESS, key.WriteBinary(L"PendingFileRenameOperations", value.data(),
                                           static_cast<DWORD>(value.size()), REG_MULTI_SZ));
  ASSERT_TRUE(test::RecordInstalledProduct(install));
  test::RunOptions options;
  options.limit_ms = kRowBoundMs;
  DWORD start = GetTickCount();
  std::optional<DWORD> code = test::RunInstaller(L"/s", options);
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(code, std::optional<DWORD>(kResultOk)) << elapsed << " ms";
  EXPECT_TRUE(victim.Intact()) << "the file outside the install folder is still there";
  EXPECT_TRUE(PendingNamesPath(L"victim_rename\\x.tmp")) << "and its entry still pending";
  test::ClearPendingRenames();
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPaths);
}

}  // namespace
}  // namespace norvale
