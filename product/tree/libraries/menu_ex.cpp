// The folder context-menu extension "MenuEx.dll" (32-bit) and "MenuEx64.dll"
// (64-bit), built from this file; STANDIN_LIBRARY names the one being built.
// Registration writes the keys by which the installer recognises a registered
// extension; the menu object itself is not offered.
#include <windows.h>
#include <olectl.h>
#include <shlwapi.h>

#include <string>

#include "common/reg_key.h"
#include "standin_exports.h"
#include "standin_record.h"

namespace {

// The key must name the same class id as kClassId, which the handler keys point to.
constexpr wchar_t kClassKey[] = L"CLSID\\{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}";
constexpr wchar_t kClassId[] = L"{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}";
constexpr const wchar_t* kHandlerKeys[] = {
    L"Directory\\shellex\\ContextMenuHandlers\\SDNorvale",
    L"*\\shellex\\ContextMenuHandlers\\SDNorvale",
};

// Create opens the key or makes it; a null value name writes the key's default value.
LONG WriteDefault(const std::wstring& subkey, const std::wstring& value) {
  norvale::RegKey key;
  LONG error = key.Create(HKEY_CLASSES_ROOT, subkey, KEY_SET_VALUE);
  return error != ERROR_SUCCESS ? error : key.WriteString(nullptr, value);
}

HRESULT Register() {
  std::wstring self = norvale::standin::ThisModulePath();
  // Without its own path InprocServer32 cannot be filled, so it fails before touching the
  // registry.
  if (self.empty()) return SELFREG_E_CLASS;
  LONG error = WriteDefault(kClassKey, L"Norvale Vanta Security scan menu");
  // Each step runs only while error is still ERROR_SUCCESS, so the first failure is kept and every
  // later write, including the handler loop, is skipped.
  if (error == ERROR_SUCCESS) {
    std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
    error = WriteDefault(server, self);
    norvale::RegKey key;
    // ThreadingModel is a named value, which WriteDefault cannot write, so the server key is
    // opened again.
    if (error == ERROR_SUCCESS) error = key.Open(HKEY_CLASSES_ROOT, server, KEY_SET_VALUE);
    if (error == ERROR_SUCCESS) error = key.WriteString(L"ThreadingModel", L"Apartment");
  }
  for (const wchar_t* handler : kHandlerKeys) {
    if (error == ERROR_SUCCESS) error = WriteDefault(handler, kClassId);
  }
  return error == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT Unregister() {
  // A key that is already gone counts as removed.
  HRESULT result = S_OK;
  // Handler keys go before the class key, and every key is tried even after one fails.
  for (const wchar_t* subkey : {kHandlerKeys[0], kHandlerKeys[1], kClassKey}) {
    // SHDeleteKeyW also removes the key's subkeys, such as InprocServer32.
    DWORD error = SHDeleteKeyW(HKEY_CLASSES_ROOT, subkey);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) result = SELFREG_E_CLASS;
  }
  return result;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  norvale::standin::RecordCall(STANDIN_LIBRARY, L"DllRegisterServer");
  return Register();
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  norvale::standin::RecordCall(STANDIN_LIBRARY, L"DllUnregisterServer");
  return Unregister();
}

// Never hands out a class object, so the registered class cannot be created; nothing is recorded.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID, REFIID, void** object) {
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

// No object is ever handed out, so unloading is always allowed.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_OK; }
