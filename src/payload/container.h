// The "amzl" compressed resource container: a 32-byte header, five LZMA
// coder property bytes and a raw LZMA stream, checked against an MD5 digest.
// Also the extraction of the installer's own resources to files.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace norvale {

// Results of the container decoder. Internal: callers of ExtractResource only
// see success or failure.
enum ContainerResult : int {
  kContainerWritten = 0,
  kContainerDecoderError = 100,    // the LZMA decoder reported an error
  kContainerNotContainer = 101,    // fewer than 32 bytes, or the magic is wrong
  kContainerNewerVersion = 102,    // version above 1
  kContainerSizeMismatch = 103,    // payload size plus 32 differs from the block size
  kContainerDigestMismatch = 104,  // MD5 of the decoded bytes differs from the digest
  kContainerLengthMismatch = 105,  // decoded length differs from the decoded size
  kContainerNoBuffer = 106,        // no input, decoded size 0, or no buffer of that size
  kContainerCreateFailed = 107,    // the output file cannot be created
  kContainerWriteFailed = 108,     // writing the output file failed or was short
};

constexpr size_t kContainerHeaderSize = 32;
constexpr size_t kContainerPropsSize = 5;
constexpr uint32_t kContainerMagic = 0x6C7A6D61;  // "amzl" read as a little-endian integer
constexpr uint32_t kContainerMaxVersion = 1;

// The header fields, read from the block as little-endian integers.
struct ContainerHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t decoded_size;
  uint32_t payload_size;
  uint8_t digest[16];
};

// True when the block begins with the four magic bytes, whatever follows.
bool StartsWithContainerMagic(const void* data, size_t size);

// 0 when the block is at least a header long, carries the magic and a version
// below 2; 101 for a short block or a wrong magic; 102 for a newer version.
int IsContainer(const void* data, size_t size);

// Decodes and checks the block in memory. On 0 `out` holds exactly
// `out_size` (the decoded size) bytes. Never touches a file.
int DecodeContainer(const void* data, size_t size, std::unique_ptr<uint8_t[]>* out,
                    size_t* out_size);

// Decodes the block and writes the result to `path`; a code of ContainerResult.
// A file this call created and could not fill is removed again.
int DecodeContainerToFile(const void* data, size_t size, const wchar_t* path);

// Writes the resource `type`/`id` of `module` to `path`: decoded when it is a
// container, as it is when it does not start with the container magic. A
// block that starts with the magic but cannot be decoded is a failure and
// leaves no file at `path`. False also when the resource is missing (then
// nothing is touched) or the file cannot be written.
bool ExtractResourceFromModule(HMODULE module, const wchar_t* type, int id, const wchar_t* path);

// The same for the installer's own module.
bool ExtractResource(const wchar_t* type, int id, const wchar_t* path);

}  // namespace norvale
