// Opening the administrator's install log without being steered by whoever
// could write to the folder it names. The elevated run appends to it, so a
// link, a second name of another file or a device there would have the run
// write where its caller never meant: only a plain disk file is taken, reached
// by the name given, and, when it already exists, owned by an account the run
// trusts.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace norvale {

// What the opened handle says about the file.
struct LogFileFacts {
  bool existed = false;         // opened, not made by this open
  bool reparse_point = false;   // the name itself is a link or a mount point
  bool other_target = false;    // the handle's file lies elsewhere than the name says
  DWORD links = 1;              // names the file has
  DWORD file_type = FILE_TYPE_DISK;
  bool owner_read = true;       // false: the owner could not be read
  std::wstring owner_sid;       // empty: the file system records no owner
  std::wstring user_sid;        // the account this process runs as
};

enum class LogFileVerdict {
  kUse,
  kNotADiskFile,   // a device, a pipe, a console
  kLink,           // a link or mount point, or reached through one
  kSeveralNames,   // a hard link: writing would change another name's file too
  kForeignOwner,   // an existing file someone else owns
};

// The decision on `facts`: only kUse lets the run write to the file.
LogFileVerdict JudgeLogFile(const LogFileFacts& facts);

// Text for the refusal, for the report of a refused log.
const wchar_t* LogFileVerdictText(LogFileVerdict verdict);

// Opens `path` for appending, or makes it when nothing has that name,
// without following a link at the name itself, and judges the result. The
// handle is kept only on kUse; *verdict says why not otherwise (kUse with an
// empty handle: the file could not be opened at all, GetLastError says why).
UniqueFile OpenLogFile(const std::wstring& path, LogFileVerdict* verdict);

}  // namespace norvale
