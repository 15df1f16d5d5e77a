// Removing the old web-shield folder from a user's Firefox profile, which the
// user may have filled with links to folders elsewhere. The rows are real
// folders and Unix links made by web-shield-links-setup.sh.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/components/component_installers.h"
#include "support/pending_renames.h"

namespace norvale {
namespace {

// Any attribute result counts as present, so a file and a folder both pass; a query that fails for
// any reason counts as absent.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Returns "(missing)" when the file cannot be opened, so a failed expectation shows that the file
// is gone rather than an empty string.
std::string ReadAll(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr));
  if (!file) return "(missing)";
  char buffer[64] = {};
  DWORD read = 0;
  // One read of at most 64 bytes; if it fails, `read` stays 0 and the result is empty.
  ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr);
  return std::string(buffer, read);
}

// Whether anything below `folder` waits for its deletion at the restart.
bool ScheduledBelow(const std::wstring& folder) {
  // A case-insensitive substring match on each recorded source, so the folder itself and anything
  // beneath it both count.
  for (const auto& [source, target] : test::RecordedRenames())
    if (ToLower(source).find(ToLower(folder)) != std::wstring::npos) return true;
  return false;
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[MAX_PATH] = {};
    // The old value is kept only when it fits: 0 (unset) or a result of MAX_PATH or more (the size
    // it would need) leaves `old_` empty, and the destructor then removes the variable.
    DWORD n = GetEnvironmentVariableW(name, old, MAX_PATH);
    if (n > 0 && n < MAX_PATH) old_ = old;
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

struct Row {
  const wchar_t* row;
  bool folder_gone;         // the extension folder itself
  bool hold_busy;           // busy.txt held open without sharing deletion
  bool profile_is_the_row;  // %USERPROFILE% covers the row: no restart-time deletions there
  bool busy_scheduled;
  const char* what;
};

// Each row points APPDATA at its own root, so the removal finds the extension folder under that
// root; the victim files, reached only through links, must keep their text.
TEST(WebShieldRemoval, LinksInTheUsersFolderAreNeverFollowed) {
  const Row rows[] = {
      {L"plain", true, false, false, false, "a plain folder, a read-only file in it"},
      {L"folder_is_link", false, false, false, false, "the extension folder is a link"},
      {L"folder_link_inside", false, false, false, false, "a link to a folder inside"},
      {L"file_link_inside", false, false, false, false, "a link to a file inside"},
      {L"empty_folder_link_inside", false, false, false, false,
       "a link to an empty folder inside"},
      {L"busy_restart_allowed", false, true, false, true,
       "a file in use, in a folder the user cannot write"},
      {L"busy_in_users_folder", false, true, true, false, "a file in use in the user's profile"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::wstring root = std::wstring(L"C:\\shield_rows\\") + r.row;
    const std::wstring ext =
        root + L"\\AppData\\Mozilla\\Firefox\\Profiles\\p.default\\extensions\\" +
        kWebShieldExtensionId;
    ASSERT_TRUE(Exists(root + L"\\victim\\v.txt")) << "the rows are made before the test";
    // Emptied for each row, so `ScheduledBelow` sees only this row's deletions.
    test::ClearPendingRenames();
    ScopedVariable app_data(L"APPDATA", root + L"\\AppData");
    // Held in an optional so that USERPROFILE changes only for rows that need it and is restored
    // when the iteration ends.
    std::optional<ScopedVariable> profile;
    if (r.profile_is_the_row) profile.emplace(L"USERPROFILE", root);
    UniqueFile busy;
    if (r.hold_busy) {
      // Shares reading only, so the file cannot be deleted while this handle is open.
      busy.reset(CreateFileW((ext + L"\\busy.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(busy.valid());
    }

    RemoveWebShieldFolder();
    // Released right after the removal so the reads below and the next rows are not blocked by it.
    busy.reset();

    EXPECT_EQ(ReadAll(root + L"\\victim\\v.txt"), "victim\n");
    EXPECT_EQ(ReadAll(root + L"\\victim\\inner\\w.txt"), "victim\n");
    EXPECT_TRUE(Exists(root + L"\\victim_empty"));
    EXPECT_EQ(!Exists(ext), r.folder_gone);
    // In this row the extension folder is a link, so what appears under it belongs to the link's
    // target.
    if (std::wstring(r.row) != L"folder_is_link") {
      EXPECT_FALSE(Exists(ext + L"\\own.txt")) << "the folder's own files go";
      EXPECT_FALSE(Exists(ext + L"\\sub\\b.txt"));
    }
    EXPECT_EQ(ScheduledBelow(ext + L"\\busy.txt"), r.busy_scheduled);
    if (!r.busy_scheduled) {
      EXPECT_FALSE(ScheduledBelow(root)) << "nothing left to the restart";
    }
  }
  // Leaves no recorded renames for later tests.
  test::ClearPendingRenames();
}

}  // namespace
}  // namespace norvale
