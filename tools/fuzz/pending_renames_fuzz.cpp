// The PendingFileRenameOperations value: split into pairs and written back.
// Other programs own most entries, so the rewrite must give back every byte.
#include "fuzz_check.h"
#include "install/files/pending_renames.h"

using norvale::BuildPendingRenames;
using norvale::ParsePendingRenames;
using norvale::PendingRenameList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const PendingRenameList list = ParsePendingRenames(bytes);

  for (const auto& pair : list.pairs) {
    FUZZ_REQUIRE(!pair.first.empty());
    FUZZ_REQUIRE(pair.first.find(L'\0') == std::wstring::npos);
    FUZZ_REQUIRE(pair.second.find(L'\0') == std::wstring::npos);
    for (wchar_t c : pair.first + pair.second) FUZZ_REQUIRE(c >= 0 && c <= 0xFFFF);
  }
  // The tail is the input's own last bytes.
  FUZZ_REQUIRE(list.tail.size() <= size);
  FUZZ_REQUIRE(bytes.compare(size - list.tail.size(), list.tail.size(), list.tail) == 0);

  // Written back: the same bytes, at most completed by the zero that ends an
  // unfinished last target and the zero that closes the list.
  const std::string rebuilt = BuildPendingRenames(list);
  const std::string zero(2, '\0');
  if (rebuilt != bytes) {
    const size_t whole = size & ~size_t(1);
    const bool closed = rebuilt == bytes + zero;
    const bool target_ended = rebuilt == bytes.substr(0, whole) + zero + (list.tail.empty() ? zero : list.tail);
    FUZZ_REQUIRE(closed || target_ended);
  }
  // And read again, the same list.
  const PendingRenameList again = ParsePendingRenames(rebuilt);
  FUZZ_REQUIRE(again.pairs == list.pairs);
  FUZZ_REQUIRE(again.tail == (list.tail.empty() ? zero : list.tail));
  return 0;
}
