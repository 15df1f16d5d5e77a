// The check that refuses to install over a newer version of the product.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace norvale {

struct FileVersion {
  DWORD ms = 0;
  DWORD ls = 0;
};
// The fixed file version of a file (version resources above 8191 bytes are not read).
std::optional<FileVersion> ReadFixedFileVersion(const std::wstring& path);
// False only when both versions are known and the installer's is the lower one.
bool InstalledVersionAllows(const std::optional<FileVersion>& installer,
                            const std::optional<FileVersion>& installed);
// The installed product folder of the App Paths entry with a trailing
// backslash; empty when absent or 260 characters or longer.
std::wstring InstalledFolderForVersionCheck();
// Compares the running installer with "VXVer.dll" of the installed product.
bool CheckInstalledVersion();

}  // namespace norvale
