// Drive classification from the drive type and, for fixed disks, the bus the
// disk is attached by.
#include "install/files/drive_class.h"

#include <winioctl.h>

#include "common/unique_handle.h"

namespace norvale {
namespace {

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Builds the root form "X:\" with its terminator, which GetDriveTypeW and GetDiskFreeSpaceExW both
// take; a letter 'd' gives L"d:\\".
void RootOf(wchar_t letter, wchar_t (&root)[4]) {
  root[0] = letter;
  root[1] = L':';
  root[2] = L'\\';
  root[3] = L'\0';
}

const int kBusIeee1394 = 4;  // BusType1394
const int kBusUsb = 7;       // BusTypeUsb
const DWORD kDescriptorBufferSize = 551;

}  // namespace

bool IsInternalFromFacts(UINT drive_type, std::optional<int> bus_type) {
  if (drive_type != DRIVE_FIXED && drive_type != DRIVE_RAMDISK) return false;
  // With no bus known, DRIVE_FIXED and DRIVE_RAMDISK count as internal.
  if (!bus_type) return true;  // a disk we cannot ask is taken to be internal
  return *bus_type != kBusUsb && *bus_type != kBusIeee1394;
}

int DriveClassFromFacts(wchar_t letter, UINT drive_type, std::optional<int> bus_type) {
  // A non-letter is internal, the same answer GetDriveClass gives.
  if (!IsDriveLetter(letter)) return kDriveInternal;
  switch (drive_type) {
    case DRIVE_REMOVABLE: return kDriveRemovable;
    case DRIVE_REMOTE: return kDriveRemote;
    case DRIVE_CDROM: return kDriveCdRom;
    case DRIVE_RAMDISK: return kDriveRamDisk;
    // Only DRIVE_FIXED can still be internal here; DRIVE_UNKNOWN or DRIVE_NO_ROOT_DIR fail
    // IsInternalFromFacts and come out removable. For 'E', DRIVE_FIXED and bus 7 (USB):
    // IsInternalFromFacts returns false, so the result is kDriveRemovable.
    default: return IsInternalFromFacts(drive_type, bus_type) ? kDriveInternal : kDriveRemovable;
  }
}

UINT DriveTypeOf(wchar_t letter) {
  wchar_t root[4];
  RootOf(letter, root);
  return GetDriveTypeW(root);
}

std::optional<int> DriveBusType(wchar_t letter) {
  wchar_t device[] = L"\\\\.\\A:";
  // Index 4 is the 'A' in "\\.\A:", so this opens the volume device of the given letter rather
  // than its root folder.
  device[4] = letter;
  UniqueFile volume(CreateFileW(device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!volume) return std::nullopt;
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  // Aligned for the STORAGE_DEVICE_DESCRIPTOR that the cast at 169 reads from it.
  alignas(STORAGE_DEVICE_DESCRIPTOR) BYTE buffer[kDescriptorBufferSize] = {};
  DWORD returned = 0;
  if (!DeviceIoControl(volume.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer,
                       sizeof(buffer), &returned, nullptr))
    return std::nullopt;
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer);
  // A reply too short to reach BusType gives nothing, so no field past the returned bytes is read.
  if (returned < offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(descriptor->BusType))
    return std::nullopt;
  return static_cast<int>(descriptor->BusType);
}

std::optional<unsigned long long> DriveFreeBytes(wchar_t letter) {
  wchar_t root[4];
  RootOf(letter, root);
  ULARGE_INTEGER free_to_caller = {};
  if (!GetDiskFreeSpaceExW(root, &free_to_caller, nullptr, nullptr)) return std::nullopt;
  return free_to_caller.QuadPart;
}

bool IsInternalDisk(wchar_t letter) {
  UINT type = DriveTypeOf(letter);
  // Other drive types return before the device is opened.
  if (type != DRIVE_FIXED && type != DRIVE_RAMDISK) return false;
  return IsInternalFromFacts(type, DriveBusType(letter));
}

int GetDriveClass(wchar_t letter) {
  if (!IsDriveLetter(letter)) return kDriveInternal;
  UINT type = DriveTypeOf(letter);
  // The device is only opened for drives whose type leaves the question open.
  if (type == DRIVE_REMOVABLE || type == DRIVE_REMOTE || type == DRIVE_CDROM || type == DRIVE_RAMDISK)
    return DriveClassFromFacts(letter, type, std::nullopt);
  // Here type is DRIVE_FIXED, DRIVE_UNKNOWN or DRIVE_NO_ROOT_DIR; only a fixed disk not on USB or
  // IEEE 1394, or one whose bus cannot be read, is internal.
  return IsInternalDisk(letter) ? kDriveInternal : kDriveRemovable;
}

}  // namespace norvale
