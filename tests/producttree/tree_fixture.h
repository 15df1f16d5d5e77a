// The product archive as Installer.exe carries it, extracted once per test
// program the way the installer does it: the codec library decoded from its
// container resource, the archive resource written out unchanged and
// extracted by the real 7z.dll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvale {
namespace test {

struct ExtractedTree {
  std::wstring failure;          // empty when every step worked
  std::string archive_head;      // the first bytes of the archive resource
  uint64_t resource_size = 0;    // size of resource "FILE" 501
  uint64_t written_size = 0;     // size of the archive file written from it
  int extract_result = -1;       // what the extraction returned
  int32_t extract_success = -1;  // what the extraction told OnExtractEnd
  std::vector<std::wstring> files;    // file items, relative paths as announced
  std::vector<std::wstring> folders;  // folder items
  std::wstring root;             // the folder the items were written below
};

const ExtractedTree& ProductTree();

// root + "\" + relative path.
std::wstring TreePath(const std::wstring& relative);

}  // namespace test
}  // namespace norvale
