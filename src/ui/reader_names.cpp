// Screen-reader names of the main window.
#include "ui/reader_names.h"

namespace norvale {

std::wstring ProgressReaderName(std::wstring status, const std::wstring& product) {
  // A reader would speak the dots ("dot dot dot") or pause on them.
  const wchar_t* const kTrailing = L" \t.\u2026";
  const size_t last = status.find_last_not_of(kTrailing);
  status.erase(last == std::wstring::npos ? 0 : last + 1);
  if (status.empty()) return product;
  if (product.empty()) return status;
  return status + L" " + product;
}

std::wstring LabelWords(std::wstring label) {
  const size_t last = label.find_last_not_of(L" \t:\uFF1A");
  label.erase(last == std::wstring::npos ? 0 : last + 1);
  return label;
}

std::wstring LabelledName(const std::wstring& label, const std::wstring& value) {
  if (label.empty()) return value;
  return label + L" " + value;
}

}  // namespace norvale
