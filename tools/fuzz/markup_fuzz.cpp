// The toolkit's markup: texts from the configuration, not trusted to be well
// formed. Runs keep their text, fonts and colours in range, and take no more
// characters than the markup holds.
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "som/markup.h"

namespace {

bool IsButton(const std::wstring& target) {
  long id = 0;
  return norvale::ParseButtonTarget(target, &id);
}

bool StartsWithButton(const std::wstring& target) {
  static const wchar_t kPrefix[] = L"button:";
  if (target.size() < 7) return false;
  for (size_t i = 0; i < 7; ++i) {
    wchar_t c = target[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = fuzz::Utf16Units(data, size);
  // Exactly the characters, no terminator after them.
  std::unique_ptr<wchar_t[]> exact(new wchar_t[text.size() ? text.size() : 1]);
  if (!text.empty()) std::memcpy(exact.get(), text.data(), text.size() * sizeof(wchar_t));

  const std::vector<norvale::MarkupRun> runs = norvale::ParseMarkup(exact.get(), text.size());
  size_t total = 0;
  for (const norvale::MarkupRun& run : runs) {
    FUZZ_REQUIRE(!run.text.empty());
    FUZZ_REQUIRE(run.font >= 0 && run.font <= 10);
    FUZZ_REQUIRE(run.colour == -1 || (run.colour >= 0 && run.colour <= 0xFFFFFF));
    total += run.text.size();
    FUZZ_REQUIRE(!IsButton(run.link) || StartsWithButton(run.link));
  }
  FUZZ_REQUIRE(total <= text.size());
  FUZZ_REQUIRE(!IsButton(text) || StartsWithButton(text));

  // A number read from any prefix of the text, in both bases, saturates.
  for (int base : {10, 16}) {
    const long number = norvale::ParseLeadingNumber(exact.get(), text.size(), base);
    FUZZ_REQUIRE(number >= -2147483647L - 1 && number <= 2147483647L);
  }
  return 0;
}
