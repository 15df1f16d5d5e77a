// Facts and acts through an open handle that Windows XP's kernel32 lacks.
// They are looked up at run time, so that Installer.exe still loads on XP:
// a static import of any of them would stop the program before its first
// line there.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale {

// The name Windows resolves the open `file` to, links on the way followed
// ("\\?\C:\..." form). Empty where the system cannot say (Windows XP has no
// such call) or the call failed: a caller proving a place takes that as "not
// proven".
std::wstring FinalPathOfHandle(HANDLE file,
                               DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
// Whether this system names handles at all (not on Windows XP).
bool FinalPathsKnown();

// Marks the open `file` (opened with DELETE access) for deletion when its
// last handle closes: the file that was checked is the one deleted, whatever
// its name points at meanwhile. Through the native call on XP.
bool DeleteThroughHandle(HANDLE file);

// The names in the folder held by `folder` (opened for listing, without
// FILE_FLAG_OVERLAPPED), read through that handle; "." and ".." left out.
// False when the folder could not be read to its end.
bool ListFolderThroughHandle(HANDLE folder, std::vector<std::wstring>* names);

// Sets the attributes of the open `file` (opened with FILE_WRITE_ATTRIBUTES),
// its times left as they are.
bool SetAttributesThroughHandle(HANDLE file, DWORD attributes);

}  // namespace norvale
