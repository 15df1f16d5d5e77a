// Which font face of a preference list the system has installed.
#pragma once

#include <string>

namespace norvale {

// The first face of a ","-separated list (empty pieces skipped) that is
// installed on this system; "System" when none is. Faces longer than 31
// characters cannot be named to GDI and are skipped.
std::wstring PickInstalledFont(const std::wstring& faces);

// Whether GDI enumerates a real font of that face on the screen.
bool IsFontInstalled(const std::wstring& face);

}  // namespace norvale
