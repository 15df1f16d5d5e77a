/* A library a test plants under the name of a library the installer uses.
   Loaded anywhere, it leaves "<its file name>.loaded" in the folder named by
   the variable NORVALE_PLANT_LOG, so that the test sees it ran. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t log[MAX_PATH], module[MAX_PATH], marker[2 * MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"NORVALE_PLANT_LOG", log, MAX_PATH);
    DWORD m = GetModuleFileNameW(instance, module, MAX_PATH);
    if (n > 0 && n < MAX_PATH && m > 0 && m < MAX_PATH) {
      const wchar_t* name = module + m;
      while (name > module && name[-1] != L'\\') --name;
      lstrcpyW(marker, log);
      lstrcatW(marker, L"\\");
      lstrcatW(marker, name);
      lstrcatW(marker, L".loaded");
      HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  return TRUE;
}
