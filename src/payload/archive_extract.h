// Extraction of the product archive with 7-Zip's archive library ("7z.dll"):
// loading the library, and writing every item below an output folder while
// the installer's own callback hears about each item.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/unique_handle.h"

namespace norvale {

// Answers of OnItemStart; any other value extracts the item.
constexpr int32_t kExtractItemSkip = 1;
constexpr int32_t kExtractItemAbort = 2;

// The installer's view of an extraction. The slot order is fixed: start,
// item start, item extracted, end. No virtual destructor, so that nothing
// comes before or between these slots; implementers own their objects.
class IExtractCallback {
 public:
  // Before extraction; the result is ignored.
  virtual int32_t OnExtractStart(const wchar_t* archive_path, const wchar_t* output_folder) = 0;
  // Before an item is written: kExtractItemSkip writes nothing for it,
  // kExtractItemAbort ends the whole extraction. `modified` is null when the
  // item has no time.
  virtual int32_t OnItemStart(uint32_t index, uint32_t item_count, const wchar_t* path,
                              bool is_folder, const FILETIME* modified) = 0;
  // After an item was handled (also when the library reported an error for
  // it), unless it was skipped; the result is ignored.
  virtual int32_t OnItemExtracted(uint32_t index, uint32_t item_count, const wchar_t* path,
                                  bool is_folder) = 0;
  // After extraction: 1 when every item was written whole, else 0.
  virtual int32_t OnExtractEnd(int32_t success) = 0;

 protected:
  ~IExtractCallback() = default;
};

// Loads the archive library once per process; true at once when it is loaded.
bool LoadCodecLibrary(const wchar_t* path);
// Unloads it; false when nothing was loaded or the unload failed.
bool FreeCodecLibrary();

// Extracts every item of the 7z archive at `archive_path` below
// `output_folder` (created when missing). 0 on success, -1 on any failure,
// including an item the library reports as damaged (the other items are
// still written) and an item whose path would leave the output folder.
// `callback` may be null.
int ExtractArchive(const wchar_t* archive_path, const wchar_t* output_folder,
                   IExtractCallback* callback);

// Asks for as many decoder threads as the process has processors.
constexpr uint32_t kEveryProcessor = 0;

// The same for an archive the caller holds open as `archive` (read from its
// start; the handle stays the caller's); `archive_path` only names it to the
// callback. With `held_files`, every file written stays open there, denying
// writing and deletion to everyone else until the caller closes it; a file
// that cannot be held so fails the extraction. `decoder_threads` is what the
// codec library is told it may use: its LZMA2 decoder works on that many
// independent chunks at once, and then calls `callback` from those threads,
// one call at a time and in item order.
int ExtractArchiveFrom(HANDLE archive, const wchar_t* archive_path, const wchar_t* output_folder,
                       IExtractCallback* callback, std::vector<UniqueFile>* held_files,
                       uint32_t decoder_threads = kEveryProcessor);

// The processors this process may run on (its affinity mask), at least one.
uint32_t ProcessorsOfThisProcess();

}  // namespace norvale
