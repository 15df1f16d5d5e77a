// Registration of the context-menu extension.
#include "install/registration/shell_extension.h"

#include <windows.h>
#include <ole2.h>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/installed_file.h"
#include "install/registration/registration.h"

namespace norvale {
namespace {

constexpr wchar_t kHandlerKey[] = L"Directory\\shellex\\ContextMenuHandlers\\SDNorvale";
constexpr wchar_t kClassKey[] = L"CLSID\\{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}";

const wchar_t* ContextMenuDllName(const OsFacts& os) {
  return os.Is64BitWindows() ? L"MenuEx64.dll" : L"MenuEx.dll";
}

bool StartRegsvr32(const std::wstring& dll, bool do_register) {
  wchar_t regsvr32[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(L"%windir%\\system32\\regsvr32.exe", regsvr32, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return false;
  std::wstring command = L"\"" + std::wstring(regsvr32) + L"\"" +
                         (do_register ? L" /s " : L" /s /u ") + L"\"" + dll + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  UniqueHandle running(process.hProcess), thread(process.hThread);
  // The caller holds the DLL against change until regsvr32 has loaded it.
  WaitForSingleObject(running.get(), kRegsvr32LimitMs);
  return true;
}

bool RegisterInProcess(const std::wstring& dll, bool do_register) {
  HRESULT ole = OleInitialize(nullptr);
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool ok = false;
  {
    UniqueModule library(LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (library) {
      using EntryFn = HRESULT(STDAPICALLTYPE*)();
      auto entry = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(
          library.get(), do_register ? "DllRegisterServer" : "DllUnregisterServer")));
      ok = entry != nullptr && SUCCEEDED(entry());
    }
  }
  SetErrorMode(old_mode);
  if (SUCCEEDED(ole)) OleUninitialize();
  return ok;
}

}  // namespace

bool RegisterServer(const std::wstring& dll, bool do_register, const OsFacts& os) {
  return os.wow64 ? StartRegsvr32(dll, do_register) : RegisterInProcess(dll, do_register);
}

std::wstring ContextMenuDll(const std::wstring& install_folder, const OsFacts& os) {
  return FormatW(L"%s\\%s", install_folder.c_str(), ContextMenuDllName(os));
}

bool ContextMenuNeedsRegistration(bool registered, const std::wstring& registered_server,
                                  const std::wstring& dll) {
  return !registered || !EqualsNoCase(registered_server, dll);
}

void RegisterContextMenu(const std::wstring& install_folder, bool update_mode, const OsFacts& os) {
  const std::wstring dll = ContextMenuDll(install_folder, os);
  // The extension registers itself in the registry view of its own bitness:
  // on 64-bit Windows look where the 64-bit DLL writes, or its registration
  // would never be seen and regsvr32 would run on every install.
  const RegView view = os.Is64BitWindows() ? RegView::k64 : RegView::kDefault;
  RegKey handler, server_class;
  bool registered =
      handler.Open(HKEY_CLASSES_ROOT, kHandlerKey, KEY_QUERY_VALUE, view) == ERROR_SUCCESS &&
      server_class.Open(HKEY_CLASSES_ROOT, kClassKey, KEY_QUERY_VALUE, view) == ERROR_SUCCESS;
  std::wstring server;
  if (registered) {
    RegKey inproc;
    if (inproc.Open(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32",
                    KEY_QUERY_VALUE, view) == ERROR_SUCCESS)
      server = inproc.ReadString(nullptr, 520).value_or(L"");
  }
  if (ContextMenuNeedsRegistration(registered, server, dll)) {
    // The extension runs in regsvr32 or in this elevated process: only the
    // file this run installed, held until the registration has loaded it.
    CHeldInstalledFile held;
    if (AcceptProof("registration", dll,
                    ProveInstalledFile(install_folder, ContextMenuDllName(os), held)))
      RegisterServer(dll, true, os);
  }

  if (update_mode) return;
  RegKey product;
  product.Create(HKEY_LOCAL_MACHINE, kProductKey, KEY_SET_VALUE);
  RegKey profile;
  if (profile.Create(HKEY_LOCAL_MACHINE, kUserProfileKey, KEY_SET_VALUE) == ERROR_SUCCESS)
    profile.WriteDword(L"MenuScan", 1);
}

}  // namespace norvale
