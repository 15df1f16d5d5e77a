// Operating-system tests shared by the pre-install checks and the component
// installers. They read the facts of src/common/os_facts.h only, so tests can
// ask them about any Windows version.
#pragma once

#include "common/os_facts.h"

namespace norvale {

// Native processor architecture AMD64 or IA64.
bool IsWindows64(const OsFacts& facts = CurrentOsFacts());

// kernel32.dll at least 6.1 on 64-bit Windows (6.0 excluded); anything but 5.2
// on 32-bit Windows; no when the file version could not be read.
bool IsDriverCapableOs(const OsFacts& facts = CurrentOsFacts());

// The sandbox monitor needs a system that passes both of its gates: the word
// size and version of the running Windows, and a recent enough service pack
// or version (see the definition for the exact rules).
bool IsSbMonitorCapableOs(const OsFacts& facts = CurrentOsFacts());

// Windows XP or later, except version 5.2: GetVersion must report a major
// version above 5 (or 5 with a minor other than 0) and GetVersionExW must not
// report 5.2.
bool IsSupportedWindows(const OsFacts& facts = CurrentOsFacts());

}  // namespace norvale
