// Clean-ups of per-program shell records that would change how this program
// runs or is named: the compatibility layer and the cached display name.
#pragma once

#include <windows.h>

#include <string>

#include "common/os_facts.h"

namespace norvale {

// Deletes the compatibility-layer value named by `program_path` in the
// process user's hive. True when one existed and was deleted: the program
// must then start again so that the layer no longer applies.
bool RemoveCompatibilityLayer(const std::wstring& program_path);

// Whether this system gets the display-name clean-up: major version above 5
// and minor version above 1.
bool ShouldCleanMuiCache(const OsFacts& os);
// Deletes "<program path>.FriendlyAppName" from the shell's display-name cache.
void RemoveCachedDisplayName(const std::wstring& program_path);

}  // namespace norvale
