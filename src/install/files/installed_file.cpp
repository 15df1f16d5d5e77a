// Holding a file from its proof to its use.
#include "install/files/installed_file.h"

#include <atomic>

#include "common/critical_section.h"
#include "common/install_log.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "install/files/file_compare.h"
#include "productlib/held_product_file.h"
#include "productlib/trusted_files.h"

namespace norvale {
namespace {

CriticalSection g_payload_lock;
std::wstring g_payload_folder;
std::atomic<unsigned> g_awaited_restart{0};

// The name as the session manager keeps it: "\??\" (after a "!" that asks for
// replacing) stripped.
std::wstring RestartName(const std::wstring& entry) {
  size_t start = 0;
  if (entry.compare(start, 1, L"!") == 0) ++start;
  if (entry.compare(start, 4, L"\\??\\") == 0) start += 4;
  return entry.substr(start);
}

// The full name Windows makes of `path` (dots and forward slashes resolved),
// as the session manager records a path it was handed.
std::wstring FullName(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  return full;
}

bool AwaitsReplacement(const std::wstring& path) {
  std::string bytes;
  // A list that cannot be read cannot clear the file: it is not used.
  PendingReadResult read = ReadPendingRenames(&bytes);
  if (read == PendingReadResult::kAbsent) return false;
  if (read == PendingReadResult::kFailed) return true;
  return ReplacementPending(ParsePendingRenames(bytes), FullName(path));
}

// Whether the held file has the same bytes as this run's payload copy. The
// copy stays held by the extraction in the run's private work folder: any
// sharing is fine on this side.
bool SameAsPayloadCopy(HANDLE held, const std::wstring& payload_copy) {
  UniqueFile payload(CreateFileW(payload_copy.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  return payload && HandlesEqual(held, payload.get());
}

// `path` relative to `folder` when it lies below it (empty otherwise).
std::wstring RelativeBelow(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != L'\\' ||
      !EqualsNoCase(path.substr(0, folder.size()), folder))
    return {};
  return path.substr(folder.size() + 1);
}

}  // namespace

void SetRunPayloadFolder(const std::wstring& extraction_folder) {
  ScopedLock lock(g_payload_lock);
  g_payload_folder = extraction_folder;
}

std::wstring RunPayloadFolder() {
  ScopedLock lock(g_payload_lock);
  return g_payload_folder;
}

bool ReplacementPending(const PendingRenameList& list, const std::wstring& path) {
  if (path.empty()) return false;
  for (const PendingRename& pair : list.pairs) {
    if (EqualsNoCase(RestartName(pair.second), path)) return true;
    if (pair.second.empty() && EqualsNoCase(RestartName(pair.first), path)) return true;
  }
  return false;
}

const wchar_t* DescribeProof(FileProof proof) {
  switch (proof) {
    case FileProof::kProven: return L"held and proved";
    case FileProof::kMissing: return L"missing, or open for writing elsewhere";
    case FileProof::kAwaitsReplacement: return L"its replacement waits for the restart";
    case FileProof::kNotThisRun: return L"not the file this run installed";
    case FileProof::kUntrusted: return L"not vouched for by the product";
  }
  return L"unknown";
}

bool AcceptProof(const char* area, const std::wstring& path, FileProof proof) {
  if (proof == FileProof::kProven) return true;
  if (proof == FileProof::kAwaitsReplacement) {
    ++g_awaited_restart;
    LogEvent(area, FormatW(L"not used (%d): %s: %s", kResultFileAwaitsRestart, path.c_str(),
                           DescribeProof(proof)));
  } else {
    LogEvent(area, FormatW(L"not used: %s: %s", path.c_str(), DescribeProof(proof)));
  }
  return false;
}

unsigned FilesAwaitingRestart() { return g_awaited_restart.load(); }

FileProof CHeldInstalledFile::Hold(const std::wstring& path) {
  file_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return FileProof::kMissing;
  // Checked once the file is held, so no replacement can be scheduled after
  // the check that would go unnoticed: a scheduled one names the file.
  if (AwaitsReplacement(path)) {
    file_.reset();
    return FileProof::kAwaitsReplacement;
  }
  return FileProof::kProven;
}

FileProof CHeldInstalledFile::ProveThisRun(const std::wstring& path,
                                           const std::wstring& payload_copy) {
  FileProof proof = Hold(path);
  if (proof != FileProof::kProven) return proof;
  if (!SameAsPayloadCopy(file_.get(), payload_copy)) {
    file_.reset();
    return FileProof::kNotThisRun;
  }
  return FileProof::kProven;
}

FileProof CHeldInstalledFile::ProveEarlier(const std::wstring& path) {
  FileProof proof = Hold(path);
  if (proof != FileProof::kProven) return proof;
  if (!IsTrustedFile(path)) {
    file_.reset();
    return FileProof::kUntrusted;
  }
  return FileProof::kProven;
}

FileProof ProveInstalledFile(const std::wstring& install_folder, const std::wstring& relative,
                             CHeldInstalledFile& held) {
  const std::wstring path = JoinPath(install_folder, relative);
  const std::wstring payload = RunPayloadFolder();
  if (payload.empty()) return held.ProveEarlier(path);
  return held.ProveThisRun(path, JoinPath(payload, relative));
}

}  // namespace norvale

namespace norvale {

bool CheckHeldProductFile(const std::wstring& path, HANDLE held) {
  FileProof proof = FileProof::kProven;
  const std::wstring payload = RunPayloadFolder();
  const std::wstring relative = RelativeBelow(FullName(path), ProductFolder());
  if (AwaitsReplacement(path)) {
    proof = FileProof::kAwaitsReplacement;
  } else if (!payload.empty() && !relative.empty() &&
             !SameAsPayloadCopy(held, JoinPath(payload, relative))) {
    proof = FileProof::kNotThisRun;
  }
  return AcceptProof("productlib", path, proof);
}

void UseInstalledFileProofForProductFiles() { SetHeldFileCheck(&CheckHeldProductFile); }

}  // namespace norvale
