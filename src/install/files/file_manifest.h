// The product's file manifest (resource FILE 505) copied into "updatecfg.ini"
// in the install folder, where the product's updater learns which version of
// each file is installed and where it lives.
#pragma once

#include <string>

namespace norvale {

class ResourceIni;

constexpr unsigned kManifestResourceId = 505;
constexpr wchar_t kManifestFileName[] = L"updatecfg.ini";

// A manifest "path" as the updater reads it: upper-cased, with the leading
// placeholder "%productpath%" replaced by the install folder as it is spelled
// (a folder with non-ASCII letters keeps them). Empty stays empty.
std::wstring ManifestPathFor(const std::wstring& value, const std::wstring& install_folder);

// Writes "ver" and "path" of every section of `manifest`, in order, into the
// profile file `target`; other sections and keys already there stay. The file
// is written in UTF-16LE with a byte order mark, so that an install folder
// with letters outside the ANSI code page keeps them. False when it could not
// be written (an earlier file then stays as it was).
bool MergeFileManifest(const ResourceIni& manifest, const std::wstring& install_folder,
                       const std::wstring& target);

// The same with this program's FILE 505 into install folder + "\updatecfg.ini".
// False when the resource cannot be loaded (nothing is written) or the file
// cannot be written.
bool WriteFileManifest(const std::wstring& install_folder);

}  // namespace norvale
