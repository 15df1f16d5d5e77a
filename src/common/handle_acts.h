// Facts and acts through an open handle that Windows XP's kernel32 lacks.
// They are looked up at run time, so that Installer.exe still loads on XP:
// a static import of any of them would stop the program before its first
// line there.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// The name Windows resolves the open `file` to, links on the way followed
// ("\\?\C:\..." form). Empty where the system cannot say (Windows XP has no
// such call) or the call failed: a caller proving a place takes that as "not
// proven".
std::wstring FinalPathOfHandle(HANDLE file);

// Marks the open `file` (opened with DELETE access) for deletion when its
// last handle closes: the file that was checked is the one deleted, whatever
// its name points at meanwhile. Through the native call on XP.
bool DeleteThroughHandle(HANDLE file);

}  // namespace norvale
