// Helpers shared by the install procedure tests: scratch folders, file
// contents, the pending rename list and the product archive's file list.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "support/pending_renames.h"

namespace norvale::test {

// A fresh, empty folder under the temporary folder, with a trailing backslash.
std::wstring NewScratchFolder(const wchar_t* tag);

bool ReadWholeFile(const std::wstring& path, std::string* bytes);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

// The relative paths of the product archive's files (product_files.txt beside the program).
std::vector<std::wstring> ProductArchiveFiles();

// PendingFileRenameOperations as (source, target) pairs, without the "\??\" prefix.
std::vector<std::pair<std::wstring, std::wstring>> PendingRenames();
// Removes the list, so that a test sees only its own entries.
void ClearPendingRenames();

// What an installed product leaves for the next installer to find: its App
// Paths entry naming the install folder (update mode).
bool RecordInstalledProduct(const std::wstring& install_folder);

// Every file below `folder` (no trailing backslash), as paths relative to it
// with `prefix` in front; none when the folder is missing.
std::vector<std::wstring> FilesBelow(const std::wstring& folder, const std::wstring& prefix = L"");

// Lower-cased copy for comparing paths.
std::wstring Lower(std::wstring s);

}  // namespace norvale::test
