// The kind of a configured message (information, warning, error), which
// decides the box's icon and the system sound it makes.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// MB_ICONERROR for a refusal ("ERROR_..." texts: the run cannot go on),
// MB_ICONWARNING for what asks the user to act or wait (a restart, an
// update that must not be interrupted), MB_ICONINFORMATION otherwise.
UINT MessageKindOfKey(const std::wstring& key);

// The cell of the skin's message icon strip for a box's type: 0 information
// (also a box of no kind or a question), 1 warning, 2 error.
int MessageIconCell(UINT type);

}  // namespace norvale
