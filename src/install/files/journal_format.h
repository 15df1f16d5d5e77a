// The rollback journal's text: one line per step of the copy, each with its
// own checksum, after a line that names the journal's version. Plain C++ with
// no Windows types, so that the reader can be driven with any bytes at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvale::journal {

// The version this installer writes and the only one it obeys.
constexpr int kVersion = 2;

// The kind of a line: one letter, then tab-separated fields.
enum class Kind : char {
  kVersion = 'V',        // the version number; the journal's first line
  kFolderMade = 'D',     // relative folder
  kFileAdded = 'F',      // relative file
  kFileAside = 'B',      // backup name, relative file (moved aside)
  kFileCopied = 'C',     // backup name, relative file (copied aside)
  kRestartStaged = 'S',  // staged file, target (both relative)
  kCommitted = 'E',      // the run was kept: nothing may be undone any more
};

// True for a letter this installer writes.
bool IsKnownKind(char letter);

struct Line {
  Kind kind = Kind::kVersion;
  std::string first;   // UTF-8
  std::string second;  // UTF-8, empty when the kind has one field
};

// CRC-32 (the zip polynomial) of `bytes`.
uint32_t Crc32(std::string_view bytes);

// The line's bytes with its checksum and the line break.
std::string EncodeLine(const Line& line);
// The journal's first line.
std::string EncodeVersionLine();

enum class LineStatus {
  kLine,         // a line of a known kind, its checksum right
  kBadChecksum,  // bytes that are not what was written
  kUnknownKind,  // a whole line of a kind this installer does not write
  kMalformed,    // no checksum, a missing or extra field, an empty field
};

// One line without its line break.
LineStatus DecodeLine(std::string_view text, Line* line);

enum class JournalStatus {
  kEmpty,           // no byte, or only a line that was being written
  kReadable,        // every line known and whole; `lines` holds them
  kUnknownVersion,  // no version line, or a version this installer does not know
  kUnknownKind,     // a line of a kind this installer does not know
  kDamaged,         // a line whose bytes are not what was written
};

struct Journal {
  JournalStatus status = JournalStatus::kEmpty;
  std::vector<Line> lines;     // after the version line
  bool committed = false;      // the last line says the run was kept
  size_t bad_line = 0;         // the 1-based number of the line refused
};

// The whole journal. Each line reaches the disk before the step it announces,
// so only the last line can be torn by a kill or a power loss: a last line
// without its break, or one whose checksum fails, announces a step that never
// began. Any other fault refuses the journal whole.
Journal ParseJournal(std::string_view bytes);

}  // namespace norvale::journal
