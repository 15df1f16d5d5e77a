// Extracts the product archive of Installer.exe once per test program.
#include "producttree/tree_fixture.h"

#include <windows.h>

#include <memory>

#include "common/unique_handle.h"
#include "payload/archive_extract.h"
#include "payload/container.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace test {
namespace {

// Collects the path of each archive item into the tree as extraction reports it. Every callback
// returns 0.
class CItemList final : public IExtractCallback {
 public:
  explicit CItemList(ExtractedTree* tree) : tree_(tree) {}
  int32_t OnExtractStart(const wchar_t*, const wchar_t*) override { return 0; }
  // Items are sorted into folders or files by is_folder and kept in the order they are reported.
  int32_t OnItemStart(uint32_t, uint32_t, const wchar_t* path, bool is_folder,
                      const FILETIME*) override {
    (is_folder ? tree_->folders : tree_->files).push_back(path);
    return 0;
  }
  int32_t OnItemExtracted(uint32_t, uint32_t, const wchar_t*, bool) override { return 0; }
  // The success value reported at the end is stored, and the archive test expects it to be 1.
  int32_t OnExtractEnd(int32_t success) override {
    tree_->extract_success = success;
    return 0;
  }

 private:
  ExtractedTree* tree_;
};

// Owns the work folder; the codec library loaded from it is unloaded first.
struct Workspace {
  // The destructor body runs before members are destroyed, so the codec library is unloaded while
  // the folder it was loaded from still exists.
  TempFolder folder;
  ExtractedTree tree;
  ~Workspace() { FreeCodecLibrary(); }
};

// Returns 0 when the attributes cannot be read. The two halves are joined; for example, high 1 and
// low 0 give 4294967296.
uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Extract(Workspace* work) {
  ExtractedTree& tree = work->tree;
  const std::wstring installer = BinFile(L"Installer.exe");
  // Loaded as a data file, so the installer's resources can be read without running its code.
  UniqueModule module(LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) {
    tree.failure = L"Installer.exe cannot be opened";
    return;
  }
  // Resource FILE 501 is the archive. Its first bytes are kept so the archive test can check the
  // 7z signature.
  HRSRC info = FindResourceW(module.get(), MAKEINTRESOURCEW(501), L"FILE");
  HGLOBAL loaded = info ? LoadResource(module.get(), info) : nullptr;
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!data) {
    tree.failure = L"Installer.exe has no resource FILE 501";
    return;
  }
  tree.resource_size = SizeofResource(module.get(), info);
  // At most 32 bytes are copied, fewer when the resource is smaller.
  tree.archive_head.assign(data, tree.resource_size < 32 ? tree.resource_size : 32);

  const std::wstring codec = work->folder / L"7z.dll";
  const std::wstring archive = work->folder / L"temp.7z";
  tree.root = work->folder / L"temp_files";
  // Resource 500 is written out as 7z.dll and resource 501 as temp.7z. The written archive's size
  // is then compared with the resource size.
  if (!ExtractResourceFromModule(module.get(), L"FILE", 500, codec.c_str()) ||
      !ExtractResourceFromModule(module.get(), L"FILE", 501, archive.c_str())) {
    tree.failure = L"the codec library or the archive cannot be written out";
    return;
  }
  tree.written_size = FileSize(archive);
  // The codec must be loaded before ExtractArchive is called.
  if (!LoadCodecLibrary(codec.c_str())) {
    tree.failure = L"7z.dll does not load";
    return;
  }
  CItemList items(&tree);
  // Extraction fills the file and folder lists through `items`, and its result code is kept for
  // the tests.
  tree.extract_result = ExtractArchive(archive.c_str(), tree.root.c_str(), &items);
}

// The function-local static runs Extract once, on first use, and C++ makes that initialization
// thread-safe. A failure stays in tree.failure and is not retried; each fixture's SetUp reports
// it.
Workspace& Work() {
  static std::unique_ptr<Workspace> work = [] {
    auto made = std::make_unique<Workspace>();
    Extract(made.get());
    return made;
  }();
  return *work;
}

}  // namespace

const ExtractedTree& ProductTree() { return Work().tree; }

// Joins with a backslash, so `relative` may name subfolders, for example
// safemon\NorvaleSPTool.exe.
std::wstring TreePath(const std::wstring& relative) { return ProductTree().root + L"\\" + relative; }

}  // namespace test
}  // namespace norvale
