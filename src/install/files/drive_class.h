// Which kind of drive a folder lives on: the work folder and the install
// folder must be on a local internal disk.
#pragma once

#include <windows.h>

#include <optional>

namespace norvale {

enum DriveClass : int {
  kDriveInternal = 1,   // local internal disk; also anything that is not a drive letter
  kDriveRemovable = 2,  // removable, or a fixed disk attached by USB or IEEE 1394
  kDriveRemote = 3,
  kDriveCdRom = 4,
  kDriveRamDisk = 5,
};

// Decisions on gathered facts. `bus_type` is the STORAGE_BUS_TYPE of the
// drive's device, or nothing when the device could not be opened or asked.
bool IsInternalFromFacts(UINT drive_type, std::optional<int> bus_type);
int DriveClassFromFacts(wchar_t letter, UINT drive_type, std::optional<int> bus_type);

int GetDriveClass(wchar_t letter);
bool IsInternalDisk(wchar_t letter);

// Facts of one drive, asked of the system.
UINT DriveTypeOf(wchar_t letter);
std::optional<int> DriveBusType(wchar_t letter);
// Bytes free to the caller on the drive's root; nothing when the call fails.
std::optional<unsigned long long> DriveFreeBytes(wchar_t letter);

}  // namespace norvale
