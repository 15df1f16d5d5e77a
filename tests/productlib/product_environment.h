// A product folder made of the signed stand-ins, set as the installed
// product's folder for the whole test program (the bridge's base library is
// loaded once per process, so each program settles on one base library).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "productlib/product_fixture.h"
#include "support/temp_folder.h"

namespace norvale {
namespace testing {

class ProductFolderEnvironment : public ::testing::Environment {
 public:
  // `base_library` is the built file copied in as Devavirozir.dll.
  explicit ProductFolderEnvironment(const wchar_t* base_library) : base_library_(base_library) {}
  void SetUp() override;
  void TearDown() override;

  // The product folder (its config.ini chooses Russian).
  static std::wstring Folder();

 private:
  const wchar_t* base_library_;
  std::unique_ptr<test::TempFolder> folder_;
};

}  // namespace testing
}  // namespace norvale
