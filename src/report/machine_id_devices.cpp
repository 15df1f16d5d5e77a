// The device queries behind the hardware string: CPUID, four ways to a disk
// serial, two ways to an adapter address. Every handle is closed whatever the
// answer; a device that does not answer is skipped.
#include <windows.h>
#include <winioctl.h>
#include <nb30.h>
#include <cpuid.h>

#include <cstring>
#include <vector>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "report/machine_id_hardware.h"

namespace norvale {
namespace {

// For each disk method in turn, drives 0 to 15 are tried, starting at PhysicalDrive0.
constexpr int kMaxDrives = 16;
// This is the size of one ATA identify sector; its serial words occupy bytes 20 to 39.
constexpr DWORD kIdentifySize = 512;
// SENDCMDOUTPARAMS: buffer size (4) and driver status (12) before the data.
constexpr size_t kCmdOutHeader = 16;
// SENDCMDINPARAMS packed: size, eight IDE registers, drive number, 3 + 16 reserved, 1 data.
constexpr size_t kCmdInSize = 33;
constexpr size_t kRegsOffset = 4;    // IDEREGS within SENDCMDINPARAMS
constexpr size_t kDriveOffset = 12;  // bDriveNumber within SENDCMDINPARAMS
// SRB_IO_CONTROL: header length, "SCSIDISK", time-out, control code, return code, length.
constexpr size_t kSrbSize = 28;
constexpr DWORD kScsiMiniportIdentify = 0x001B0501;
constexpr DWORD kIoctlScsiMiniport = 0x0004D008;  // IOCTL_SCSI_MINIPORT
constexpr DWORD kNdisQueryGlobalStats = 0x00170002;
constexpr DWORD kOidPermanentAddress = 0x01010101;
const char kNetworkCardsKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards";

// Writes the value in host byte order through memcpy, so the packed offsets need no alignment.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

UniqueFile OpenDevice(const std::wstring& name, DWORD access, DWORD share) {
  return UniqueFile(
      CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::wstring PhysicalDrive(int n) { return FormatW(L"\\\\.\\PhysicalDrive%d", n); }

// The call is synchronous (no OVERLAPPED). `returned` may be null, and when it is not, it gets the
// byte count even if the call fails.
bool Ioctl(HANDLE device, DWORD code, void* in, DWORD in_size, void* out, DWORD out_size,
           DWORD* returned) {
  DWORD got = 0;
  BOOL ok = DeviceIoControl(device, code, in, in_size, out, out_size, &got, nullptr);
  if (returned) *returned = got;
  return ok != FALSE;
}

// Reports the driver's IDE device map. SmartIdentifySerial treats an empty map as no drive, while
// SmartPlainSerial ignores the map.
bool SmartVersion(HANDLE device, uint8_t* device_map) {
  GETVERSIONINPARAMS version = {};
  DWORD got = 0;
  if (!Ioctl(device, SMART_GET_VERSION, nullptr, 0, &version, sizeof(version), &got)) return false;
  *device_map = version.bIDEDeviceMap;
  return true;
}

// SMART identify, addressing the drive by number and head register.
std::string SmartIdentifySerial(int n) {
  // Read and write access are requested because SMART_RCV_DRIVE_DATA is sent through this handle;
  // if the open fails, the drive is skipped.
  UniqueFile device = OpenDevice(PhysicalDrive(n), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!device) return {};
  uint8_t map = 0;
  if (!SmartVersion(device.get(), &map) || map == 0) return {};
  uint8_t in[kCmdInSize] = {};
  Put32(in, kIdentifySize);
  uint8_t* regs = in + kRegsOffset;
  regs[1] = 1;                                  // sector count
  regs[2] = 1;                                  // sector number
  regs[5] = static_cast<uint8_t>(0xA0 | ((n & 1) << 4));  // drive/head
  regs[6] = ((map >> n) & 0x10) ? 0xA1 : 0xEC;  // ATAPI identify or identify
  // For example, drive 3 gets drive/head 0xB0 (0xA0 with bit 4 set for an odd drive) and drive
  // number 3.
  in[kDriveOffset] = static_cast<uint8_t>(n);
  std::vector<uint8_t> out(kCmdOutHeader + kIdentifySize);  // 528 bytes
  if (!Ioctl(device.get(), SMART_RCV_DRIVE_DATA, in, sizeof(in), out.data(),
             static_cast<DWORD>(out.size()), nullptr))
    return {};
  return SerialFromIdentify(out.data() + kCmdOutHeader);
}

// Identify through the SCSI miniport of controller n, targets 0 and 1.
std::string ScsiIdentifySerial(int n) {
  UniqueFile device = OpenDevice(FormatW(L"\\\\.\\Scsi%d:", n), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!device) return {};
  // The command's single data byte is left out of the input: 28 + 33 - 1 = 60.
  const DWORD in_size = kSrbSize + kCmdInSize - 1;                      // 60
  const DWORD out_size = kSrbSize + kCmdOutHeader + 1 + kIdentifySize;  // 557
  for (int target = 0; target < 2; ++target) {
    // Each target gets a freshly zeroed buffer, because the previous answer overwrote the same
    // bytes that serve as input.
    std::vector<uint8_t> buffer(out_size, 0);
    Put32(buffer.data(), kSrbSize);
    std::memcpy(buffer.data() + 4, "SCSIDISK", 8);
    Put32(buffer.data() + 12, 10000);
    Put32(buffer.data() + 16, kScsiMiniportIdentify);
    // 529 is the 16-byte output header, one byte and the 512-byte sector, all following the SRB
    // header.
    Put32(buffer.data() + 24, kCmdOutHeader + 1 + kIdentifySize);  // 529
    uint8_t* cmd = buffer.data() + kSrbSize;
    cmd[kRegsOffset + 6] = 0xEC;
    cmd[kDriveOffset] = static_cast<uint8_t>(target);
    if (!Ioctl(device.get(), kIoctlScsiMiniport, buffer.data(), in_size, buffer.data(), out_size,
               nullptr))
      continue;
    // The answer lands in the same buffer, 44 bytes in: after the 28-byte SRB header and the
    // 16-byte output header.
    const uint8_t* identify = buffer.data() + kSrbSize + kCmdOutHeader;
    if (identify[2 * 27] == 0) continue;  // no model number: not a real answer
    std::string serial = SerialFromIdentify(identify);
    if (!serial.empty()) return serial;
  }
  return {};
}

// The serial text of the storage device descriptor, opened without access rights.
std::string StorageDescriptorSerial(int n) {
  UniqueFile device = OpenDevice(PhysicalDrive(n), 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!device) return {};
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<uint8_t> out(10000, 0);
  DWORD got = 0;
  if (!Ioctl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), out.data(),
             static_cast<DWORD>(out.size()), &got))
    return {};
  // The fixed descriptor must be fully returned before its offset field is read, and got cannot
  // exceed the buffer.
  if (got < sizeof(STORAGE_DEVICE_DESCRIPTOR) || got > out.size()) return {};
  auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(out.data());
  DWORD offset = descriptor->SerialNumberOffset;
  // An offset at or beyond got would point outside the returned bytes.
  if (offset == 0 || offset >= got) return {};
  const char* text = reinterpret_cast<const char*>(out.data() + offset);
  // The serial may lack a terminator inside the returned bytes, so strnlen bounds it.
  return DecodeStorageSerial(std::string(text, strnlen(text, got - offset)));
}

// SMART identify with a zero input apart from the command register.
std::string SmartPlainSerial(int n) {
  // Unlike SmartIdentifySerial, this also shares delete, and the version call only has to succeed.
  UniqueFile device = OpenDevice(PhysicalDrive(n), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!device) return {};
  uint8_t map = 0;
  if (!SmartVersion(device.get(), &map)) return {};
  uint8_t in[kCmdInSize] = {};
  // Only the command register is set, so every drive is sent drive number 0 and zero sector
  // fields.
  in[kRegsOffset + 6] = 0xEC;
  // The buffer is sized 33 + 512 but read from offset 16, so the 512 identify bytes still fit.
  std::vector<uint8_t> out(kCmdInSize + kIdentifySize);  // 545 bytes
  if (!Ioctl(device.get(), SMART_RCV_DRIVE_DATA, in, sizeof(in), out.data(),
             static_cast<DWORD>(out.size()), nullptr))
    return {};
  return SerialFromIdentify(out.data() + kCmdOutHeader);
}

// Trailing blanks are stripped first, so a serial of only spaces counts as no answer and the next
// drive is tried.
std::string FirstDriveSerial(std::string (*method)(int)) {
  for (int n = 0; n < kMaxDrives; ++n) {
    std::string serial = StripTrailingBlanks(method(n));
    if (!serial.empty()) return serial;
  }
  return {};
}

std::string NdisPermanentAddress(const std::string& service) {
  // The device is named by the card's service name: service "abc" opens "\\.\abc", with no access
  // rights requested.
  UniqueFile device(CreateFileA(("\\\\.\\" + service).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
  if (!device) return {};
  DWORD oid = kOidPermanentAddress;
  uint8_t address[256] = {};
  DWORD got = 0;
  // Fewer than six returned bytes cannot hold a station address, so this adapter yields nothing.
  if (!Ioctl(device.get(), kNdisQueryGlobalStats, &oid, sizeof(oid), address, sizeof(address),
             &got) ||
      got < 6)
    return {};
  return FormatAdapterAddress(address);
}

std::string NetworkCardsAddress() {
  UniqueHkey cards;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kNetworkCardsKey, 0, KEY_READ, cards.put()) !=
      ERROR_SUCCESS)
    return {};
  std::vector<std::string> addresses;
  char name[256];
  // Enumeration stops at the first failure, which after the last card is ERROR_NO_MORE_ITEMS.
  // name_size is reset on each pass because the call overwrites it.
  for (DWORD i = 0;; ++i) {
    DWORD name_size = sizeof(name);
    if (RegEnumKeyExA(cards.get(), i, name, &name_size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    UniqueHkey card;
    if (RegOpenKeyExA(cards.get(), name, 0, KEY_QUERY_VALUE, card.put()) != ERROR_SUCCESS) continue;
    char service[256] = {};
    // One byte is held back in a zeroed buffer, so the name stays terminated even if it was stored
    // without a terminator.
    DWORD size = sizeof(service) - 1;
    DWORD type = 0;
    if (RegQueryValueExA(card.get(), "ServiceName", nullptr, &type,
                         reinterpret_cast<BYTE*>(service), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      continue;
    // An adapter that does not answer adds an empty text, which LowestAddress skips.
    addresses.push_back(NdisPermanentAddress(service));
  }
  // Taking the lowest address makes the result independent of the order in which cards are
  // enumerated.
  return LowestAddress(addresses);
}

std::string NetbiosAddress() {
  LANA_ENUM lanas = {};
  NCB ncb = {};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  ncb.ncb_length = sizeof(lanas);
  // Only the first LAN adapter number is used; an empty enumeration gives no address.
  if (Netbios(&ncb) != NRC_GOODRET || lanas.length == 0) return {};
  ncb = {};
  ncb.ncb_command = NCBRESET;
  ncb.ncb_lana_num = lanas.lana[0];
  if (Netbios(&ncb) != NRC_GOODRET) return {};
  uint8_t status[600] = {};
  ncb = {};
  ncb.ncb_command = NCBASTAT;
  ncb.ncb_lana_num = lanas.lana[0];
  // The name "*" padded with blanks to NCBNAMSZ characters asks for the local adapter's status.
  std::memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
  ncb.ncb_buffer = status;
  ncb.ncb_length = sizeof(status);
  if (Netbios(&ncb) != NRC_GOODRET) return {};
  // ADAPTER_STATUS begins with the six-byte adapter address.
  return FormatAdapterAddress(status);
}

}  // namespace

std::string ReadProcessorPart() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return {};
  // Leaf 0 returns the vendor text in EBX, EDX and ECX, in that order, so these are saved before
  // leaf 1 overwrites the registers.
  unsigned int vendor_ebx = ebx, vendor_edx = edx, vendor_ecx = ecx;
  unsigned int features = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) features = edx;
  return FormatProcessorPart(vendor_ebx, vendor_edx, vendor_ecx, features);
}

std::string ReadDiskSerial() {
  // The order decides which serial wins: a method is tried only after every drive gave nothing to
  // all earlier methods.
  static std::string (*const kMethods[])(int) = {SmartIdentifySerial, ScsiIdentifySerial,
                                                 StorageDescriptorSerial, SmartPlainSerial};
  for (auto method : kMethods) {
    std::string serial = FirstDriveSerial(method);
    if (!serial.empty()) return serial;
  }
  return {};
}

std::string ReadAdapterAddress() {
  std::string address = NetworkCardsAddress();
  if (address.empty()) address = NetbiosAddress();
  return address;
}

std::string ReadHardwareString() {
  // Any part may be empty. If all three are empty, the string is empty and ComputeMachineId falls
  // back to its fixed text.
  return AssembleHardwareString(ReadProcessorPart(), ReadDiskSerial(), ReadAdapterAddress());
}

}  // namespace norvale
