// The renames and deletions Windows carries out at the next restart
// (PendingFileRenameOperations), read and cleared by tests that schedule them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace norvale::test {

// The list as (source, target) pairs, each path as recorded ("\??\" prefix,
// "!" before a replaced target); an empty target is a deletion.
std::vector<std::pair<std::wstring, std::wstring>> RecordedRenames();

// Removes the list, so that a test sees only its own entries.
void ClearPendingRenames();

}  // namespace norvale::test
