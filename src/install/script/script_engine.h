// The installer's shell operations: the maintenance script that stops the
// running product and cleans up after it, and the deletion of files and
// folder trees, where what is locked now is either scheduled for deletion at
// the next restart or remembered as a leftover.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace norvale {

class ResourceIni;

class CShell {
 public:
  using CommandTable = std::map<std::wstring, std::wstring>;
  using Fields = std::vector<std::wstring>;

  // Computes the uninstall marker name from the folder.
  explicit CShell(std::wstring install_folder);

  // Runs the script resource (type, id) of this program, or of `module`:
  // the fixed shutdown of the running product, then the script's process,
  // service, registry and file commands. False when the resource is missing,
  // too large or has no section line (nothing runs then).
  bool RunScript(const wchar_t* type, UINT id);
  bool RunScript(HMODULE module, const wchar_t* type, UINT id);
  // The same for script text already in memory (UTF-16LE).
  bool RunScriptText(const void* data, size_t size);

  // Stops the tray, the main program and the helper programs.
  void CloseRunningProduct();
  void RunProcessCommands();
  void RunServiceCommands();
  void RunRegistryCommands(const CommandTable& table);
  void RunFileCommands();
  void RunProcessCommand(const Fields& fields);
  void RunRegistryCommand(const Fields& fields);
  void RunFileCommand(const Fields& fields);

  const std::wstring& uninstall_marker() const { return uninstall_marker_; }
  // The product's main program was running when this shell began to stop
  // the product.
  bool stopped_main_program() const { return stopped_main_program_; }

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
  // Clears what the previous run left: the tables, the leftovers and the
  // marker's RunOnce value.
  void BeginRun();
  bool RunLoadedScript(const ResourceIni& script);

  std::wstring install_folder_;
  std::wstring uninstall_marker_;
  CommandTable process_commands_;
  CommandTable service_commands_;
  CommandTable reg_commands_;
  CommandTable reg2_commands_;
  CommandTable file_commands_;
  std::vector<std::wstring> leftovers_;
  bool has_leftovers_ = false;
  bool stopped_main_program_ = false;
};

}  // namespace norvale
