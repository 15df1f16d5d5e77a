// A test fixture for tests that show the skinned message box in their own
// process: GDI+, the installer's configuration in English and its captions.
#pragma once

#include <gtest/gtest.h>

#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "som/gdiplus_runtime.h"
#include "ui/message_box.h"

namespace norvale::test {

class MessageBoxFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGdiPlus());
    installer_ = OpenInstallerExe();
    ASSERT_TRUE(installer_.valid());
    ASSERT_TRUE(Config().Load(installer_.get()));
    ASSERT_TRUE(Config().SelectLanguage(L"en"));
    SetDefaultMessageBoxTexts();
  }
  void TearDown() override { StopGdiPlus(); }
  UniqueModule installer_;
};

}  // namespace norvale::test
