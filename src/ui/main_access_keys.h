// The main window's access keys: the install (or update) button, the options
// button, the licence box and the user-experience box, each given its letter
// by the language's "<text key>_key" entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "som/access_keys.h"

namespace norvale {

// Positions in the lists below.
enum MainKeyed : size_t { kKeyedInstall, kKeyedOptions, kKeyedLicence, kKeyedExperience };

// What the four elements show and their configured keys; `text` gives the
// configured text of a key in the window's language. In update mode the
// install button shows the "update" text and takes "update_key".
std::vector<AccessKeyWords> MainAccessKeyWords(
    const std::function<std::wstring(const wchar_t*)>& text, bool update_mode);

// The words a markup text shows: its tags gone.
std::wstring MarkupWords(const std::wstring& markup);

}  // namespace norvale
