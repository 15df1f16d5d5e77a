// Plain text rules of the hardware string: processor part, disk serial
// decoding, adapter address and the assembly of the three.
#include "report/machine_id_hardware.h"

#include <cstring>

#include "common/wstr.h"

namespace norvale {
namespace {

bool IsPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hex pairs to bytes; nothing when a character is not hex or a byte is neither
// NUL nor printable. A NUL byte ends the text, like the terminator it is.
bool DecodeHexPairs(const std::string& raw, std::string* out) {
  std::string decoded;
  bool ended = false;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    char hi = static_cast<char>(tolower(static_cast<unsigned char>(raw[i])));
    char lo = static_cast<char>(tolower(static_cast<unsigned char>(raw[i + 1])));
    if (hi == ' ') hi = '0';
    if (lo == ' ') lo = '0';
    int h = HexValue(hi), l = HexValue(lo);
    if (h < 0 || l < 0) return false;
    unsigned char byte = static_cast<unsigned char>(h * 16 + l);
    if (byte != 0 && !IsPrintable(byte)) return false;
    if (byte == 0) ended = true;
    if (!ended) decoded.push_back(static_cast<char>(byte));
  }
  // An odd last character cannot form a pair; it must still be hex.
  if (raw.size() % 2 != 0) {
    char last = static_cast<char>(tolower(static_cast<unsigned char>(raw.back())));
    if (last != ' ' && HexValue(last) < 0) return false;
  }
  *out = decoded;
  return true;
}

}  // namespace

std::string FormatProcessorPart(uint32_t ebx, uint32_t edx, uint32_t ecx, uint32_t features_edx) {
  char vendor[13] = {};
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  return FormatA("%s:%08x", vendor, features_edx);
}

std::string StripTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string AssembleHardwareString(const std::string& processor, const std::string& disk_serial,
                                   const std::string& adapter) {
  std::string text = processor + StripTrailingBlanks(disk_serial) + adapter;
  if (text.size() > kHardwareStringMax) text.resize(kHardwareStringMax);
  return text;
}

std::string SerialFromIdentify(const uint8_t* identify) {
  std::string serial;
  for (int word = 10; word < 20; ++word) {
    const uint8_t* p = identify + 2 * word;
    serial.push_back(static_cast<char>(p[1]));  // identify words are stored low byte first
    serial.push_back(static_cast<char>(p[0]));
  }
  size_t nul = serial.find('\0');
  if (nul != std::string::npos) serial.resize(nul);
  return StripTrailingBlanks(serial);
}

std::string DecodeStorageSerial(const std::string& raw) {
  std::string text;
  if (!DecodeHexPairs(raw, &text)) {
    text.clear();
    for (char c : raw) {
      if (!IsPrintable(static_cast<unsigned char>(c))) {
        text.clear();
        break;
      }
      text.push_back(c);
    }
  }
  // Descriptors report the serial with the bytes of each word exchanged; a
  // last unpaired character stays where it is.
  for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  return text;
}

std::string FormatAdapterAddress(const uint8_t a[6]) {
  return FormatA("%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
}

std::string LowestAddress(const std::vector<std::string>& addresses) {
  std::string lowest;
  for (const auto& address : addresses) {
    if (address.empty()) continue;
    if (lowest.empty() || std::strcmp(address.c_str(), lowest.c_str()) < 0) lowest = address;
  }
  return lowest;
}

}  // namespace norvale
