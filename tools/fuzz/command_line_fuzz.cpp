// The installer's own command line and file name: option arguments as the
// platform's splitter hands them over (split at zero units here), what the
// options change ("/s:", "/c:", "/pmode:", "/post:", "/log:"), and the channel
// in the program's file name (the last piece of the input).
#include <algorithm>

#include "common/wstr.h"
#include "fuzz_check.h"
#include "startup/channel_name.h"
#include "startup/command_line.h"
#include "startup/command_options.h"

using norvale::CCommandLine;

namespace {

bool IsProductFolderName(const std::wstring& name) {
  return norvale::EqualsNoCase(name, L"Vanta Security") || norvale::EqualsNoCase(name, L"Vanta") ||
         norvale::EqualsNoCase(name, L"PelmoraAV");
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

void CheckChannel(const std::wstring& file_name) {
  const std::wstring channel = norvale::ChannelFromFileName(file_name);
  if (channel.empty()) return;
  // "ab.1234.5678", taken from just before the "_.exe" that ends the name.
  FUZZ_REQUIRE(channel.size() == 12);
  FUZZ_REQUIRE(IsLetter(channel[0]) && IsLetter(channel[1]) && channel[2] == L'.' && channel[7] == L'.');
  for (size_t i : {3, 4, 5, 6, 8, 9, 10, 11}) FUZZ_REQUIRE(IsDigit(channel[i]));
  FUZZ_REQUIRE(file_name.size() > 19);
  FUZZ_REQUIRE(file_name.compare(file_name.size() - 19, 14, L"._" + channel) == 0);
  FUZZ_REQUIRE(norvale::EndsWithNoCase(file_name, L"_.exe"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::wstring> arguments = fuzz::SplitAtZero(fuzz::Utf16Units(data, size));
  CheckChannel(arguments.back());

  CCommandLine options;
  for (const std::wstring& argument : arguments) options.AddArgument(argument.c_str(), L':');
  FUZZ_REQUIRE(options.empty() == (std::find_if(arguments.begin(), arguments.end(), [](const std::wstring& a) {
                                     return !a.empty() && a[0] == L'/';
                                   }) == arguments.end()));

  // Each option as its last occurrence left it: found under its lower-case
  // name, its value a piece of that argument without surrounding quotes.
  for (const std::wstring& argument : arguments) {
    if (argument.empty() || argument[0] != L'/') continue;
    const size_t cut = argument.find(L':');
    const std::wstring name = argument.substr(1, cut == std::wstring::npos ? std::wstring::npos : cut - 1);
    std::wstring value;
    FUZZ_REQUIRE(options.GetOption(norvale::ToLower(name), &value));
    FUZZ_REQUIRE(value.empty() || (value.front() != L'"' && value.back() != L'"'));
    if (!value.empty()) {
      bool from_some_argument = false;
      for (const std::wstring& other : arguments)
        from_some_argument = from_some_argument || other.find(value) != std::wstring::npos;
      FUZZ_REQUIRE(from_some_argument);
    }
    FUZZ_REQUIRE(norvale::HasElevatedMark(argument) == (norvale::ToLower(argument).find(L"/elevated") != std::wstring::npos));
  }

  // What the options change, from a fresh start and over a found installation.
  for (bool previous : {false, true}) {
    norvale::OptionSettings start;
    start.previous_installation = previous;
    start.install_folder = L"C:\\Found";
    const norvale::OptionSettings after = norvale::ApplyOptions(options, start);
    FUZZ_REQUIRE(after.protection_mode == 1 || after.protection_mode == 2);
    FUZZ_REQUIRE(!after.folder_from_command_line || (after.silent && !previous));
    if (after.folder_from_command_line) {
      // The folder always ends in a product folder of its own.
      const std::wstring& folder = after.install_folder;
      const size_t slash = folder.find_last_of(L'\\');
      FUZZ_REQUIRE(IsProductFolderName(slash == std::wstring::npos ? folder : folder.substr(slash + 1)));
    } else {
      FUZZ_REQUIRE(after.install_folder == L"C:\\Found");
    }
    FUZZ_REQUIRE(!after.post_wait || after.post);
    std::wstring channel;
    if (options.GetOption(L"c", &channel) && !channel.empty()) FUZZ_REQUIRE(after.channel == channel);
  }
  return 0;
}
