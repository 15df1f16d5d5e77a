// Where an archive item goes on disk, and the refusal of item paths that
// would lead out of the output folder.
#pragma once

#include <string>

#include "common/folders.h"

namespace norvale {

// True when the item path stays below the output folder: relative, no drive
// letter or stream name (no ':' at all), and no component made only of dots
// and spaces with two or more dots (Windows reads "..", "... " and ". ." as
// steps up or drops them), nor one Windows reads as a device ("CON", "nul.txt",
// "COM1" and the like). An empty path is refused too.
bool IsSafeItemPath(const std::wstring& item_path);

// The output folder joined with the item path, every '/' turned into '\'.
std::wstring ItemOutputPath(const std::wstring& output_folder, const std::wstring& item_path);

// Folders are made with CreateFolderTree of common/folders.h.

}  // namespace norvale

namespace norvale {

// The attributes to give an extracted item. Archives made on Unix-like
// systems carry the mode in the high 16 bits behind flag 0x8000; Windows
// knows neither, so only the low Windows bits are kept then.
unsigned long AttributesToApply(unsigned long archive_attributes);

}  // namespace norvale
