// The work folder that the product archive is extracted into: a fresh folder
// on a local internal disk with room and write access.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/folders.h"

namespace norvale {

// Bytes free to the caller at or below which a drive is refused.
constexpr unsigned long long kMinFreeBytes = 300000000ull;

// The facts CheckWorkFolder asks for, in the order it asks. The defaults ask
// the system; tests give others to reach drives this machine does not have.
struct WorkFolderProbe {
  std::function<int(wchar_t letter)> drive_class;
  std::function<std::optional<unsigned long long>(wchar_t letter)> free_bytes;
  // Creates the folder with its parents and answers whether it is a
  // writeable directory.
  std::function<bool(const std::wstring& folder)> create_writeable;
};
WorkFolderProbe SystemWorkFolderProbe();

// 0 for a usable folder (then created, new, with a private access list: an
// existing folder is refused with 108); 101 null, shorter than 4 or 260
// characters and more; 112 not on a local internal disk; 111 too little
// space; 108 not writeable.
int CheckWorkFolder(const wchar_t* path, const WorkFolderProbe& probe);
int CheckWorkFolder(const wchar_t* path);

// Creates the folder when needed and writes a small probe file into it. When
// that fails, the folders this call created are removed again.
bool IsFolderWriteable(const std::wstring& folder);

struct WorkFolderChoice {
  int code = 0;                // 0 or the refusal of the first candidate
  std::wstring work_folder;    // ends with a backslash; empty when none passed
  std::wstring install_folder; // possibly moved to the drive found
};

// Checks a candidate; it may give the candidate another name in the same
// parent folder (when the name was taken) and then answers for that one.
using WorkFolderCheck = std::function<int(std::wstring* candidate)>;

// The candidate order. `temp_path` is GetTempPathW's answer (nothing when it
// failed); `name` the folder name to create.
WorkFolderChoice ChooseWorkFolderFrom(const std::optional<std::wstring>& temp_path,
                                      const std::wstring& name, bool silent,
                                      bool command_line_folder, const std::wstring& install_folder,
                                      const WorkFolderCheck& check);

// "Norvale_install_<local time>_<number>"; the number is the tick count for
// the first name tried.
std::wstring WorkFolderName(int number);
std::wstring NewWorkFolderName();

// CheckWorkFolder of the candidate, which must be a new folder; while its
// name is taken, the candidate is renamed with an unpredictable number.
int CheckFreshWorkFolder(std::wstring* candidate);

// Picks and creates the work folder of this run.
WorkFolderChoice ChooseWorkFolder(bool silent, bool command_line_folder,
                                  const std::wstring& install_folder,
                                  const WorkFolderCheck& check = nullptr);

}  // namespace norvale
