// The rollback journal's line format: encoding, checksums and the reader that
// refuses whatever this installer did not write.
#include "install/files/journal_format.h"

#include <array>
#include <cstdio>

namespace norvale::journal {
namespace {

constexpr char kSeparator = '\t';
constexpr char kEnd = '\n';
// A checksum is always exactly eight lowercase hex digits; ParseHex refuses any other length or
// uppercase letters.
constexpr size_t kChecksumDigits = 8;

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    // Each table entry is a byte value shifted through eight rounds of the reflected CRC-32
    // polynomial.
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[i] = value;
  }
  return table;
}

// How many fields a kind carries after its letter.
int FieldCount(Kind kind) {
  switch (kind) {
    case Kind::kFileAside:
    case Kind::kFileCopied:
    case Kind::kRestartStaged:
      return 2;
    default:
      return 1;
  }
}

bool ParseHex(std::string_view text, uint32_t* value) {
  if (text.size() != kChecksumDigits) return false;
  uint32_t result = 0;
  for (char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else return false;
    // Each digit shifts in four bits: "0000001f" gives 31.
    result = result << 4 | digit;
  }
  *value = result;
  return true;
}

std::string WithChecksum(std::string body) {
  char digits[kChecksumDigits + 1];
  // The checksum covers only the body, that is the kind letter, its tab and the fields, and not
  // the tab written before it.
  std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(Crc32(body)));
  body += kSeparator;
  body.append(digits, kChecksumDigits);
  body += kEnd;
  return body;
}

}  // namespace

bool IsKnownKind(char letter) {
  // Any byte that is not one of the listed kinds, such as a damaged kind letter, returns false.
  switch (static_cast<Kind>(letter)) {
    case Kind::kVersion:
    case Kind::kFolderMade:
    case Kind::kFileAdded:
    case Kind::kFileAside:
    case Kind::kFileCopied:
    case Kind::kRestartStaged:
    case Kind::kCommitted:
      return true;
  }
  return false;
}

uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  // The register starts at all ones and is inverted at the end, so an empty string gives 0.
  return crc ^ 0xFFFFFFFFu;
}

std::string EncodeLine(const Line& line) {
  std::string body(1, static_cast<char>(line.kind));
  body += kSeparator;
  body += line.first;
  // For a one-field kind, line.second is not written.
  if (FieldCount(line.kind) == 2) {
    body += kSeparator;
    body += line.second;
  }
  return WithChecksum(std::move(body));
}

std::string EncodeVersionLine() {
  return EncodeLine(Line{Kind::kVersion, std::to_string(kVersion), std::string()});
}

LineStatus DecodeLine(std::string_view text, Line* line) {
  // The checksum is read from after the last tab and verified before any other check, so a line
  // cut short reports kBadChecksum, which ParseJournal treats apart from the other faults.
  const size_t last = text.rfind(kSeparator);
  uint32_t stored = 0;
  if (last == std::string_view::npos || !ParseHex(text.substr(last + 1), &stored))
    return LineStatus::kMalformed;
  const std::string_view body = text.substr(0, last);
  if (Crc32(body) != stored) return LineStatus::kBadChecksum;
  if (body.size() < 2 || body[1] != kSeparator) return LineStatus::kMalformed;
  if (!IsKnownKind(body[0])) return LineStatus::kUnknownKind;
  Line decoded;
  decoded.kind = static_cast<Kind>(body[0]);
  const std::string_view fields = body.substr(2);
  const size_t tab = fields.find(kSeparator);
  decoded.first = std::string(fields.substr(0, tab));
  if (tab != std::string_view::npos) decoded.second = std::string(fields.substr(tab + 1));
  const bool two = tab != std::string_view::npos;
  // A tab inside the first field of a one-field kind makes it look like two fields, so that line
  // is refused here.
  if (two != (FieldCount(decoded.kind) == 2)) return LineStatus::kMalformed;
  if (decoded.first.empty() || (two && decoded.second.empty())) return LineStatus::kMalformed;
  if (decoded.second.find(kSeparator) != std::string::npos) return LineStatus::kMalformed;
  // A carriage return or a NUL anywhere in the fields refuses the line, so a journal whose line
  // ends were changed to CRLF does not read.
  for (char c : std::string_view(fields))
    if (c == '\r' || c == '\0') return LineStatus::kMalformed;
  *line = std::move(decoded);
  return LineStatus::kLine;
}

Journal ParseJournal(std::string_view bytes) {
  Journal journal;
  size_t start = 0;
  size_t number = 0;
  bool versioned = false;
  while (start < bytes.size()) {
    const size_t end = bytes.find(kEnd, start);
    // Without its break the line was being written: its step never began.
    if (end == std::string_view::npos) break;
    const std::string_view text = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    // True when no complete line follows this one; a partly written tail does not count as a line.
    const bool last = start >= bytes.size() || bytes.find(kEnd, start) == std::string_view::npos;
    Line line;
    const LineStatus status = DecodeLine(text, &line);
    // A whole-looking last line that does not check was cut by a power loss
    // before it reached the disk, and so before its step.
    if (status == LineStatus::kBadChecksum && last) break;
    // Any line after the commit line is an error; the lines are cleared so a caller never acts on
    // part of a journal.
    if (status != LineStatus::kLine || journal.committed) {
      journal.bad_line = number;
      // A fault before the version line was read counts as an unknown version.
      if (!versioned) journal.status = JournalStatus::kUnknownVersion;
      else if (status == LineStatus::kUnknownKind) journal.status = JournalStatus::kUnknownKind;
      else journal.status = JournalStatus::kDamaged;
      journal.lines.clear();
      journal.committed = false;
      return journal;
    }
    if (!versioned) {
      // The first good line must be the version line carrying kVersion; nothing has been kept yet,
      // so no lines need clearing.
      if (line.kind != Kind::kVersion || line.first != std::to_string(kVersion)) {
        journal.bad_line = number;
        journal.status = JournalStatus::kUnknownVersion;
        return journal;
      }
      versioned = true;
      continue;
    }
    if (line.kind == Kind::kVersion) {
      journal.bad_line = number;
      journal.status = JournalStatus::kDamaged;
      journal.lines.clear();
      return journal;
    }
    // The commit line is not stored; it only sets committed.
    if (line.kind == Kind::kCommitted) journal.committed = true;
    else journal.lines.push_back(std::move(line));
  }
  // A journal with no complete line, or only a torn one, is kEmpty.
  journal.status = versioned ? JournalStatus::kReadable : JournalStatus::kEmpty;
  return journal;
}

}  // namespace norvale::journal
