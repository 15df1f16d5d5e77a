// The temporary workspace holding the product base library for the run.
#pragma once

#include <cstdint>
#include <string>

#include "common/unique_handle.h"
#include "productlib/product_files.h"

namespace norvale {

constexpr const wchar_t* kBaseLibraryName = product_file::kBaseLibrary;

// "%08d_%08d_base" of the time in seconds since 1970 and the tick count, both
// taken as signed 32-bit values.
std::wstring WorkspaceName(int32_t seconds, int32_t ticks);

struct Workspace {
  std::wstring folder;   // empty when none was made
  std::wstring library;  // the base library inside it
  // Open from the write until the library is loaded: no one can replace it
  // in between.
  UniqueFile library_file;
};

// Writes the base library (the library resource) into a new private
// workspace under the temporary folder `temp_folder`, else under the common
// application data folder. A first workspace that was made but could not be
// filled is scheduled for deletion. False when neither could be filled (the
// second is kept).
bool PrepareWorkspace(const std::wstring& temp_folder, Workspace* workspace);

}  // namespace norvale
