// The rollback journal's lines: what is written reads back, and every line or
// version this installer did not write is refused rather than obeyed.
#include "install/files/journal_format.h"

#include <gtest/gtest.h>

#include <string>

namespace norvale::journal {
namespace {

// Every journal that parses as readable starts with this version line.
std::string Header() { return EncodeVersionLine(); }

TEST(JournalFormat, WrittenLinesReadBack) {
  // The lines cover each kind of step, including a UTF-8 non-ASCII name and kinds that carry two
  // fields.
  const Line lines[] = {
      {Kind::kFolderMade, "..", ""},
      {Kind::kFileAdded, "bin\\caf\xC3\xA9.dll", ""},
      {Kind::kFileAside, "1.old", "VIRiziRozo.exe"},
      {Kind::kFileCopied, "2.old", "config.ini"},
      {Kind::kRestartStaged, "Norvale1.tmp", "safemon\\safemon.dll"},
  };
  std::string bytes = Header();
  for (const Line& line : lines) bytes += EncodeLine(line);
  Journal journal = ParseJournal(bytes);
  ASSERT_EQ(journal.status, JournalStatus::kReadable);
  ASSERT_EQ(journal.lines.size(), std::size(lines));
  for (size_t i = 0; i < std::size(lines); ++i) {
    EXPECT_EQ(journal.lines[i].kind, lines[i].kind);
    EXPECT_EQ(journal.lines[i].first, lines[i].first);
    EXPECT_EQ(journal.lines[i].second, lines[i].second);
  }
  // Without a committed line the journal is not committed. Appending one sets the flag and leaves
  // it readable.
  EXPECT_FALSE(journal.committed);
  journal = ParseJournal(bytes + EncodeLine({Kind::kCommitted, "kept", ""}));
  EXPECT_TRUE(journal.committed);
  EXPECT_EQ(journal.status, JournalStatus::kReadable);
}

// Only the last line can be torn, and its step never began; anything else
// that is not exactly what this installer writes refuses the journal whole.
TEST(JournalFormat, WhatThisInstallerDidNotWriteIsRefused) {
  const std::string added = EncodeLine({Kind::kFileAdded, "a.dll", ""});
  const std::string aside = EncodeLine({Kind::kFileAside, "1.old", "b.dll"});
  // Changing one byte makes the line's checksum fail.
  std::string flipped = added;
  flipped[2] = 'b';
  std::string unknown_kind = "X\ta.dll";
  // The checksum is computed over "X\ta.dll" itself, so this line passes the checksum check and is
  // refused only for its kind.
  unknown_kind = unknown_kind + "\t" + [&] {
    char digits[9];
    std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(Crc32(unknown_kind)));
    return std::string(digits);
  }() + "\n";
  // The same is done for version 3: a valid checksum, so the refusal comes from the version number
  // alone.
  const std::string other_version =
      "V\t3\t" + [] {
        char digits[9];
        std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(Crc32("V\t3")));
        return std::string(digits);
      }() + "\n";
  // A torn last line drops just that line. A torn version line counts as empty. Any other fault
  // refuses the whole journal with zero lines.
  const struct {
    const char* why;
    std::string bytes;
    JournalStatus status;
    size_t lines;
  } rows[] = {
      {"nothing written yet", "", JournalStatus::kEmpty, 0},
      {"the version line itself torn", Header().substr(0, 4), JournalStatus::kEmpty, 0},
      {"a last line without its break", Header() + added + aside.substr(0, 6),
       JournalStatus::kReadable, 1},
      {"a last line cut by a power loss", Header() + added + flipped, JournalStatus::kReadable, 1},
      {"a last line of zeros", Header() + added + std::string(16, '\0'), JournalStatus::kReadable, 1},
      {"a damaged line before others", Header() + flipped + aside, JournalStatus::kDamaged, 0},
      {"a line of a kind this installer does not write", Header() + unknown_kind + aside,
       JournalStatus::kUnknownKind, 0},
      {"the unknown kind as the last line", Header() + added + unknown_kind,
       JournalStatus::kUnknownKind, 0},
      {"an earlier journal without a version", "F\ta.dll\n", JournalStatus::kUnknownVersion, 0},
      {"a later version", other_version + added, JournalStatus::kUnknownVersion, 0},
      {"no version line first", added + Header(), JournalStatus::kUnknownVersion, 0},
      {"a second version line", Header() + added + Header() + aside, JournalStatus::kDamaged, 0},
      {"a line after the end", Header() + added + EncodeLine({Kind::kCommitted, "kept", ""}) + aside,
       JournalStatus::kDamaged, 0},
      {"a moved-aside file without its place",
       Header() + EncodeLine({Kind::kFileAside, "1.old", ""}) + aside, JournalStatus::kDamaged, 0},
      {"a line without a checksum", Header() + "F\ta.dll\n" + aside, JournalStatus::kDamaged, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const Journal journal = ParseJournal(row.bytes);
    EXPECT_EQ(journal.status, row.status);
    EXPECT_EQ(journal.lines.size(), row.lines);
    // No row ends in a committed journal, refused or not.
    EXPECT_FALSE(journal.committed);
  }
}

TEST(JournalFormat, ChecksumIsTheZipCrc) {
  EXPECT_EQ(Crc32(""), 0u);
  // The string "123456789" gives the standard CRC-32 check value.
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
}

}  // namespace
}  // namespace norvale::journal
