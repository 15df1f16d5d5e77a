// Drive classification: the decision on drive type and bus, and the real
// answer for the prefix's system drive and a letter with no drive.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include "install/files/drive_class.h"

namespace norvale {
namespace {

// Each row hands the decision function the facts it would otherwise read from the system, so the
// mapping is checked without real drives; the rows expect a fixed drive to count as internal
// unless its bus is USB or IEEE 1394, and a first character that is not a letter to give internal
// whatever the type.
TEST(DriveClass, DecisionTable) {
  struct Case {
    wchar_t letter;
    UINT drive_type;
    // Empty means the bus could not be read, as for a drive type where the bus is never asked or a
    // disk that refuses the query.
    std::optional<int> bus;
    int expected;
    const char* why;
  } cases[] = {
      {L'C', DRIVE_FIXED, BusTypeSata, kDriveInternal, "fixed internal disk"},
      {L'c', DRIVE_FIXED, BusTypeAta, kDriveInternal, "lower-case letter"},
      {L'D', DRIVE_FIXED, std::nullopt, kDriveInternal, "a disk that cannot be asked counts as internal"},
      {L'E', DRIVE_FIXED, BusTypeUsb, kDriveRemovable, "fixed disk on USB"},
      {L'F', DRIVE_FIXED, BusType1394, kDriveRemovable, "fixed disk on IEEE 1394"},
      {L'G', DRIVE_REMOVABLE, std::nullopt, kDriveRemovable, "removable"},
      {L'H', DRIVE_REMOTE, std::nullopt, kDriveRemote, "network drive"},
      {L'I', DRIVE_CDROM, std::nullopt, kDriveCdRom, "CD-ROM"},
      {L'J', DRIVE_RAMDISK, BusTypeUsb, kDriveRamDisk, "RAM disk, whatever the bus"},
      {L'K', DRIVE_NO_ROOT_DIR, std::nullopt, kDriveRemovable, "no such drive is not internal"},
      {L'L', DRIVE_UNKNOWN, BusTypeSata, kDriveRemovable, "unknown type is not internal"},
      {L'1', DRIVE_REMOTE, std::nullopt, kDriveInternal, "not a letter"},
      {L'\\', DRIVE_CDROM, std::nullopt, kDriveInternal, "UNC path"},
  };
  // Streaming the row's reason into the expectation makes a failure name the row that broke.
  for (const auto& c : cases)
    EXPECT_EQ(DriveClassFromFacts(c.letter, c.drive_type, c.bus), c.expected) << c.why;
}

// These rows take no letter: a RAM disk is internal with no bus, and a fixed disk on SCSI is
// internal while the same type on USB is not.
TEST(DriveClass, InternalNeedsFixedOrRamDisk) {
  EXPECT_TRUE(IsInternalFromFacts(DRIVE_RAMDISK, std::nullopt));
  EXPECT_TRUE(IsInternalFromFacts(DRIVE_FIXED, BusTypeScsi));
  EXPECT_FALSE(IsInternalFromFacts(DRIVE_REMOVABLE, std::nullopt));
  EXPECT_FALSE(IsInternalFromFacts(DRIVE_REMOTE, BusTypeSata));
  EXPECT_FALSE(IsInternalFromFacts(DRIVE_FIXED, BusTypeUsb));
}

// A letter that names no drive in a fresh prefix (it has C: and Z: only).
wchar_t MissingDrive() {
  // Bit 0 of the mask is A:, so a letter's bit is its distance from A; for Q that is 1 << 16.
  DWORD drives = GetLogicalDrives();
  // The search runs from Q to Y, leaving out the low letters and Z:, which the prefix already
  // maps.
  for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
    if (!(drives & (1u << (letter - L'A')))) return letter;
  // Zero means every letter in the range is taken; the ASSERT_NE below stops the test instead of
  // asking about drive zero.
  return 0;
}

TEST(DriveClass, RealDrives) {
  EXPECT_EQ(GetDriveClass(L'C'), kDriveInternal);
  EXPECT_TRUE(IsInternalDisk(L'C'));
  wchar_t missing = MissingDrive();
  ASSERT_NE(missing, 0);
  // A letter with no drive classes as removable, as the DRIVE_NO_ROOT_DIR row of the table
  // expects.
  EXPECT_EQ(GetDriveClass(missing), kDriveRemovable);
  EXPECT_FALSE(IsInternalDisk(missing));
  EXPECT_TRUE(DriveFreeBytes(L'C').has_value());
  // A drive that does not exist gives no free-space answer at all rather than zero bytes.
  EXPECT_FALSE(DriveFreeBytes(missing).has_value());
}

}  // namespace
}  // namespace norvale
