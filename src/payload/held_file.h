// Files the installer writes and then uses (loads, extracts, copies) while
// their folder may be reachable by others: from the write to the use, no one
// else may replace, rename, delete or rewrite them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/unique_handle.h"

namespace norvale {

// Trades the write handle of a file just written for a read handle that
// denies writing and deletion to everyone else. A read handle that shares
// writing (but not deletion) bridges the two, so the name can never be
// swapped; the answer is empty when someone opened the file for writing in
// that moment or its size is no longer `expected_size`.
UniqueFile HoldWrittenFile(UniqueFile* writer, const wchar_t* path, uint64_t expected_size);

// True when the MD5 of everything read through `file` equals `digest`; the
// position is back at the start afterwards.
bool FileMatchesDigest(HANDLE file, const uint8_t digest[16]);

// Writes the resource `type`/`id` of the installer's own module as the new
// file `path` (an existing one is deleted first, a name re-created in between
// is refused, not followed), decoded when it is an "amzl" container, and
// returns a handle that denies writing and deletion, once the file's bytes
// match the MD5 the container recorded (for a plain resource: the MD5 of its
// bytes). Empty, with no file left behind, on any failure. Close the handle
// only after the file was loaded or checked.
UniqueFile WriteHeldResource(const wchar_t* type, int id, const wchar_t* path);

// Writes the resource `type`/`id` as it is to the new file `path` and returns
// the writing handle itself, positioned at the start: shared for reading
// only, so the file cannot be rewritten, replaced or deleted by anyone else
// while it is open. Empty, with no file left behind, on failure.
UniqueFile WriteResourceForReading(const wchar_t* type, int id, const wchar_t* path);

}  // namespace norvale
