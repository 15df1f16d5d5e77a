// Extraction of an installer program's archive for comparison.
#include "install/procedure/reference_tree.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "install/procedure/test_support.h"
#include "payload/archive_extract.h"
#include "payload/container.h"

namespace norvale::test {
namespace {

// Every hook returns 0. Only OnItemExtracted records anything, keeping the paths of files, not
// folders, in the order they are extracted.
class CFileLister : public IExtractCallback {
 public:
  int32_t OnExtractStart(const wchar_t*, const wchar_t*) override { return 0; }
  int32_t OnItemStart(uint32_t, uint32_t, const wchar_t*, bool, const FILETIME*) override {
    return 0;
  }
  int32_t OnItemExtracted(uint32_t, uint32_t, const wchar_t* path, bool is_folder) override {
    if (!is_folder) files.push_back(path);
    return 0;
  }
  int32_t OnExtractEnd(int32_t) override { return 0; }
  std::vector<std::wstring> files;
};

}  // namespace

Reference ExtractReference(const std::wstring& program) {
  Reference r;
  {
    std::wstring work = NewScratchFolder(L"reference");
    UniqueModule data(LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    // On every early return the Reference has no files, and FreeCodecLibrary is not called.
    if (!data) return r;
    // FILE/500 is the program's archive library and FILE/501 its archive. Both are written into
    // the scratch folder so that library can extract the archive.
    std::wstring library = work + L"7z.dll", archive = work + L"product.7z";
    if (!ExtractResourceFromModule(data.get(), L"FILE", 500, library.c_str()) ||
        !ExtractResourceFromModule(data.get(), L"FILE", 501, archive.c_str()) ||
        !LoadCodecLibrary(library.c_str()))
      return r;
    CFileLister lister;
    r.folder = work + L"tree";
    // Any nonzero result leaves `files` empty, even though `folder` is already set.
    if (ExtractArchive(archive.c_str(), r.folder.c_str(), &lister) != 0) return r;
    r.files = lister.files;
  }
  // This comes after the scope ends, so the program's data module is released first.
  FreeCodecLibrary();
  return r;
}

bool SameBytes(const std::wstring& a, const std::wstring& b) {
  std::string x, y;
  // Short-circuits: `b` is not read when `a` cannot be.
  return ReadWholeFile(a, &x) && ReadWholeFile(b, &y) && x == y;
}

}  // namespace norvale::test
