// The hardware string's text rules: processor part, identify-data and
// descriptor serials, adapter addresses and the assembly that feeds the digest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/machine_id.h"
#include "report/machine_id_hardware.h"

namespace norvale {
namespace {

// Identify data with `serial` placed in words 10..19 the way drives store it.
std::string IdentifySerial(const std::string& serial) {
  uint8_t identify[512];
  std::memset(identify, 0, sizeof(identify));
  std::string padded = serial;
  padded.resize(20, '\0');
  for (int i = 0; i < 10; ++i) {
    identify[20 + 2 * i] = static_cast<uint8_t>(padded[2 * i + 1]);
    identify[20 + 2 * i + 1] = static_cast<uint8_t>(padded[2 * i]);
  }
  return SerialFromIdentify(identify);
}

TEST(HardwareString, IdentifySerials) {
  struct Case {
    std::string stored, serial;
    const char* why;
  } cases[] = {
      {"WD-WCC4N1234567     ", "WD-WCC4N1234567", "trailing blanks go"},
      {"   S1234", "   S1234", "leading blanks stay"},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST", "all twenty characters, high byte first"},
      {"", "", "no serial"},
  };
  for (const auto& c : cases) EXPECT_EQ(IdentifySerial(c.stored), c.serial) << c.why;
}

TEST(HardwareString, DescriptorSerials) {
  struct Case {
    std::string raw, serial;
    const char* why;
  } cases[] = {
      {"3533343434414131", "3544A41A", "hex pairs decode to 53444AA1, then pairs swap"},
      {"3 3 4142", "00BA", "blanks count as zero digits"},
      {"W-DWCC4N", "-WWDCCN4", "not hex: the raw text, pairs swapped"},
      {"GHIJK", "HGJIK", "raw text of odd length keeps its last character"},
      {"0102", "1020", "hex giving unprintable bytes: the raw text instead"},
      {std::string("AB\x01", 3), "", "raw text with an unprintable character: nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeStorageSerial(c.raw), c.serial) << c.why;
}

TEST(HardwareString, ProcessorAndAdapters) {
  // "GenuineIntel" in EBX, EDX, ECX order.
  EXPECT_EQ(FormatProcessorPart(0x756e6547, 0x49656e69, 0x6c65746e, 0x0fabfbff),
            "GenuineIntel:0fabfbff");
  const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  EXPECT_EQ(FormatAdapterAddress(mac), "001A2B3C4D5E");
  EXPECT_EQ(LowestAddress({"00AA00000001", "000000000002", ""}), "000000000002");
  EXPECT_EQ(LowestAddress({"000000000002", "00AA00000001"}), "000000000002");
  EXPECT_EQ(LowestAddress({"", ""}), "");
}

TEST(HardwareString, AssemblyFeedsTheDigest) {
  const std::string cpu = "GenuineIntel:0fabfbff";
  // A padded serial gives the identifier of the unpadded one; a leading blank does not.
  EXPECT_EQ(DigestText(AssembleHardwareString(cpu, "S1234   ", "001A2B3C4D5E")),
            DigestText(AssembleHardwareString(cpu, "S1234", "001A2B3C4D5E")));
  EXPECT_NE(DigestText(AssembleHardwareString(cpu, " S1234", "001A2B3C4D5E")),
            DigestText(AssembleHardwareString(cpu, "S1234", "001A2B3C4D5E")));
  EXPECT_EQ(AssembleHardwareString(cpu, "S1234 ", "001A2B3C4D5E"), cpu + "S1234001A2B3C4D5E");
  EXPECT_EQ(AssembleHardwareString(std::string(5000, 'x'), "", "").size(), kHardwareStringMax);
  // What this machine answers always starts with the processor part.
  std::string here = ReadHardwareString();
  EXPECT_EQ(here.rfind(ReadProcessorPart(), 0), 0u);
  EXPECT_FALSE(here.empty());
}

}  // namespace
}  // namespace norvale
