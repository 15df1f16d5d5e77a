// The names the main window gives screen readers, from configured texts.
#include <gtest/gtest.h>

#include "ui/reader_names.h"

namespace norvale {
namespace {

// Each row gives the expected trimming. Trailing dots, an ellipsis and trailing spaces leave the
// status, which is then joined to the product by one space. An empty product leaves the trimmed
// status alone, and a status of dots alone leaves only the product. So "Step 1.5 of 2..." with
// "Product" gives "Step 1.5 of 2 Product".
TEST(ReaderNames, TheProgressBarSaysWhatIsBeingInstalled) {
  struct Row {
    const wchar_t* status;
    const wchar_t* product;
    const wchar_t* name;
  } rows[] = {
      {L"Installing...", L"Norvale Vanta Security", L"Installing Norvale Vanta Security"},
      {L"Установка\u2026 ", L"Norvale Vanta Security", L"Установка Norvale Vanta Security"},
      {L"正在安裝...", L"Norvale Vanta Security", L"正在安裝 Norvale Vanta Security"},
      {L"Installing", L"", L"Installing"},
      {L"...", L"Norvale Vanta Security", L"Norvale Vanta Security"},
      {L"", L"", L""},
      // Dots inside the status stay: only the trailing ones go.
      {L"Step 1.5 of 2...", L"Product", L"Step 1.5 of 2 Product"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ProgressReaderName(row.status, row.product), row.name);
  }
}

// A trailing colon, ASCII or full-width, is dropped together with any space after it. A lone colon
// gives an empty string.
TEST(ReaderNames, ALabelWithoutItsColonNamesAPicture) {
  struct Row {
    const wchar_t* label;
    const wchar_t* words;
  } rows[] = {
      {L"Language:", L"Language"}, {L"語言：", L"語言"}, {L"Dil: ", L"Dil"},
      {L"Language", L"Language"},  {L":", L""},          {L"", L""},
  };
  for (const Row& row : rows) EXPECT_EQ(LabelWords(row.label), row.words);
}

}  // namespace
}  // namespace norvale
