// A fresh folder under the temporary folder for one test, removed with its
// contents when the object goes.
#pragma once

#include <string>

namespace norvale::test {

class TempFolder {
 public:
  // `tag` names the folder, so that one left behind by a crash tells its test.
  explicit TempFolder(const wchar_t* tag = L"test");
  // Files still mapped by a loaded module cannot go; they are left to Wine.
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

}  // namespace norvale::test
