// Names the main window gives screen readers where its own words say too
// little, built from the configured texts of the window's language.
#pragma once

#include <string>

namespace norvale {

// The progress bar's name: the status line without its trailing dots, then
// the product ("Installing..." and "Norvale Vanta Security" give "Installing
// Norvale Vanta Security"); either alone when the other is empty.
std::wstring ProgressReaderName(std::wstring status, const std::wstring& product);

// A label's words without the colon that ends it ("Language:" gives
// "Language"; the full-width colon too).
std::wstring LabelWords(std::wstring label);

// A control named by the label the window shows for it and its value
// ("Language:" and "English" give "Language: English"); the value alone
// without a label.
std::wstring LabelledName(const std::wstring& label, const std::wstring& value);

}  // namespace norvale
