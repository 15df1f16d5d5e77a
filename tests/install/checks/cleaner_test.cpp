// The backup cleaner's mutex: held, absent, and held by someone who does not
// let us open it (which still means the cleaner works).
#include <gtest/gtest.h>
#include <windows.h>

#include "common/unique_handle.h"
#include "install/checks/conflict_products.h"

namespace norvale {
namespace {

const wchar_t kCleanerMutex[] = L"Local\\VXNorvaleSweepwellWorking";

TEST(Cleaner, MutexDecides) {
  EXPECT_EQ(IsCleanerRunning().id, 0);

  UniqueHandle held(CreateMutexW(nullptr, FALSE, kCleanerMutex));
  ASSERT_TRUE(held);
  CleanerRecord running = IsCleanerRunning();
  EXPECT_EQ(running.id, 1);
  EXPECT_EQ(running.exit_code, 1001);
  EXPECT_EQ(running.message_key, L"ERROR_RUNNING_SWEEPWELL");
  held.reset();

  EXPECT_EQ(IsCleanerRunning().id, 0);
}

TEST(Cleaner, MutexWeMayNotOpenCountsAsRunning) {
  // An empty access list grants nobody MUTEX_ALL_ACCESS.
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ACL acl;
  ASSERT_TRUE(InitializeAcl(&acl, sizeof(acl), ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE));
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
  UniqueHandle held(CreateMutexW(&attributes, FALSE, kCleanerMutex));
  ASSERT_TRUE(held);
  UniqueHandle probe(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kCleanerMutex));
  if (probe) GTEST_SKIP() << "this system grants access despite the empty access list";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(IsCleanerRunning().id, 1);
}

}  // namespace
}  // namespace norvale
