// Where Installer.exe takes its libraries from. Windows looks for a library
// in the program's own folder first, and an installer is usually started from
// a downloads folder that anyone can drop files into; a library there named
// like one the installer loads would run with the installer's rights.
#pragma once

#include <windows.h>

namespace norvale {

// Restricts every later load by bare name (ours and the system's own, such as
// uxtheme.dll for themed windows) to the system folder:
// SetDefaultDllDirectories where Windows has it, else SetDllDirectoryW("")
// so that at least the current folder is out. Call first in wWinMain.
void RestrictLibrarySearch();

// `name` (a bare file name) loaded from the system folder by its full path;
// null when it cannot be.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The program's own version.dll and netapi32.dll functions (see the .cpp).
DWORD WINAPI SystemGetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
BOOL WINAPI SystemGetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data);
BOOL WINAPI SystemVerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length);
UCHAR WINAPI SystemNetbios(struct _NCB* ncb);

}  // namespace norvale
