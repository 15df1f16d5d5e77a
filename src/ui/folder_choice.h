// The options window's decisions about a folder, apart from the window: what
// the free-space line says and which message a chosen folder earns.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// The options window's folder state.
enum FolderState : int {
  kFolderValid = 0,
  kFolderNoSpace = 1,    // 300,000,000 bytes or less free
  kFolderNotLocal = 2,   // not on a local internal disk
};

constexpr ULONGLONG kMinimumFreeBytes = 300000000ull;
constexpr size_t kMaxChosenFolderLength = 100;

// The free-space line: the configuration key of its format and its two
// numbers (free in MB below 1000 MB, else in GB; the size always in GB).
struct SpaceLine {
  const wchar_t* format_key;
  double free_amount;
  double size_gb;
  bool too_small;  // the install needs more room than there is
};
SpaceLine DescribeFreeSpace(ULONGLONG free_bytes, ULONGLONG total_bytes);

// The root the drive checks look at: the folder's first character, ":\".
std::wstring FolderRoot(const std::wstring& folder);

// The message key a folder picked in the browser earns, or null when it may
// be taken: it must exist, be at most 100 characters and not be on a network
// share.
const wchar_t* ChosenFolderProblem(const std::wstring& path, bool is_directory);

// The picked folder with the product's own folder below it.
std::wstring InstallFolderBelow(const std::wstring& chosen);

}  // namespace norvale
