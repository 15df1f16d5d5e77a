// Folder and file helpers shared by the payload and the install engine.
#pragma once

#include <string>

namespace norvale {

// True when the path names an existing directory.
bool IsDirectory(const std::wstring& path);

// True when the path names an existing file (not a directory).
bool IsFile(const std::wstring& path);

// Creates the folder with every missing parent; true when it exists afterwards.
// A trailing backslash is accepted; "C:\" keeps its own.
bool CreateFolderTree(const std::wstring& folder);

// The whole of a file of at most 64 MiB (one that is being written may be
// read); false when it cannot be read whole.
bool ReadFileBytes(const std::wstring& path, std::string* bytes);

// The default install folder: Program Files (the 32-bit one on 64-bit
// Windows) with "\Norvale\Vanta Security"; empty when the system names none.
std::wstring DefaultInstallFolder();

}  // namespace norvale
