// A product file held open, sharing reads only, from its check to its use:
// nobody can write, rename or delete it in between, so the library loaded by
// its path is the file that was checked.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace norvale {

// What the install layer adds to the product's own trust check for a held
// file: not waiting for its restart-time replacement, and where this run
// installed it, this run's bytes. True when the file may be used; a refusal
// is logged by the check.
using HeldFileCheck = bool (*)(const std::wstring& path, HANDLE held);
// Set once by start-up, before any product file is loaded.
void SetHeldFileCheck(HeldFileCheck check);

// `path` opened for reading, sharing reads only, and passed by the added
// check; empty when it cannot be held or is refused.
UniqueFile HoldProductFile(const std::wstring& path);

}  // namespace norvale
