// The work-folder checks in their order, the candidate order of the choice,
// and the writeable test on real folders.
#include <gtest/gtest.h>

#include <regex>

#include "common/result_codes.h"
#include "common/wstr.h"
#include "install/files/drive_class.h"
#include "install/files/work_folder.h"
#include "install/install_test_util.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {


// Facts given to CheckWorkFolder; every question asked is recorded so that a
// row also shows which questions were never asked.
struct ProbeFacts {
  int drive_class = kDriveInternal;
  std::optional<unsigned long long> free_bytes = 1ull << 40;
  bool writeable = true;
};

int CheckWith(const wchar_t* path, const ProbeFacts& facts, std::string& asked) {
  WorkFolderProbe probe;
  probe.drive_class = [&](wchar_t) { asked += "class "; return facts.drive_class; };
  probe.free_bytes = [&](wchar_t) { asked += "free "; return facts.free_bytes; };
  probe.create_writeable = [&](const std::wstring&) { asked += "create "; return facts.writeable; };
  return CheckWorkFolder(path, probe);
}

std::wstring PathOfLength(size_t length) {
  std::wstring path = L"C:\\";
  while (path.size() < length) path += (path.size() % 50 == 0) ? L'\\' : L'w';
  return path;
}

TEST(CheckWorkFolder, CodesInTheirOrder) {
  const std::wstring len3 = PathOfLength(3), len4 = PathOfLength(4), len259 = PathOfLength(259),
                     len260 = PathOfLength(260);
  struct Case {
    const wchar_t* path;
    ProbeFacts facts;
    int expected;
    const char* asked;
  } cases[] = {
      {nullptr, {}, kResultConfigNotLoaded, ""},
      {len3.c_str(), {}, kResultConfigNotLoaded, ""},
      {len4.c_str(), {}, kResultOk, "class free create "},
      {len259.c_str(), {}, kResultOk, "class free create "},
      {len260.c_str(), {}, kResultConfigNotLoaded, ""},
      // A drive that is not internal is never asked for space: an empty
      // floppy drive would otherwise ask the user to insert a disk.
      {len4.c_str(), {kDriveRemovable}, kResultNotInternalDisk, "class "},
      {len4.c_str(), {kDriveRemote}, kResultNotInternalDisk, "class "},
      {len4.c_str(), {kDriveCdRom}, kResultNotInternalDisk, "class "},
      {len4.c_str(), {kDriveRamDisk}, kResultNotInternalDisk, "class "},
      {len4.c_str(), {kDriveInternal, 300000000ull}, kResultNoDiskSpace, "class free "},
      {len4.c_str(), {kDriveInternal, 0ull}, kResultNoDiskSpace, "class free "},
      {len4.c_str(), {kDriveInternal, 300000001ull}, kResultOk, "class free create "},
      {len4.c_str(), {kDriveInternal, std::nullopt}, kResultOk, "class free create "},  // space unknown
      {len4.c_str(), {kDriveInternal, 300000001ull, false}, kResultFolderNotWritable, "class free create "},
  };
  for (const auto& c : cases) {
    std::string asked;
    EXPECT_EQ(CheckWith(c.path, c.facts, asked), c.expected) << (c.path ? wcslen(c.path) : 0);
    EXPECT_EQ(asked, c.asked) << (c.path ? wcslen(c.path) : 0);
  }
}

TEST(CheckWorkFolder, RealFolders) {
  test::TempFolder scratch(L"check");
  std::wstring fresh = scratch / L"a\\b\\work\\";
  EXPECT_EQ(CheckWorkFolder(fresh.c_str()), kResultOk);
  EXPECT_TRUE(testing_util::Exists(scratch / L"a\\b\\work"));
  EXPECT_EQ(CheckWorkFolder(fresh.c_str()), kResultFolderNotWritable)
      << "a folder that already exists is not this run's";

  // A folder cannot be made under a file.
  ASSERT_TRUE(testing_util::WriteBytes(scratch / L"file", "x"));
  std::wstring under_file = scratch / L"file\\work\\";
  EXPECT_EQ(CheckWorkFolder(under_file.c_str()), kResultFolderNotWritable);

  // 259 characters pass the length test; whether so deep a folder can be made
  // is up to the file system.
  std::wstring deep = scratch.path() + L"\\";
  while (deep.size() < 259) deep += (deep.size() % 60 == 0) ? L'\\' : L'd';
  EXPECT_NE(CheckWorkFolder(deep.c_str()), kResultConfigNotLoaded);
  EXPECT_EQ(CheckWorkFolder((deep + L"e").c_str()), kResultConfigNotLoaded);
  EXPECT_EQ(CheckWorkFolder(L"C:\\"), kResultConfigNotLoaded);
}

TEST(IsFolderWriteable, RealFolders) {
  test::TempFolder scratch(L"writeable");
  std::wstring nested = scratch / L"x\\y";
  EXPECT_TRUE(IsFolderWriteable(nested));
  EXPECT_TRUE(testing_util::Exists(nested));
  // The probe file is gone again.
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((nested + L"\\*.dat").c_str(), &data));
  EXPECT_FALSE(find.valid());
  EXPECT_TRUE(IsFolderWriteable(nested + L"\\"));  // existing, with a trailing backslash

  // The test runs as root, so Unix permissions cannot make a folder
  // unwritable here; a path under a file and a drive that does not exist can.
  ASSERT_TRUE(testing_util::WriteBytes(scratch / L"plain", "x"));
  EXPECT_FALSE(IsFolderWriteable(scratch / L"plain\\sub"));
  EXPECT_FALSE(IsFolderWriteable(scratch / L"plain"));
  EXPECT_FALSE(IsFolderWriteable(L""));

  // Too long a path for a folder: whatever levels could be made go again.
  std::wstring deep = scratch / L"long\\";
  while (deep.size() < 303) deep += deep.size() % 40 == 0 ? L'\\' : L'x';
  EXPECT_FALSE(IsFolderWriteable(deep));
  EXPECT_FALSE(testing_util::Exists(scratch / L"long")) << "the probe's own folders are removed";
}

// A name taken before the work folder is made (a planted folder or link, or
// a leftover) is never used: the folder is made under a new name beside it
// and what had the name is left alone.
TEST(CheckFreshWorkFolder, TakenNamesAreLeftAloneAndAnotherIsMade) {
  test::TempFolder scratch(L"fresh");
  const std::wstring taken = scratch / L"Norvale_install_20261212120000_42";
  ASSERT_TRUE(CreateDirectoryW(taken.c_str(), nullptr));
  ASSERT_TRUE(testing_util::WriteBytes(taken + L"\\precious.txt", "someone else's"));
  const std::wstring taken_by_file = scratch / L"Norvale_install_20261212120000_43";
  ASSERT_TRUE(testing_util::WriteBytes(taken_by_file, "a file"));

  for (const std::wstring& name : {taken, taken_by_file}) {
    std::wstring candidate = name + L"\\";
    ASSERT_EQ(CheckFreshWorkFolder(&candidate), kResultOk);
    EXPECT_NE(candidate, name + L"\\");
    EXPECT_EQ(_wcsnicmp(candidate.c_str(), scratch.path().c_str(), scratch.path().size()), 0);
    std::string tail = WideToUtf8(candidate.substr(scratch.path().size() + 1));
    EXPECT_TRUE(std::regex_match(tail, std::regex(R"(Norvale_install_20\d{12}_\d+\\)"))) << tail;
  }
  EXPECT_EQ(testing_util::ReadBytes(taken + L"\\precious.txt"), "someone else's");
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((taken + L"\\*.dat").c_str(), &data));
  EXPECT_FALSE(find.valid()) << "not even the writeable probe went into the taken folder";
}

// Answers for candidates by their first character; 'T' is the temporary folder.
struct Answers {
  struct Answer {
    wchar_t letter;
    int code;
  } codes[3];
  int otherwise = kResultNotInternalDisk;

  int For(wchar_t letter) const {
    for (const auto& answer : codes)
      if (answer.letter == letter) return answer.code;
    return otherwise;
  }
};

TEST(ChooseWorkFolder, CandidateOrder) {
  const std::wstring name = L"Norvale_install_20261212120000_42";
  const std::wstring temp = L"T:\\Temp\\";
  struct Case {
    const char* why;
    std::optional<std::wstring> temp_path;
    bool silent;
    bool command_line_folder;
    std::wstring install_folder;
    Answers answers;
    int code;
    std::wstring work_folder;
    std::wstring install_after;
    std::wstring tried;  // first character of every candidate, in order
  } cases[] = {
      {"temporary folder first", temp, true, false, L"D:\\Apps", {{{L'T', 0}}}, 0,
       temp + name + L"\\", L"D:\\Apps", L"T"},
      {"interactive: first drive that passes, folder stays", temp, false, false, L"D:\\Apps",
       {{{L'T', 111}, {L'C', 0}, {L'E', 0}}}, 0, L"C:\\" + name + L"\\", L"D:\\Apps", L"TABC"},
      {"silent without a command-line folder: the folder moves to the drive found", temp, true, false,
       L"D:\\Apps\\Vanta", {{{L'T', 111}, {L'E', 0}}}, 0, L"E:\\" + name + L"\\", L"E:\\Apps\\Vanta",
       L"TABCDE"},
      {"silent with an empty folder: nothing to move", temp, true, false, L"",
       {{{L'T', 108}, {L'C', 0}}}, 0, L"C:\\" + name + L"\\", L"", L"TABC"},
      {"silent with a command-line folder: only its drive", temp, true, true, L"F:\\Mine",
       {{{L'T', 112}, {L'F', 0}, {L'C', 0}}}, 0, L"F:\\" + name + L"\\", L"F:\\Mine", L"TF"},
      {"command-line folder's drive refused: the first code stands", temp, true, true, L"F:\\Mine",
       {{{L'T', 111}, {L'C', 0}}}, 111, L"", L"F:\\Mine", L"TF"},
      {"command-line folder outside a silent run: drives are tried", temp, false, true, L"F:\\Mine",
       {{{L'T', 111}, {L'B', 0}}}, 0, L"B:\\" + name + L"\\", L"F:\\Mine", L"TAB"},
      {"no temporary folder and no drive: 101", std::nullopt, false, false, L"",
       {{}, kResultNotInternalDisk}, 101, L"", L"", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"no drive passes: the temporary folder's code", temp, false, false, L"",
       {{{L'T', 108}}, kResultNoDiskSpace}, 108, L"", L"", L"TABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const auto& c : cases) {
    std::wstring tried;
    auto check = [&](std::wstring* candidate) {
      tried += (*candidate)[0];
      if ((*candidate)[0] != L'T') {
        EXPECT_EQ(candidate->substr(1), L":\\" + name + L"\\") << c.why;
      }
      return c.answers.For((*candidate)[0]);
    };
    WorkFolderChoice choice =
        ChooseWorkFolderFrom(c.temp_path, name, c.silent, c.command_line_folder, c.install_folder, check);
    EXPECT_EQ(choice.code, c.code) << c.why;
    EXPECT_EQ(choice.work_folder, c.work_folder) << c.why;
    EXPECT_EQ(choice.install_folder, c.install_after) << c.why;
    EXPECT_EQ(tried, c.tried) << c.why;
  }
}

TEST(ChooseWorkFolder, RealTemporaryFolder) {
  WorkFolderChoice choice = ChooseWorkFolder(false, false, L"C:\\Program Files\\Norvale");
  ASSERT_EQ(choice.code, kResultOk);
  const std::wstring temp = test::TempPath();
  ASSERT_EQ(choice.work_folder.compare(0, temp.size(), temp), 0) << WideToUtf8(choice.work_folder);
  std::string tail = WideToUtf8(choice.work_folder.substr(temp.size()));
  EXPECT_TRUE(std::regex_match(tail, std::regex(R"(Norvale_install_20\d{12}_-?\d+\\)"))) << tail;
  EXPECT_TRUE(testing_util::Exists(choice.work_folder));
  EXPECT_EQ(choice.install_folder, L"C:\\Program Files\\Norvale");
  RemoveDirectoryW(choice.work_folder.c_str());
}

}  // namespace
}  // namespace norvale
