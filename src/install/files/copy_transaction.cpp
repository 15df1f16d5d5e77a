// The product files' copy as one change that can be undone: a journal written
// before each step, files moved aside by rename, and the way back.
#include "install/files/copy_transaction.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/folders.h"
#include "common/install_log.h"
#include "common/wstr.h"
#include "install/files/file_compare.h"
#include "install/files/pending_renames.h"
#include "install/procedure/install_steps.h"

namespace norvale {
namespace {

constexpr wchar_t kJournalName[] = L"journal.log";

// Journal records, one line each: a kind letter, then tab-separated fields.
constexpr wchar_t kFolderMade = L'D';    // relative folder
constexpr wchar_t kFileAdded = L'F';     // relative file
constexpr wchar_t kFileAside = L'B';     // backup name, relative file (moved aside)
constexpr wchar_t kFileCopied = L'C';    // backup name, relative file (copied aside)
constexpr wchar_t kRestartStaged = L'S'; // staged file, target (both absolute)

struct JournalEntry {
  wchar_t kind = 0;
  std::wstring first;
  std::wstring second;
};

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A journal line cannot hold a line break or a tab in a field; Windows file
// names never contain either, so such a field means the journal is damaged.
bool ParseJournal(const std::string& bytes, std::vector<JournalEntry>* entries) {
  const std::wstring text = Utf8ToWide(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    // A line without its end was being written when the run was killed: the
    // step it announces never began.
    if (end == std::wstring::npos) break;
    const std::wstring line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 3 || line[1] != L'\t') return false;
    JournalEntry entry;
    entry.kind = line[0];
    const std::wstring fields = line.substr(2);
    const size_t tab = fields.find(L'\t');
    entry.first = fields.substr(0, tab);
    if (tab != std::wstring::npos) entry.second = fields.substr(tab + 1);
    if (entry.first.empty()) return false;
    entries->push_back(std::move(entry));
  }
  return true;
}

// Deletes a file now, or at the restart when something holds it.
void DeleteNowOrAtRestart(const std::wstring& path) {
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      GetLastError() != ERROR_PATH_NOT_FOUND)
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Drops the restart-time replacements whose staged file is one of `staged`;
// every other entry, and every byte after the pairs, stays as it was.
void WithdrawRestartReplacements(const std::vector<std::wstring>& staged) {
  if (staged.empty()) return;
  std::string bytes;
  if (ReadPendingRenames(&bytes) != PendingReadResult::kRead) return;
  PendingRenameList list = ParsePendingRenames(bytes);
  auto ours = [&](const PendingRename& rename) {
    std::wstring source = rename.first;
    if (source.rfind(L"\\??\\", 0) == 0) source.erase(0, 4);
    return std::any_of(staged.begin(), staged.end(), [&](const std::wstring& path) {
      return ToLower(path) == ToLower(source);
    });
  };
  const size_t before = list.pairs.size();
  list.pairs.erase(std::remove_if(list.pairs.begin(), list.pairs.end(), ours), list.pairs.end());
  if (list.pairs.size() != before) WritePendingRenames(list);
}

// A journal lives in the install folder, which a user may be able to write:
// every entry must name something inside the install folder, the way this
// code writes it, or the elevated installer would delete or move what a
// stranger chose.
bool IsUpChain(const std::wstring& path) {
  if (path == L".") return true;
  for (size_t at = 0; at < path.size(); at += 3)
    if (path.compare(at, 2, L"..") != 0 || (at + 2 < path.size() && path[at + 2] != L'\\'))
      return false;
  return !path.empty();
}

bool IsBackupName(const std::wstring& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, L".old") == 0 &&
         name.find_first_not_of(L"0123456789") == name.size() - 4;
}

bool EntryStaysInside(const JournalEntry& entry, const std::wstring& install_folder) {
  switch (entry.kind) {
    case kFolderMade:
      return IsContainedRelativePath(entry.first);
    case kFileAdded:
      return IsContainedRelativePath(entry.first);
    case kFileAside:
    case kFileCopied:
      return IsBackupName(entry.first) && IsContainedRelativePath(entry.second);
    case kRestartStaged:
      return entry.first.size() > install_folder.size() &&
             ToLower(entry.first.substr(0, install_folder.size())) == ToLower(install_folder) &&
             IsContainedRelativePath(entry.first.substr(install_folder.size()));
    default:
      return false;
  }
}

// Undoes the journal's steps, last first. True when every earlier file is
// back; a folder that is not empty is kept (something else is in it).
bool UndoJournal(const std::wstring& install_folder, const std::wstring& rollback_folder,
                 const std::vector<JournalEntry>& entries) {
  bool restored = true;
  std::vector<std::wstring> staged;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    switch (it->kind) {
      case kFileAdded:
        DeleteNowOrAtRestart(install_folder + it->first);
        break;
      case kFileAside:
      case kFileCopied: {
        const std::wstring backup = rollback_folder + it->first;
        const std::wstring target = install_folder + it->second;
        // Missing: the run was killed before it moved the file, which is
        // then still where it was.
        if (!Exists(backup)) break;
        // A rename keeps the bytes and every timestamp of the earlier file.
        if (!MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) restored = false;
        break;
      }
      case kRestartStaged:
        DeleteFileW(it->first.c_str());
        staged.push_back(it->first);
        break;
      case kFolderMade:
        RemoveDirectoryW((install_folder + it->first).c_str());
        break;
      default:
        break;
    }
  }
  WithdrawRestartReplacements(staged);
  return restored;
}

// Removes the rollback folder with what is left in it; a file something still
// holds goes at the restart, and the folder after it.
void RemoveRollbackFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &found));
  if (find) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      DeleteNowOrAtRestart(folder + found.cFileName);
    } while (FindNextFileW(find.get(), &found));
  }
  find.reset();
  const std::wstring bare = folder.substr(0, folder.size() - 1);
  if (!RemoveDirectoryW(bare.c_str())) MoveFileExW(bare.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The folders of the journal that this run made, which come first and must
// go after the rollback folder inside them.
std::vector<JournalEntry> OuterFolders(std::vector<JournalEntry>* entries) {
  std::vector<JournalEntry> outer;
  while (!entries->empty() && entries->front().kind == kFolderMade &&
         (entries->front().first == L"." || entries->front().first.rfind(L"..", 0) == 0)) {
    outer.push_back(entries->front());
    entries->erase(entries->begin());
  }
  return outer;
}

}  // namespace

CCopyTransaction::CCopyTransaction(std::wstring install_folder, RebootFlags& flags)
    : install_folder_(WithBackslash(std::move(install_folder))),
      rollback_folder_(install_folder_ + kRollbackFolderName + L"\\"),
      flags_(flags) {}

bool CCopyTransaction::RecoverInterrupted(const std::wstring& install_folder) {
  const std::wstring folder = WithBackslash(install_folder);
  const std::wstring rollback = folder + kRollbackFolderName + L"\\";
  if (!IsDirectory(rollback)) return true;
  std::string bytes;
  std::vector<JournalEntry> entries;
  bool restored = true;
  if (ReadFileBytes(rollback + kJournalName, &bytes)) {
    if (!ParseJournal(bytes, &entries)) return false;
    // The install folder and its parents, made by the run, come first.
    const std::vector<JournalEntry> outer = OuterFolders(&entries);
    for (const JournalEntry& entry : outer)
      if (!IsUpChain(entry.first)) return false;
    for (const JournalEntry& entry : entries)
      if (!EntryStaysInside(entry, folder)) return false;
    restored = UndoJournal(folder, rollback, entries);
    // Backups that could not be put back stay for the administrator.
    if (!restored) return false;
    RemoveRollbackFolder(rollback);
    UndoJournal(folder, rollback, outer);
    return true;
  }
  // Killed before the journal's first line: nothing was changed yet.
  RemoveRollbackFolder(rollback);
  return restored;
}

bool CCopyTransaction::Begin() {
  if (!RecoverInterrupted(install_folder_)) return false;
  // The install folder and its missing parents, outermost first.
  std::vector<std::wstring> made;
  std::wstring folder = install_folder_.substr(0, install_folder_.size() - 1);
  std::vector<std::wstring> missing;
  while (!folder.empty() && !IsDirectory(folder) && folder.back() != L':') {
    missing.push_back(folder);
    folder = FolderOf(folder);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!CreateDirectoryW(it->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) break;
    made.push_back(*it);
  }
  if (!CreateDirectoryW(rollback_folder_.c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
    return false;
  }
  SetFileAttributesW(rollback_folder_.c_str(), FILE_ATTRIBUTE_HIDDEN);
  journal_.reset(CreateFileW((rollback_folder_ + kJournalName).c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
  if (!journal_) {
    RemoveDirectoryW(rollback_folder_.c_str());
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
    return false;
  }
  // The install folder and its parents are named from inside the install
  // folder (".", "..", "..\.."), the outermost first, so that they go last.
  for (size_t i = 0; i < made.size(); ++i) {
    std::wstring up = L".";
    for (size_t level = i + 1; level < made.size(); ++level) up = up == L"." ? L".." : up + L"\\..";
    if (!Record(kFolderMade, up)) return false;
  }
  return true;
}

bool CCopyTransaction::Record(wchar_t kind, const std::wstring& first, const std::wstring& second) {
  std::wstring line(1, kind);
  line += L'\t';
  line += first;
  if (!second.empty()) {
    line += L'\t';
    line += second;
  }
  line += L'\n';
  const std::string bytes = WideToUtf8(line);
  DWORD written = 0;
  // No flush: a killed process loses nothing the system already took, and
  // the journal's worth is the next run on the same machine.
  return journal_ && WriteFile(journal_.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                               &written, nullptr) &&
         written == bytes.size();
}

std::wstring CCopyTransaction::Relative(const std::wstring& path) const {
  if (path.size() > install_folder_.size() &&
      ToLower(path.substr(0, install_folder_.size())) == ToLower(install_folder_))
    return path.substr(install_folder_.size());
  return std::wstring();
}

std::wstring CCopyTransaction::NextBackup() {
  // A run whose backups are still held waits for the restart to delete them:
  // their names stay taken until then.
  std::wstring name;
  do {
    name = FormatW(L"%u.old", ++backups_);
  } while (Exists(rollback_folder_ + name));
  return name;
}

bool CCopyTransaction::EnsureFolder(const std::wstring& folder) {
  std::wstring path = folder;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  std::vector<std::wstring> missing;
  while (!Relative(path).empty() && !IsDirectory(path)) {
    missing.push_back(path);
    path = FolderOf(path);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!Record(kFolderMade, Relative(*it))) return false;
    if (!CreateDirectoryW(it->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return IsDirectory(folder);
}

bool CCopyTransaction::Preserve(const std::wstring& path) {
  const std::wstring relative = Relative(path);
  if (relative.empty() || !EnsureFolder(FolderOf(path))) return false;
  if (!Exists(path)) return Record(kFileAdded, relative);
  const std::wstring backup = NextBackup();
  return Record(kFileCopied, backup, relative) &&
         CopyFileW(path.c_str(), (rollback_folder_ + backup).c_str(), FALSE) != FALSE;
}

bool CCopyTransaction::ScheduleAtRestart(const std::wstring& source, const std::wstring& target) {
  const std::wstring folder = FolderOf(target);
  wchar_t staged[MAX_PATH] = {};
  if (!GetTempFileNameW(folder.c_str(), L"Norvale", 0, staged)) return false;
  DeleteFileW(staged);
  if (!Record(kRestartStaged, staged, target)) return false;
  if (!CopyFileW(source.c_str(), staged, FALSE)) return false;
  return MoveFileExW(staged, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) !=
         FALSE;
}

bool CCopyTransaction::InstallFile(const std::wstring& source, const std::wstring& target) {
  const std::wstring relative = Relative(target);
  if (relative.empty() || !IsFile(source)) return false;
  if (!EnsureFolder(FolderOf(target))) return false;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return Record(kFileAdded, relative) && CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE;
  }
  // A folder where the product has a file is not ours to move.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;

  const std::wstring backup = NextBackup();
  const bool never_moved = IsNeverMovedAside(target);
  if (never_moved) {
    // Copied aside, and replaced only when nothing holds it; a copy that
    // stays unused goes at once, so that a rollback leaves the file alone.
    if (!Record(kFileCopied, backup, relative)) return false;
    const std::wstring aside = rollback_folder_ + backup;
    if (CopyFileW(target.c_str(), aside.c_str(), FALSE)) {
      if (DeleteFileW(target.c_str())) return CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE;
      DeleteFileW(aside.c_str());
    }
  } else {
    if (!Record(kFileAside, backup, relative)) return false;
    if (MoveFileW(target.c_str(), (rollback_folder_ + backup).c_str()))
      return CopyFileW(source.c_str(), target.c_str(), TRUE) != FALSE;
  }

  // The target can be neither moved nor deleted now: it is replaced at the
  // restart, unless it already holds the new bytes.
  const DWORD in_use = GetLastError();
  if (!FilesEqual(source, target)) {
    if (!ScheduleAtRestart(source, target)) return false;
    LogEvent("reboot", FormatW(L"%s is replaced at the restart: in use (error %lu)",
                               relative.c_str(), in_use));
  } else {
    LogEvent("reboot", relative + L" is in use and already holds the new bytes");
  }
  if (never_moved) return true;
  // Even an equal file in use asks for the restart: the running copy stays
  // in memory until then.
  flags_.need_reboot = true;
  if (ToLower(target).find(L"virizirozo.exe") != std::wstring::npos) flags_.main_program_pending = true;
  return true;
}

void CCopyTransaction::Commit() {
  journal_.reset();
  // The journal's end is the moment the run is kept: from then on a killed
  // run leaves only spare copies for the next one to delete.
  DeleteFileW((rollback_folder_ + kJournalName).c_str());
  RemoveRollbackFolder(rollback_folder_);
}

void CCopyTransaction::Rollback() {
  journal_.reset();
  RecoverInterrupted(install_folder_);
}

}  // namespace norvale
