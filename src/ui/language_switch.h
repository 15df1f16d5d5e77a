// Switching the installer's language after start-up (the main window's
// language menu and its creation): texts, the skin's font face and the
// message box captions change together.
#pragma once

#include <cstddef>
#include <string>

namespace norvale {

// True when the configuration has a section for `code`; then it becomes the
// language of every text, the skin's face becomes the first installed face of
// its "font" list and the message box captions are set again. Nothing changes
// when there is no such section.
bool SwitchLanguage(const std::wstring& code);

// The language menu: the offered code at an index and that language's "name"
// (both empty out of range), and the "name" of the active language.
std::wstring OfferedLanguageCode(size_t index);
std::wstring OfferedLanguageName(size_t index);
std::wstring ActiveLanguageName();

}  // namespace norvale
