// The generated tray contract. <windows.h> comes first so that every file
// sees the contract's PostMessage and SendMessage through the same Win32
// macros as the generated code does.
#pragma once

#include <windows.h>

#include "VXTrayClient.h"
#include "VXTrayService.h"
#include "vxtray_types.h"
