// The files of the archive inside an installer program, extracted by the
// archive library that program carries: the reference installs are held to.
#pragma once

#include <string>
#include <vector>

namespace norvale::test {

struct Reference {
  std::wstring folder;              // where the archive was extracted
  std::vector<std::wstring> files;  // relative paths of its files
};

// Extracts the archive of `program` into a scratch folder; no files when
// that fails.
Reference ExtractReference(const std::wstring& program);

// True when both files can be read and hold the same bytes.
bool SameBytes(const std::wstring& a, const std::wstring& b);

}  // namespace norvale::test
