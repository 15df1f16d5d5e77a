// The install log's file: which files the elevated run may append to, decided
// from what the handle says, and real opens of the kinds Wine can make.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/log_file.h"
#include "common/unique_handle.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

// Reads at most the first 4096 bytes, which is enough for these short fixtures. A file that cannot
// be opened or read gives "(unreadable)", so the checks at the end fail rather than comparing an
// empty string.
std::string ReadAll(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes(4096, '\0');
  DWORD read = 0;
  if (!file || !ReadFile(file.get(), bytes.data(), 4096, &read, nullptr)) return "(unreadable)";
  // Trims the buffer to the bytes actually read, so the zero padding does not enter the
  // comparison.
  bytes.resize(read);
  return bytes;
}

// CREATE_ALWAYS replaces any file at the path, so each fixture starts with exactly these bytes. An
// ASSERT here returns only from this helper.
void WriteAll(const std::wstring& path, const std::string& bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  ASSERT_TRUE(file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                &written, nullptr));
}

// Wine keeps no owners and shows no file links as links: these rows are the
// decision as Windows' answers would reach it.
TEST(LogFile, OnlyAPlainDiskFileOfATrustedOwnerIsWritten) {
  // The two SIDs differ only in their last number, so an owner check on the prefix alone would
  // fail the row for another user's file.
  const std::wstring user = L"S-1-5-21-7-8-9-1001";
  const std::wstring other = L"S-1-5-21-7-8-9-1002";
  // Sets only existence, owner and user; every other fact keeps its default. Each lambda below
  // changes one field, so each row tests one reason on its own.
  auto facts = [&](bool existed, const std::wstring& owner) {
    LogFileFacts f;
    f.existed = existed;
    f.owner_sid = owner;
    f.user_sid = user;
    return f;
  };
  struct Row {
    const char* why;
    LogFileFacts facts;
    LogFileVerdict verdict;
  } rows[] = {
      {"a new file", facts(false, L""), LogFileVerdict::kUse},
      {"the administrators' file", facts(true, L"S-1-5-32-544"), LogFileVerdict::kUse},
      {"the system's file", facts(true, L"S-1-5-18"), LogFileVerdict::kUse},
      {"this user's file (the unelevated start made it)", facts(true, user), LogFileVerdict::kUse},
      {"another user's file", facts(true, other), LogFileVerdict::kForeignOwner},
      {"TrustedInstaller's file", facts(true, L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"),
       LogFileVerdict::kForeignOwner},
      {"an owner that cannot be read", [&] { auto f = facts(true, L""); f.owner_read = false; return f; }(),
       LogFileVerdict::kForeignOwner},
      {"a file system without owners (FAT)", facts(true, L""), LogFileVerdict::kUse},
      {"no user known: only the accounts the run trusts", [&] { auto f = facts(true, other); f.user_sid.clear(); return f; }(),
       LogFileVerdict::kForeignOwner},
      {"a link at the name", [&] { auto f = facts(true, user); f.reparse_point = true; return f; }(),
       LogFileVerdict::kLink},
      {"a new file reached through a linked folder", [&] { auto f = facts(false, L""); f.other_target = true; return f; }(),
       LogFileVerdict::kLink},
      {"a second name of a file", [&] { auto f = facts(true, user); f.links = 2; return f; }(),
       LogFileVerdict::kSeveralNames},
      {"a console or serial port (COM1, NUL)", [&] { auto f = facts(true, L""); f.file_type = FILE_TYPE_CHAR; return f; }(),
       LogFileVerdict::kNotADiskFile},
      {"a named pipe", [&] { auto f = facts(true, L""); f.file_type = FILE_TYPE_PIPE; return f; }(),
       LogFileVerdict::kNotADiskFile},
      {"an unknown kind", [&] { auto f = facts(false, L""); f.file_type = FILE_TYPE_UNKNOWN; return f; }(),
       LogFileVerdict::kNotADiskFile},
  };
  // With owner_read at its default, an empty owner is the FAT case and is used. The same empty
  // owner with owner_read false is refused. A file type alone refuses even a new file.
  for (const Row& row : rows) EXPECT_EQ(JudgeLogFile(row.facts), row.verdict) << row.why;
}

// Real opens: a new file and an earlier log are taken, a device, a pipe and a
// second name of another file are refused and left as they were.
TEST(LogFile, RealOpensTakeOnlyPlainFiles) {
  test::TempFolder scratch(L"logfile");
  const std::wstring earlier = scratch / L"earlier.log";
  WriteAll(earlier, "earlier\n");
  // victim.txt is reached through the hard link below. Its bytes are checked at the end to show
  // that refusing the second name wrote nothing into it.
  const std::wstring victim = scratch / L"victim.txt";
  WriteAll(victim, "victim\n");
  const std::wstring second_name = scratch / L"second name.log";
  // The link gives victim a link count of 2, which is the kSeveralNames case.
  ASSERT_TRUE(CreateHardLinkW(second_name.c_str(), victim.c_str(), nullptr));
  const std::wstring pipe_name = L"\\\\.\\pipe\\norvale_log_file_test";
  // The server end stays open for the whole test, so pipe_name names a pipe that exists.
  UniqueFile pipe(CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 0,
                                   0, nullptr));
  ASSERT_TRUE(pipe);
  // opened: whether OpenLogFile returns a valid handle. Each refusal must give both its verdict
  // and no handle.
  struct Row {
    std::wstring path;
    LogFileVerdict verdict;
    bool opened;
  } rows[] = {
      {scratch / L"new.log", LogFileVerdict::kUse, true},
      {earlier, LogFileVerdict::kUse, true},
      {second_name, LogFileVerdict::kSeveralNames, false},
      {L"\\\\.\\NUL", LogFileVerdict::kNotADiskFile, false},
      {L"NUL", LogFileVerdict::kNotADiskFile, false},
      {pipe_name, LogFileVerdict::kNotADiskFile, false},
  };
  // A new log at a drive's root, while this process works in another folder
  // of that drive.
  const std::wstring at_root = L"C:\\norvale log at the root.log";
  // Removes any file at the root name, so the open below creates a new one.
  DeleteFileW(at_root.c_str());
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().c_str()));
  {
    // Starts at kLink, which a successful open does not give, so the check proves OpenLogFile
    // wrote the verdict.
    LogFileVerdict verdict = LogFileVerdict::kLink;
    EXPECT_TRUE(OpenLogFile(at_root, &verdict).valid());
    EXPECT_EQ(verdict, LogFileVerdict::kUse);
  }
  // Runs even when the checks above failed, since EXPECT does not leave the test.
  SetCurrentDirectoryW(previous);
  DeleteFileW(at_root.c_str());
  for (const Row& row : rows) {
    // Starts at kUse, so each refused row shows that the verdict was overwritten.
    LogFileVerdict verdict = LogFileVerdict::kUse;
    UniqueFile file = OpenLogFile(row.path, &verdict);
    EXPECT_EQ(verdict, row.verdict) << testing::PrintToString(row.path);
    EXPECT_EQ(file.valid(), row.opened) << testing::PrintToString(row.path);
  }
  // Neither the victim behind the refused second name nor the accepted earlier log lost its bytes.
  EXPECT_EQ(ReadAll(victim), "victim\n");
  EXPECT_EQ(ReadAll(earlier), "earlier\n") << "opened for appending, not rewritten";
}

}  // namespace
}  // namespace norvale
