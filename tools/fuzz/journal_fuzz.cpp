// The rollback journal's reader. A journal may be torn by a kill, damaged on
// the disk or planted: whatever the bytes, the reader either refuses them or
// gives lines that, written again, read back the same; nothing it accepts is
// of a kind it does not know, and nothing is accepted after the commit.
#include <cstring>

#include "fuzz_check.h"
#include "install/files/journal_format.h"

using norvale::journal::DecodeLine;
using norvale::journal::EncodeLine;
using norvale::journal::EncodeVersionLine;
using norvale::journal::IsKnownKind;
using norvale::journal::Journal;
using norvale::journal::JournalStatus;
using norvale::journal::Kind;
using norvale::journal::Line;
using norvale::journal::LineStatus;
using norvale::journal::ParseJournal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Journal journal = ParseJournal(bytes);
  size_t breaks = 0;
  for (char c : bytes) breaks += c == '\n';

  switch (journal.status) {
    case JournalStatus::kEmpty:
      FUZZ_REQUIRE(journal.lines.empty());
      FUZZ_REQUIRE(!journal.committed);
      break;
    case JournalStatus::kReadable: {
      // One version line and at most one line per break after it.
      FUZZ_REQUIRE(journal.lines.size() < breaks);
      std::string again = EncodeVersionLine();
      for (const Line& line : journal.lines) {
        FUZZ_REQUIRE(IsKnownKind(static_cast<char>(line.kind)));
        // The version and the commit are the journal's frame, never a step.
        FUZZ_REQUIRE(line.kind != Kind::kVersion && line.kind != Kind::kCommitted);
        FUZZ_REQUIRE(!line.first.empty());
        // A field never carries the characters that frame a line.
        for (const std::string* field : {&line.first, &line.second})
          FUZZ_REQUIRE(field->find_first_of(std::string("\n\r\0", 3)) == std::string::npos);
        again += EncodeLine(line);
      }
      if (journal.committed) again += EncodeLine(Line{Kind::kCommitted, "end", std::string()});
      // Written again, the lines read back as they are.
      const Journal reread = ParseJournal(again);
      FUZZ_REQUIRE(reread.status == JournalStatus::kReadable);
      FUZZ_REQUIRE(reread.committed == journal.committed);
      FUZZ_REQUIRE(reread.lines.size() == journal.lines.size());
      for (size_t i = 0; i < reread.lines.size(); ++i) {
        FUZZ_REQUIRE(reread.lines[i].kind == journal.lines[i].kind);
        FUZZ_REQUIRE(reread.lines[i].first == journal.lines[i].first);
        FUZZ_REQUIRE(reread.lines[i].second == journal.lines[i].second);
      }
      break;
    }
    case JournalStatus::kUnknownVersion:
    case JournalStatus::kUnknownKind:
    case JournalStatus::kDamaged:
      // Refused whole: nothing of it may be obeyed.
      FUZZ_REQUIRE(!journal.committed);
      FUZZ_REQUIRE(journal.bad_line <= breaks + 1);
      break;
    default:
      FUZZ_REQUIRE(false);
  }

  // Any one line: decoded, it encodes to exactly the bytes it came from.
  const size_t end = bytes.find('\n');
  const std::string_view first = bytes.substr(0, end == std::string_view::npos ? size : end);
  Line line;
  if (DecodeLine(first, &line) == LineStatus::kLine)
    FUZZ_REQUIRE(EncodeLine(line) == std::string(first) + "\n");
  return 0;
}
