// The pending-rename value's bytes as pairs and back: plain code with no
// Windows calls, built for the native fuzz targets as well.
#include "install/files/pending_renames.h"

#include <cstring>

namespace norvale {
namespace {

wchar_t UnitAt(const std::string& bytes, size_t index) {
  wchar_t unit;
  std::memcpy(&unit, bytes.data() + index * sizeof(wchar_t), sizeof(wchar_t));
  return unit;
}

// The index of the next zero unit at or after `from`, or `units` when none.
size_t FindZero(const std::string& bytes, size_t from, size_t units) {
  while (from < units && UnitAt(bytes, from) != L'\0') ++from;
  return from;
}

std::wstring Units(const std::string& bytes, size_t from, size_t to) {
  std::wstring text(to - from, L'\0');
  if (to > from)
    std::memcpy(text.data(), bytes.data() + from * sizeof(wchar_t), (to - from) * sizeof(wchar_t));
  return text;
}

void AppendText(std::string& out, const std::wstring& text) {
  out.append(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace

PendingRenameList ParsePendingRenames(const std::string& bytes) {
  PendingRenameList list;
  const size_t units = bytes.size() / sizeof(wchar_t);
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
  list.tail = bytes.substr(pos * sizeof(wchar_t));
  return list;
}

std::string BuildPendingRenames(const PendingRenameList& list) {
  std::string out;
  for (const PendingRename& pair : list.pairs) {
    AppendText(out, pair.first);
    AppendText(out, pair.second);
  }
  if (list.tail.empty())
    out.append(sizeof(wchar_t), '\0');
  else
    out += list.tail;
  return out;
}

}  // namespace norvale
