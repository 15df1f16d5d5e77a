// The hardware string behind the machine identifier: processor, first disk
// serial and lowest network adapter address. Assembly and decoding are plain
// functions; the device queries answer nothing where the platform lacks them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvale {

constexpr size_t kHardwareStringMax = 4096;  // bytes, longer text is cut

// "vendor:features" from CPUID leaf 0 (EBX, EDX, ECX) and leaf 1 (EDX).
std::string FormatProcessorPart(uint32_t ebx, uint32_t edx, uint32_t ecx, uint32_t features_edx);
// Processor part, disk serial without trailing blanks, adapter address.
std::string AssembleHardwareString(const std::string& processor, const std::string& disk_serial,
                                   const std::string& adapter);

// Serial of ATA identify data: words 10 to 19, high byte first, trailing blanks
// removed; stops at a NUL. `identify` holds at least 512 bytes.
std::string SerialFromIdentify(const uint8_t* identify);
// Serial text of a storage device descriptor: hex pairs decoded when they all
// are hex and give printable bytes, else the raw printable text; then each
// adjacent pair of characters swapped.
std::string DecodeStorageSerial(const std::string& raw);
std::string StripTrailingBlanks(std::string text);

// "%02X" x 6 of an adapter's station address.
std::string FormatAdapterAddress(const uint8_t address[6]);
// The address that sorts lowest (ordinal), empty for none.
std::string LowestAddress(const std::vector<std::string>& addresses);

// The device queries, in the fixed order; each yields an empty text when the
// platform does not answer.
std::string ReadProcessorPart();
std::string ReadDiskSerial();      // first of the four disk methods that answers
std::string ReadAdapterAddress();  // first of the two adapter methods that answers
std::string ReadHardwareString();

}  // namespace norvale
