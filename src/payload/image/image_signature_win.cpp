// The installer-side entry points: open the file, check it with the built-in
// keys, and turn the verdict into the yes/no that gates loading product code.
#include <windows.h>

#include <cstring>

#include "common/unique_handle.h"
#include "payload/image/image_last_error.h"
#include "payload/image/image_signature.h"
#include "payload/image/image_verify.h"
#include "payload/image/machine_authorization_win.h"

namespace norvale {
namespace {

// Borrows the handle; closing it is left to its owner.
class CWin32FileReader final : public IImageReader {
 public:
  explicit CWin32FileReader(HANDLE file) : file_(file) {}
  bool Size(uint64_t* size) override {
    LARGE_INTEGER li;
    if (!GetFileSizeEx(file_, &li)) return false;
    *size = uint64_t(li.QuadPart);
    return true;
  }
  // Seeks, then reads until size bytes arrive. Reads go through the handle's own file pointer.
  bool ReadAt(uint64_t offset, void* data, size_t size) override {
    LARGE_INTEGER pos;
    pos.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(file_, pos, nullptr, FILE_BEGIN)) return false;
    uint8_t* out = static_cast<uint8_t*>(data);
    while (size > 0) {
      // Each request is capped because ReadFile takes a 32-bit count. A zero-byte read (end of
      // file) fails instead of looping forever.
      DWORD chunk = size > 0x10000000u ? 0x10000000u : DWORD(size), got = 0;
      if (!ReadFile(file_, out, chunk, &got, nullptr) || got == 0) return false;
      out += got;
      size -= got;
    }
    return true;
  }

 private:
  HANDLE file_;
};

}  // namespace

bool VerifyImageSignature(const wchar_t* path, ImageSignatureResult* result, int* verdict) {
  // Sharing read access only keeps writers from opening the file while it is checked.
  UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    if (result) result->status = kImageStatusUnreadable;
    IMAGE_FAIL("file missing or cannot be opened");
  }
  CWin32FileReader reader(file.get());
  // One timestamp serves both the machine authorization and the signature expiry, so both are
  // judged at the same instant.
  uint64_t now = CurrentFileTime();
  CRegistryMachineAuthorization machine(BuiltInImageKeys().machine, now);
  VerifyEnvironment env;
  env.keys = &BuiltInImageKeys();
  env.now = now;
  env.machine = &machine;
  return VerifyImage(reader, env, result, verdict);
}

// The stack work buffer lets the check return record strings. Expired and valid verdicts both
// count as signed.
bool CheckImageSignature(const wchar_t* path, int* kind) {
  alignas(8) uint8_t buffer[kImageWorkBufferSize];
  ImageSignatureResult result;
  result.buffer = buffer;
  result.buffer_size = sizeof(buffer);
  if (kind) *kind = kImageKindNone;
  int verdict = kImageVerdictAbsent;
  if (!VerifyImageSignature(path, &result, &verdict)) return false;
  if (verdict == kImageVerdictAbsent || verdict == kImageVerdictInvalid) return false;
  if (kind) *kind = result.kind;
  return true;
}

bool IsImageSignatureAcceptable(const wchar_t* path) {
  int kind = kImageKindNone;
  // A resource signature alone is not enough: only an appended block or a certificate entry
  // passes.
  return CheckImageSignature(path, &kind) && kind != kImageKindResource && kind != kImageKindNone;
}

}  // namespace norvale
