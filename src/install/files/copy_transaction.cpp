// The product files' copy as one change that can be undone: a journal line on
// the disk before each step, files moved aside by rename, and the way back.
#include "install/files/copy_transaction.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/folders.h"
#include "common/install_log.h"
#include "common/wstr.h"
#include "install/files/file_compare.h"
#include "install/files/journal_format.h"
#include "install/files/pending_renames.h"
#include "install/files/rollback_folder.h"
#include "install/procedure/install_steps.h"

namespace norvale {
namespace {

using journal::Kind;

constexpr wchar_t kJournalName[] = L"journal.log";
constexpr wchar_t kPartialSuffix[] = L".part";

FileStepObserver g_observer = nullptr;

void Note(FileStep step, const std::wstring& path) {
  if (g_observer != nullptr) g_observer(step, path);
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes what the system holds of `path` to the disk.
bool FlushFile(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || !FlushFileBuffers(file.get())) return false;
  Note(FileStep::kFlush, path);
  return true;
}

bool CopyNoted(const std::wstring& from, const std::wstring& to, bool fail_if_exists) {
  if (!CopyFileW(from.c_str(), to.c_str(), fail_if_exists ? TRUE : FALSE)) return false;
  Note(FileStep::kCopy, to);
  return true;
}

bool RenameNoted(const std::wstring& from, const std::wstring& to, DWORD flags) {
  if (!MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return false;
  Note(FileStep::kRename, to);
  return true;
}

bool DeleteNoted(const std::wstring& path) {
  if (!DeleteFileW(path.c_str())) return false;
  Note(FileStep::kDelete, path);
  return true;
}

enum class ReadResult { kAbsent, kRead, kUnreadable };

// The journal's bytes. Only "not there" is absence: a journal something holds
// or that is not a plain file is a doubt, and a doubt keeps everything.
ReadResult ReadJournal(const std::wstring& path, std::string* bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ReadResult::kAbsent : ReadResult::kUnreadable;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info) || info.nFileSizeHigh != 0 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
    return ReadResult::kUnreadable;
  bytes->assign(info.nFileSizeLow, '\0');
  DWORD read = 0;
  if (info.nFileSizeLow != 0 &&
      (!ReadFile(file.get(), &(*bytes)[0], info.nFileSizeLow, &read, nullptr) ||
       read != info.nFileSizeLow))
    return ReadResult::kUnreadable;
  return ReadResult::kRead;
}

// Deletes a file now, or at the restart when something holds it.
void DeleteNowOrAtRestart(const std::wstring& path) {
  if (!DeleteNoted(path) && GetLastError() != ERROR_FILE_NOT_FOUND &&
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

struct Entry {
  Kind kind = Kind::kFolderMade;
  std::wstring first;
  std::wstring second;
};

// The install folder and its parents, made by a fresh install, are named
// from inside it: ".", "..", "..\..".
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

// A journal lives in the install folder: every entry must name something
// inside it, the way this code writes it, and reach it through no link, or
// the elevated installer would delete or move what a stranger chose.
bool EntryStaysInside(const Entry& entry, const std::wstring& install_folder) {
  switch (entry.kind) {
    case Kind::kFolderMade:
    case Kind::kFileAdded:
      return IsContainedRelativePath(entry.first) && IsPlainPathBelow(install_folder, entry.first);
    case Kind::kFileAside:
    case Kind::kFileCopied:
      return IsBackupName(entry.first) && IsContainedRelativePath(entry.second) &&
             IsPlainPathBelow(install_folder, entry.second);
    case Kind::kRestartStaged:
      return IsContainedRelativePath(entry.first) && IsContainedRelativePath(entry.second) &&
             IsPlainPathBelow(install_folder, entry.first) &&
             IsPlainPathBelow(install_folder, entry.second);
    default:
      return false;
  }
}

// Undoes the entries, last first, and names what could not be put back. A
// folder that is not empty is kept (something else is in it).
std::vector<std::wstring> UndoEntries(const std::wstring& install_folder,
                                      const std::wstring& rollback_folder,
                                      const std::vector<Entry>& entries) {
  std::vector<std::wstring> not_put_back;
  std::vector<std::wstring> staged;
  // Files first, then the folders they were in: an announced addition comes
  // before the folder made for it.
  std::vector<const Entry*> order;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->kind != Kind::kFolderMade) order.push_back(&*it);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->kind == Kind::kFolderMade) order.push_back(&*it);
  for (const Entry* it : order) {
    switch (it->kind) {
      case Kind::kFileAdded:
        DeleteNowOrAtRestart(install_folder + it->first);
        break;
      case Kind::kFileAside:
      case Kind::kFileCopied: {
        const std::wstring backup = rollback_folder + it->first;
        const std::wstring target = install_folder + it->second;
        // Missing: the run was killed before it moved the file, or while it
        // copied it to its temporary name; the file is then still where it was.
        if (!Exists(backup)) break;
        if (!RenameNoted(backup, target, MOVEFILE_REPLACE_EXISTING)) {
          LogWin32Failure("rollback", L"putting back " + it->second, GetLastError());
          not_put_back.push_back(it->second);
        }
        break;
      }
      case Kind::kRestartStaged:
        DeleteNoted(install_folder + it->first);
        staged.push_back(install_folder + it->first);
        break;
      case Kind::kFolderMade:
        RemoveDirectoryW((install_folder + it->first).c_str());
        break;
      default:
        break;
    }
  }
  WithdrawRestartReplacements(staged);
  return not_put_back;
}

// Removes the rollback folder with what is left in it, the journal last, so
// that a kill in between leaves a journal that still says what it said; a
// file something still holds goes at the restart, and the folder after it.
void RemoveRollbackFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &found));
  if (find) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (lstrcmpiW(found.cFileName, kJournalName) == 0) continue;
      DeleteNowOrAtRestart(folder + found.cFileName);
    } while (FindNextFileW(find.get(), &found));
  }
  find.reset();
  DeleteNowOrAtRestart(folder + kJournalName);
  const std::wstring bare = folder.substr(0, folder.size() - 1);
  if (!RemoveDirectoryW(bare.c_str())) MoveFileExW(bare.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The folders of the journal that this run made, which come first and must
// go after the rollback folder inside them.
std::vector<Entry> OuterFolders(std::vector<Entry>* entries) {
  std::vector<Entry> outer;
  while (!entries->empty() && entries->front().kind == Kind::kFolderMade &&
         (entries->front().first == L"." || entries->front().first.rfind(L"..", 0) == 0)) {
    outer.push_back(entries->front());
    entries->erase(entries->begin());
  }
  return outer;
}

const wchar_t* JournalRefusal(journal::JournalStatus status) {
  switch (status) {
    case journal::JournalStatus::kUnknownVersion:
      return L"the journal is of a version this installer does not know";
    case journal::JournalStatus::kUnknownKind:
      return L"the journal has a line of a kind this installer does not know";
    default:
      return L"the journal is damaged";
  }
}

UndoResult Refused(std::wstring why) {
  UndoResult result;
  result.outcome = UndoResult::Outcome::kRefused;
  result.refusal = std::move(why);
  return result;
}

// A real rollback folder whose journal this installer will never obey (of
// another version, damaged, or naming paths outside or through links) would
// fail every later run: it is renamed aside whole, nothing in it deleted.
UndoResult RefusedForGood(const std::wstring& install_folder, std::wstring why) {
  UndoResult result = Refused(std::move(why));
  const std::wstring folder = install_folder + kRollbackFolderName;
  for (unsigned n = 1; n < 100; ++n) {
    const std::wstring name = FormatW(L"%s.kept-%u", kRollbackFolderName, n);
    if (Exists(install_folder + name)) continue;
    if (MoveFileW(folder.c_str(), (install_folder + name).c_str())) result.kept_as = name;
    break;
  }
  return result;
}

}  // namespace

void ObserveFileSteps(FileStepObserver observer) { g_observer = observer; }

CCopyTransaction::CCopyTransaction(std::wstring install_folder, RebootFlags& flags)
    : install_folder_(WithBackslash(std::move(install_folder))),
      rollback_folder_(install_folder_ + kRollbackFolderName + L"\\"),
      flags_(flags) {}

bool CCopyTransaction::HasLeftover(const std::wstring& install_folder) {
  const std::wstring rollback = WithBackslash(install_folder) + kRollbackFolderName;
  const RollbackFolderFacts facts = ReadRollbackFolderFacts(rollback);
  if (!facts.exists) return false;
  // A folder in doubt is a leftover: its recovery refuses it and says why.
  if (DecideRollbackFolder(facts) != RollbackFolderVerdict::kUse) return true;
  // Only spare copies that wait for the restart (a good run's, something
  // held them) are no earlier run to undo: this run takes the folder over.
  if (GetFileAttributesW((rollback + L"\\" + kJournalName).c_str()) != INVALID_FILE_ATTRIBUTES)
    return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

UndoResult CCopyTransaction::RecoverInterrupted(const std::wstring& install_folder) {
  const std::wstring folder = WithBackslash(install_folder);
  const std::wstring rollback = folder + kRollbackFolderName + L"\\";
  switch (DecideRollbackFolder(ReadRollbackFolderFacts(folder + kRollbackFolderName))) {
    case RollbackFolderVerdict::kAbsent:
      return UndoResult();
    case RollbackFolderVerdict::kRefuse:
      // Never renamed: a rename through a link may move what it points at
      // (Wine's does), and only an administrator could have placed it in
      // the protected install folder, to remove it again.
      return Refused(std::wstring(kRollbackFolderName) +
                     L" is a link, not a folder, or was not made by an administrator; remove it");
    case RollbackFolderVerdict::kUse:
      break;
  }
  std::string bytes;
  switch (ReadJournal(rollback + kJournalName, &bytes)) {
    case ReadResult::kUnreadable:
      return Refused(L"the journal exists but cannot be read (held by another program?)");
    case ReadResult::kAbsent:
      // Killed before the journal was made, or after a kept run deleted it:
      // what is left are spare copies.
      RemoveRollbackFolder(rollback);
      return UndoResult();
    case ReadResult::kRead:
      break;
  }
  const journal::Journal parsed = journal::ParseJournal(bytes);
  if (parsed.status == journal::JournalStatus::kEmpty || parsed.committed) {
    // Nothing was changed yet, or the run was kept: only spare copies are left.
    RemoveRollbackFolder(rollback);
    return UndoResult();
  }
  if (parsed.status != journal::JournalStatus::kReadable)
    return RefusedForGood(folder, FormatW(L"%s (line %zu)", JournalRefusal(parsed.status),
                                          parsed.bad_line));
  std::vector<Entry> entries;
  for (const journal::Line& line : parsed.lines)
    entries.push_back(Entry{line.kind, Utf8ToWide(line.first), Utf8ToWide(line.second)});
  // The install folder and its parents, made by the run, come first.
  const std::vector<Entry> outer = OuterFolders(&entries);
  for (const Entry& entry : outer)
    if (!IsUpChain(entry.first))
      return RefusedForGood(folder, L"the journal names a folder outside: " + entry.first);
  for (const Entry& entry : entries)
    if (!EntryStaysInside(entry, folder))
      return RefusedForGood(folder, L"the journal names a path outside or through a link: " +
                                        entry.first +
                                        (entry.second.empty() ? L"" : L" " + entry.second));
  UndoResult result;
  result.not_put_back = UndoEntries(folder, rollback, entries);
  // Backups that could not be put back stay, with the journal, for the next run.
  if (!result.not_put_back.empty()) {
    result.outcome = UndoResult::Outcome::kUnfinished;
    return result;
  }
  RemoveRollbackFolder(rollback);
  UndoEntries(folder, rollback, outer);
  result.outcome = UndoResult::Outcome::kPutBack;
  return result;
}

bool CCopyTransaction::Begin() {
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
  // What Begin made goes again when it fails: the run then changed nothing.
  bool made_rollback_folder = false;
  auto undo = [&]() {
    const DWORD error = GetLastError();
    if (journal_) {
      journal_.reset();
      DeleteFileW((rollback_folder_ + kJournalName).c_str());
    }
    if (made_rollback_folder) RemoveDirectoryW(rollback_folder_.c_str());
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
    SetLastError(error);
    return false;
  };
  made_rollback_folder = CreateDirectoryW(rollback_folder_.c_str(), nullptr) != FALSE;
  if (!made_rollback_folder) {
    // A folder left with spare copies that wait for the restart is used
    // again, when it is a real folder of the administrators; a journal in it
    // is never overwritten (the journal is made only where there is none).
    const std::wstring bare = rollback_folder_.substr(0, rollback_folder_.size() - 1);
    if (GetLastError() != ERROR_ALREADY_EXISTS ||
        DecideRollbackFolder(ReadRollbackFolderFacts(bare)) !=
            RollbackFolderVerdict::kUse)
      return undo();
  }
  SetFileAttributesW(rollback_folder_.c_str(), FILE_ATTRIBUTE_HIDDEN);
  journal_.reset(CreateFileW((rollback_folder_ + kJournalName).c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!journal_) return undo();
  if (!Record(static_cast<char>(Kind::kVersion), std::to_wstring(journal::kVersion))) return undo();
  // The install folder and its parents are named from inside the install
  // folder (".", "..", "..\.."), the outermost first, so that they go last.
  for (size_t i = 0; i < made.size(); ++i) {
    std::wstring up = L".";
    for (size_t level = i + 1; level < made.size(); ++level) up = up == L"." ? L".." : up + L"\\..";
    if (!Record(static_cast<char>(Kind::kFolderMade), up)) return undo();
  }
  return true;
}

bool CCopyTransaction::Record(char kind, const std::wstring& first, const std::wstring& second) {
  const std::string bytes = kind == static_cast<char>(Kind::kVersion)
                                ? journal::EncodeVersionLine()
                                : journal::EncodeLine(journal::Line{static_cast<Kind>(kind),
                                                                    WideToUtf8(first),
                                                                    WideToUtf8(second)});
  return WriteLines(bytes, std::wstring(1, static_cast<wchar_t>(kind)));
}

bool CCopyTransaction::WriteLines(const std::string& bytes, const std::wstring& kinds) {
  DWORD written = 0;
  // The lines reach the disk before the steps they announce: after a power
  // loss no step is on the disk without its line.
  if (!journal_ ||
      !WriteFile(journal_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    return false;
  for (wchar_t kind : kinds) Note(FileStep::kJournalLine, std::wstring(1, kind));
  if (!FlushFileBuffers(journal_.get())) return false;
  Note(FileStep::kFlush, rollback_folder_ + kJournalName);
  return true;
}

bool CCopyTransaction::AnnounceFiles(const std::vector<std::wstring>& targets) {
  std::string bytes;
  std::wstring kinds;
  for (const std::wstring& target : targets) {
    const std::wstring relative = Relative(target);
    if (relative.empty()) continue;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    journal::Line line;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      line = journal::Line{Kind::kFileAdded, WideToUtf8(relative), std::string()};
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsNeverMovedAside(target)) {
      const std::wstring backup = NextBackup();
      line = journal::Line{Kind::kFileAside, WideToUtf8(backup), WideToUtf8(relative)};
      announced_[ToLower(target)] = backup;
    } else {
      continue;
    }
    if (line.kind == Kind::kFileAdded) announced_[ToLower(target)] = std::wstring();
    bytes += journal::EncodeLine(line);
    kinds += static_cast<wchar_t>(line.kind);
  }
  return bytes.empty() || WriteLines(bytes, kinds);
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
  } while (Exists(rollback_folder_ + name) || Exists(rollback_folder_ + name + kPartialSuffix));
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
    if (!Record(static_cast<char>(Kind::kFolderMade), Relative(*it))) return false;
    if (!CreateDirectoryW(it->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return IsDirectory(folder);
}

// A copy aside is written under a temporary name and renamed only once its
// bytes are on the disk: a kill or a power loss during the copy leaves no
// torn backup under the name a rollback would put back.
bool CCopyTransaction::CopyAside(const std::wstring& path, const std::wstring& backup) {
  const std::wstring aside = rollback_folder_ + backup;
  const std::wstring partial = aside + kPartialSuffix;
  return CopyNoted(path, partial, false) && FlushFile(partial) &&
         RenameNoted(partial, aside, MOVEFILE_REPLACE_EXISTING);
}

bool CCopyTransaction::CopyNewFile(const std::wstring& source, const std::wstring& target) {
  if (!CopyNoted(source, target, true)) return false;
  written_.push_back(target);
  return true;
}

bool CCopyTransaction::Preserve(const std::wstring& path) {
  const std::wstring relative = Relative(path);
  if (relative.empty() || !EnsureFolder(FolderOf(path))) return false;
  if (!Exists(path)) return Record(static_cast<char>(Kind::kFileAdded), relative);
  const std::wstring backup = NextBackup();
  return Record(static_cast<char>(Kind::kFileCopied), backup, relative) && CopyAside(path, backup);
}

bool CCopyTransaction::ScheduleAtRestart(const std::wstring& source, const std::wstring& target) {
  const std::wstring folder = WithBackslash(FolderOf(target));
  // The staged name is chosen, written down, and only then made.
  std::wstring staged;
  for (unsigned n = 1; staged.empty() || Exists(staged); ++n) {
    if (n > 9999) return false;
    staged = folder + FormatW(L"Norvale%u.tmp", n);
  }
  if (!Record(static_cast<char>(Kind::kRestartStaged), Relative(staged), Relative(target)))
    return false;
  if (!CopyNoted(source, staged, true) || !FlushFile(staged)) return false;
  return MoveFileExW(staged.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool CCopyTransaction::InstallFile(const std::wstring& source, const std::wstring& target) {
  const std::wstring relative = Relative(target);
  if (relative.empty() || !IsFile(source)) return false;
  if (!EnsureFolder(FolderOf(target))) return false;
  // What AnnounceFiles wrote down already needs no line of its own.
  const auto announced = announced_.find(ToLower(target));
  const bool added_announced = announced != announced_.end() && announced->second.empty();
  const bool aside_announced = announced != announced_.end() && !announced->second.empty();
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return (added_announced || Record(static_cast<char>(Kind::kFileAdded), relative)) &&
           CopyNewFile(source, target);
  // A folder where the product has a file is not ours to move.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;

  const bool never_moved = IsNeverMovedAside(target);
  const std::wstring backup = aside_announced && !never_moved ? announced->second : NextBackup();
  if (never_moved) {
    // Copied aside, and replaced only when nothing holds it; a copy that
    // stays unused goes at once, so that a rollback leaves the file alone.
    if (!Record(static_cast<char>(Kind::kFileCopied), backup, relative)) return false;
    if (CopyAside(target, backup)) {
      if (DeleteNoted(target)) return CopyNewFile(source, target);
      DeleteFileW((rollback_folder_ + backup).c_str());
    }
  } else {
    if (!aside_announced && !Record(static_cast<char>(Kind::kFileAside), backup, relative))
      return false;
    if (RenameNoted(target, rollback_folder_ + backup, 0)) return CopyNewFile(source, target);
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

namespace {

// Writes what the system holds of the whole volume of `path` to the disk:
// one call where Windows lets an administrator do it.
bool FlushVolumeOf(const std::wstring& path) {
  wchar_t root[MAX_PATH] = {};
  if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH)) return false;
  std::wstring volume = root;
  if (volume.size() != 3 || volume[1] != L':') return false;
  volume = L"\\\\.\\" + volume.substr(0, 2);
  UniqueFile handle(CreateFileW(volume.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle || !FlushFileBuffers(handle.get())) return false;
  Note(FileStep::kFlush, volume);
  return true;
}

}  // namespace

bool CCopyTransaction::Commit() {
  // The new files reach the disk before the journal that could undo them
  // goes: a power loss after the end must not leave empty product files.
  if (!written_.empty() && !FlushVolumeOf(install_folder_))
    for (const std::wstring& file : written_)
      if (!FlushFile(file)) LogWin32Failure("copy", L"flushing " + file, GetLastError());
  if (!Record(static_cast<char>(Kind::kCommitted), L"kept")) return false;
  journal_.reset();
  // The end is read back: only a journal that says so on the disk lets the
  // backups go. From then on a kill leaves spare copies and a journal that
  // no run replays.
  std::string bytes;
  if (ReadJournal(rollback_folder_ + kJournalName, &bytes) != ReadResult::kRead ||
      !journal::ParseJournal(bytes).committed)
    return false;
  RemoveRollbackFolder(rollback_folder_);
  return true;
}

UndoResult CCopyTransaction::Rollback() {
  journal_.reset();
  return RecoverInterrupted(install_folder_);
}

}  // namespace norvale
