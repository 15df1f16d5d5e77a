// Variants of Installer.exe whose FILE resources a test replaced.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace norvale::test {

// The bytes of resource FILE/<id> of a program file; nothing when missing.
std::optional<std::string> ReadFileResource(const std::wstring& program, int id);

// One change of a FILE resource: new bytes, or removal when `data` is empty.
struct ResourceEdit {
  int id;
  std::optional<std::string> data;
};

// Copies `program` to `copy` and applies the edits with UpdateResourceW.
bool MakeVariant(const std::wstring& program, const std::wstring& copy,
                 const std::vector<ResourceEdit>& edits);

// Copies `program` to `copy` with its configuration (FILE/502) forcing the
// language `code`: no language menu, every text in that language.
bool MakeForcedLanguageVariant(const std::wstring& program, const std::wstring& copy,
                               const std::wstring& code);

}  // namespace norvale::test
