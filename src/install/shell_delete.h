// Deletion of files and folder trees for the installer's shell operations:
// what is locked now is either scheduled for deletion at the next restart or
// remembered as a leftover.
#pragma once

#include <string>
#include <vector>

namespace norvale {

class CShell {
 public:
  explicit CShell(std::wstring install_folder) : install_folder_(std::move(install_folder)) {}

  // Deletes one file or empty folder. True when it is gone now; otherwise the
  // item is scheduled for deletion at reboot (delay_if_locked) or added to
  // the leftovers, and the result is false.
  bool DeleteItem(const std::wstring& path, bool delay_if_locked);
  // Deletes a folder with everything below it, item by item (see DeleteItem).
  // False only for a path that is empty or of 260 characters or more.
  bool DeleteTree(const std::wstring& folder, bool delay_if_locked);

  const std::wstring& install_folder() const { return install_folder_; }
  const std::vector<std::wstring>& leftovers() const { return leftovers_; }
  bool has_leftovers() const { return has_leftovers_; }

 private:
  std::wstring install_folder_;
  std::vector<std::wstring> leftovers_;
  bool has_leftovers_ = false;
};

}  // namespace norvale
