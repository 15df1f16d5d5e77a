// Fixture resources of the payload tests and small file helpers.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {
namespace test {

// Resource ids of payload_fixtures.rc (type "FILE"), in the order the build lists them.
enum FixtureId {
  kSampleBin = 1000,   // plain bytes without the container magic
  kSampleAmzl,         // sample.bin packed by amzlpack
  kCodecAmzl,          // 7z.dll packed by amzlpack, as the installer carries it
  kVersion2Amzl,       // sample.amzl with version 2
  kDigestBadAmzl,      // sample.amzl with a wrong digest
  kMagicShort,         // the magic and eight more bytes
  kTree7z,             // nested folders, an empty folder, three files
  kEmpty7z,            // no items
  kEncrypted7z,        // encrypted data, plain headers
  kEncryptedHeaders7z, // encrypted data and headers
  kClimbParent7z,      // root.txt renamed "../payload_evil_parent.txt"
  kClimbNested7z,      // "a/../../payload_evil_nested.txt"
  kClimbAbsolute7z,    // "/payload_evil_absolute.txt"
  kClimbDrive7z,       // "C:\payload_evil_drive.txt"
  kChunked7z,          // eight files in independent 1 MB LZMA2 blocks
};

// The bytes of one fixture resource of this test program.
std::string FixtureBytes(int id);

std::string ReadFileBytes(const std::wstring& path);  // empty when missing
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

}  // namespace test
}  // namespace norvale
