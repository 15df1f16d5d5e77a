// A silent update over an installed product that is running from its install
// folder, tray service and active-defence service included: the maintenance
// script ends it before the copy, so every file is replaced in place and
// nothing waits for a restart.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/installer_variant.h"
#include "install/procedure/test_support.h"
#include "install/script/process_lookup.h"
#include "standin_record.h"
#include "support/pending_renames.h"
#include "support/run_program.h"
#include "support/running_product.h"
#include "support/session_probe.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 180000;

std::wstring DefaultInstallFolder() {
  wchar_t program_files[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE);
  return std::wstring(program_files) + L"\\Norvale\\Vanta Security";
}

// The shipped script with the active-defence service named in its service
// section, as a product release that stops it names it.
bool MakeInstallerStoppingTheService(const std::wstring& copy) {
  const std::wstring original = test::BinFile(L"Installer.exe");
  std::optional<std::string> bytes = test::ReadFileResource(original, 503);
  if (!bytes) return false;
  std::wstring text(bytes->size() / 2, L'\0');
  memcpy(&text[0], bytes->data(), text.size() * 2);
  const std::wstring section = L"[service]\r\n";
  size_t at = text.find(section);
  if (at == std::wstring::npos) return false;
  text.insert(at + section.size(), L"RIDezidaVuzizir=RIDezidaVuzizir.exe\r\n");
  std::string edited(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return test::MakeVariant(original, copy, {{503, edited}});
}

// The stand-in tray's notification icon.
bool TrayIconExists(HWND tray) { return test::TrayIconExists(tray, 5769); }

bool ServiceExists(const wchar_t* name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  return UniqueService(OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS)).valid();
}

// Position of the first record line that starts with `prefix`; npos when none.
size_t RecordIndex(const std::vector<std::wstring>& calls, const std::wstring& prefix) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(prefix, 0) == 0) return i;
  return std::wstring::npos;
}

TEST(RunningProductUpdateTest, SilentUpdateEndsTheRunningProductAndReplacesFilesInPlace) {
  const std::wstring installer = test::NewScratchFolder(L"running") + L"Installer.exe";
  ASSERT_TRUE(MakeInstallerStoppingTheService(installer));
  ASSERT_EQ(test::RunProgram(installer, L"/s", kRunLimitMs), std::optional<DWORD>(kResultOk));
  const std::wstring install = DefaultInstallFolder();
  ASSERT_TRUE(test::FileExists(install + L"\\VIRiziRozo.exe"));
  ASSERT_TRUE(test::RecordInstalledProduct(install));

  test::RunningProduct product;
  ASSERT_TRUE(product.StartTrayService());
  ASSERT_TRUE(product.StartDefenseService(install));
  ASSERT_TRUE(product.Start(install));
  ASSERT_EQ(product.StillRunning(0).size(), test::kRunningProductProgramCount);
  HWND tray = FindWindowW(L"VXNorvaleSafeMonClass", nullptr);
  ASSERT_NE(tray, nullptr);
  ASSERT_TRUE(TrayIconExists(tray));
  standin::ClearCalls();
  test::ClearPendingRenames();

  const std::wstring log = test::NewScratchFolder(L"running-log") + L"install.log";
  ASSERT_EQ(test::RunProgram(installer, L"/s /log:\"" + log + L"\"", kRunLimitMs),
            std::optional<DWORD>(kResultOk));
  std::string log_text;
  ASSERT_TRUE(test::ReadWholeFile(log, &log_text));

  EXPECT_EQ(product.StillRunning(5000), std::vector<std::wstring>{});
  EXPECT_FALSE(TrayIconExists(tray));
  // The service was stopped by the tray's host before the copy (nothing of
  // the folder waits below) and registered and started again afterwards by
  // the new program's own registration.
  EXPECT_TRUE(ServiceExists(L"RIDezidaVuzizir"));
  const std::vector<std::wstring> service_calls = standin::ReadCalls();
  const size_t stopped = RecordIndex(service_calls, L"RIDezidaVuzizir.exe\tstop");
  const size_t registered = RecordIndex(service_calls, L"RIDezidaVuzizir.exe\trun\t/install");
  ASSERT_NE(stopped, std::wstring::npos);
  ASSERT_NE(registered, std::wstring::npos);
  EXPECT_LT(stopped, registered);
  const std::wstring folder = test::Lower(install);
  for (const auto& [from, to] : test::RecordedRenames()) {
    EXPECT_EQ(test::Lower(from).find(folder), std::wstring::npos) << "pending: " << from.c_str();
    EXPECT_EQ(test::Lower(to).find(folder), std::wstring::npos) << "pending: " << to.c_str();
  }
  // The windows the shutdown asks to close, with the lParam each is given.
  // The main program has one second before it is ended; on a loaded machine
  // it may not get to its message in that second, and then the log must say
  // that it was asked and ended.
  struct Close {
    const wchar_t* program;
    const wchar_t* record;
    const char* asked;
    const char* ended;
  };
  const Close closes[] = {
      {L"Quillnote.exe", L"Quillnote.exe\tWM_CLOSE\t0\t0", "window VXNorvaleQUILLCLASSClass asked to close", nullptr},
      {L"VIRiziRozo.exe", L"VIRiziRozo.exe\tWM_CLOSE\t0\t0", "window VXNorvalePanterraClass asked to close",
       "VIRiziRozo.exe still running: ended"},
      {L"LiveUpdateNorvale.exe", L"LiveUpdateNorvale.exe\tWM_CLOSE\t0\t1",
       "window VXNorvaleLiveUpdateDownloader asked to close", nullptr},
      {L"RIZedazadu.exe", L"RIZedazadu.exe\tWM_CLOSE\t0\t0", "window VXNorvalePanterraSweepwell asked to close", nullptr},
  };
  // The tray is asked through its service first, and has taken the request
  // before any window is asked to close.
  const std::vector<std::wstring> calls = standin::ReadCalls();
  const size_t relayed = RecordIndex(calls, L"VXTraySvc.exe\tSendMsg2Users\t-1\tVXNorvaleSafeMonClass\t\t74\t0\t0\t0x45584954");
  const size_t exit_request = RecordIndex(calls, L"NorvaleTray.exe\tWM_COPYDATA\t0x45584954");
  ASSERT_NE(relayed, std::wstring::npos);
  ASSERT_NE(exit_request, std::wstring::npos);
  EXPECT_LT(relayed, exit_request);
  for (const Close& close : closes) {
    SCOPED_TRACE(close.record);
    EXPECT_NE(log_text.find(close.asked), std::string::npos);
    const std::vector<std::wstring> recorded = standin::ReadCallsOf(close.program, L"WM_CLOSE");
    if (recorded.empty() && close.ended && log_text.find(close.ended) != std::string::npos) continue;
    EXPECT_EQ(recorded, std::vector<std::wstring>{close.record});
    EXPECT_GT(RecordIndex(calls, close.record), exit_request);
  }
  EXPECT_NE(RecordIndex(calls, L"VXTraySvc.exe\tstopService\t1"), std::wstring::npos);
  // Ended without being asked: the helpers the shutdown and the script kill.
  for (const wchar_t* killed : {L"Mendbolt.exe", L"RURavuZuze.exe", L"partrenew.exe"})
    EXPECT_TRUE(standin::ReadCallsOf(killed, L"WM_CLOSE").empty()) << killed;
}

}  // namespace
}  // namespace norvale
