// The pending-rename value's bytes as pairs and back: plain code with no
// Windows calls, built for the native fuzz targets as well.
#include "install/files/pending_renames.h"

namespace norvale {
namespace {

// The value is UTF-16LE; its units are read and written byte by byte so the
// same code serves wherever it is built.
constexpr size_t kUnitBytes = 2;

wchar_t UnitAt(const std::string& bytes, size_t index) {
  const auto low = static_cast<unsigned char>(bytes[index * kUnitBytes]);
  const auto high = static_cast<unsigned char>(bytes[index * kUnitBytes + 1]);
  return static_cast<wchar_t>(low | (high << 8));
}

// The index of the next zero unit at or after `from`, or `units` when none.
size_t FindZero(const std::string& bytes, size_t from, size_t units) {
  while (from < units && UnitAt(bytes, from) != L'\0') ++from;
  return from;
}

std::wstring Units(const std::string& bytes, size_t from, size_t to) {
  std::wstring text;
  text.reserve(to - from);
  for (size_t i = from; i < to; ++i) text.push_back(UnitAt(bytes, i));
  return text;
}

void AppendText(std::string& out, const std::wstring& text) {
  for (wchar_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  out.append(kUnitBytes, '\0');
}

}  // namespace

PendingRenameList ParsePendingRenames(const std::string& bytes) {
  PendingRenameList list;
  const size_t units = bytes.size() / kUnitBytes;
  size_t pos = 0;
  while (pos < units) {
    size_t source_end = FindZero(bytes, pos, units);
    if (source_end == pos) break;                 // empty source: the list ends
    if (source_end + 1 >= units) break;           // a source without its target
    size_t target_end = FindZero(bytes, source_end + 1, units);
    list.pairs.emplace_back(Units(bytes, pos, source_end),
                            Units(bytes, source_end + 1, target_end));
    pos = target_end < units ? target_end + 1 : units;
  }
  list.tail = bytes.substr(pos * kUnitBytes);
  return list;
}

std::string BuildPendingRenames(const PendingRenameList& list) {
  std::string out;
  for (const PendingRename& pair : list.pairs) {
    AppendText(out, pair.first);
    AppendText(out, pair.second);
  }
  if (list.tail.empty())
    out.append(kUnitBytes, '\0');
  else
    out += list.tail;
  return out;
}

}  // namespace norvale
