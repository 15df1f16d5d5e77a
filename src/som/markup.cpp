// Markup parser: tags are matched by case-insensitive prefix in a fixed order;
// five stacks keep the link, link colour, colour, font and underline in force.
#include "som/markup.h"

#include <climits>

namespace norvale {
namespace {

// Lowers ASCII letters only; every other character is returned unchanged.
wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c + (L'a' - L'A') : c; }

// The prefix must be written in lower case, since only the text side is lowered. An empty prefix
// always matches.
bool StartsWithNoCase(const wchar_t* text, size_t length, const wchar_t* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= length || AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// 99 is at least any base used here, so a non-digit stops the number loops.
int DigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'z') return c - L'a' + 10;
  if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
  return 99;
}

// Space, plus tab through carriage return.
bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// A stack whose base entry is never popped.
template <typename T>
class TagStack {
 public:
  // The base entry cannot be popped, so unmatched closing tags leave the defaults in force.
  explicit TagStack(T base) : entries_{base} {}
  void Push(T value) { entries_.push_back(value); }
  void Pop() {
    if (entries_.size() > 1) entries_.pop_back();
  }
  T Top() const { return entries_.back(); }

 private:
  std::vector<T> entries_;
};

// The base values are what runs carry when no tag of that kind is open.
struct Stacks {
  TagStack<std::wstring> link{std::wstring()};
  TagStack<long> link_colour{-1};
  TagStack<long> colour{-1};
  TagStack<int> font{0};
  TagStack<bool> underline{false};
};

// A colour value: "#" or "0x" then hexadecimal, else decimal; low 24 bits.
long ParseColour(const wchar_t* text, size_t length) {
  long value;
  if (length > 0 && text[0] == L'#') {
    value = ParseLeadingNumber(text + 1, length - 1, 16);
  } else if (length > 1 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    value = ParseLeadingNumber(text + 2, length - 2, 16);
  } else {
    value = ParseLeadingNumber(text, length, 10);
  }
  return value & 0xFFFFFF;
}

void ApplyTag(const wchar_t* body, size_t length, Stacks& s) {
  auto after = [&](size_t n) { return std::wstring(body + n, length - n); };
  // Tags match by prefix, so order matters: "/acolor" must be tested before "/a", or it would pop
  // the link. Unknown tags change nothing, but they still split the text into runs.
  if (StartsWithNoCase(body, length, L"a=")) {
    s.link.Push(after(2));
  } else if (StartsWithNoCase(body, length, L"underline")) {
    s.underline.Push(true);
  } else if (StartsWithNoCase(body, length, L"/underline")) {
    s.underline.Pop();
  } else if (StartsWithNoCase(body, length, L"acolor=")) {
    s.link_colour.Push(ParseColour(body + 7, length - 7));
  } else if (StartsWithNoCase(body, length, L"/acolor")) {
    s.link_colour.Pop();
  } else if (StartsWithNoCase(body, length, L"/a")) {
    s.link.Pop();
  } else if (StartsWithNoCase(body, length, L"font=")) {
    // Only sizes 1 to 10 are pushed. An out-of-range size pushes nothing, so its closing /font
    // pops the enclosing font instead.
    long n = ParseLeadingNumber(body + 5, length - 5, 10);
    if (n >= 1 && n <= 10) s.font.Push(static_cast<int>(n));
  } else if (StartsWithNoCase(body, length, L"/font")) {
    s.font.Pop();
  } else if (StartsWithNoCase(body, length, L"color=")) {
    s.colour.Push(ParseColour(body + 6, length - 6));
  } else if (StartsWithNoCase(body, length, L"/color")) {
    s.colour.Pop();
  }
}

// An empty buffer makes no run, so adjacent tags give no empty runs. A run inside a link takes the
// link colour, not the colour stack. The swap leaves the buffer empty for the next run.
void CloseRun(std::wstring& buffer, const Stacks& s, std::vector<MarkupRun>& runs) {
  if (buffer.empty()) return;
  MarkupRun run;
  run.text.swap(buffer);
  run.link = s.link.Top();
  run.colour = run.link.empty() ? s.colour.Top() : s.link_colour.Top();
  run.font = s.font.Top();
  run.underline = s.underline.Top();
  runs.push_back(std::move(run));
}

}  // namespace

// Skips leading whitespace, takes an optional sign, and in base 16 an optional "0x". It then reads
// digits until one is at least `base`, clamping to the 32-bit range. For example, " -0x1A" in base
// 16 gives -26, "3000000000" in base 10 gives INT32_MAX, and no digits at all gives 0.
long ParseLeadingNumber(const wchar_t* text, size_t length, int base) {
  size_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  // "0x" is skipped only when a hex digit follows, so a bare "0x" reads as the 0.
  if (base == 16 && i + 1 < length && text[i] == L'0' && AsciiLower(text[i + 1]) == L'x' &&
      DigitValue(i + 2 < length ? text[i + 2] : L' ') < 16)
    i += 2;
  long long value = 0;
  bool overflow = false;
  for (; i < length; ++i) {
    int digit = DigitValue(text[i]);
    if (digit >= base) break;
    value = value * base + digit;
    // Capping at 2^31 keeps the long long from overflowing on long digit strings while still
    // letting exactly -2^31 through.
    if (value > 0x80000000LL) {
      overflow = true;
      value = 0x80000000LL;
    }
  }
  if (overflow || (!negative && value > 0x7FFFFFFFLL)) return negative ? INT32_MIN : INT32_MAX;
  return static_cast<long>(negative ? -value : value);
}

// True whenever the prefix matches, even with no digits after it (id 0); `id` must then be
// writable. For example, "Button:0x10" gives 16.
bool ParseButtonTarget(const std::wstring& target, long* id) {
  if (!StartsWithNoCase(target.data(), target.size(), L"button:")) return false;
  const wchar_t* rest = target.data() + 7;
  size_t length = target.size() - 7;
  if (length > 1 && rest[0] == L'0' && (rest[1] == L'x' || rest[1] == L'X')) {
    *id = ParseLeadingNumber(rest + 2, length - 2, 16);
  } else {
    *id = ParseLeadingNumber(rest, length, 10);
  }
  return true;
}

// A tag is "{&#" up to the next "}". Each tag first closes the run of text before it, so the new
// style starts exactly at the tag. A null markup gives no runs.
std::vector<MarkupRun> ParseMarkup(const wchar_t* markup, size_t length) {
  std::vector<MarkupRun> runs;
  if (!markup) return runs;
  Stacks stacks;
  std::wstring buffer;
  size_t i = 0;
  while (i < length) {
    // An opener with no closing brace falls through and is kept as literal text, one character at
    // a time.
    if (markup[i] == L'{' && i + 2 < length && markup[i + 1] == L'&' && markup[i + 2] == L'#') {
      size_t close = i + 3;
      while (close < length && markup[close] != L'}') ++close;
      if (close < length) {
        CloseRun(buffer, stacks, runs);
        ApplyTag(markup + i + 3, close - (i + 3), stacks);
        i = close + 1;
        continue;
      }
    }
    buffer.push_back(markup[i]);
    ++i;
  }
  CloseRun(buffer, stacks, runs);
  return runs;
}

}  // namespace norvale
