// Thin 7-Zip stream wrappers of a Win32 file handle: the archive read by the
// codec library and each extracted file it writes.
#pragma once

#include "common/unique_handle.h"
#include "payload/sevenzip.h"

namespace norvale {

class CInFileStream final : public CComObject<CInFileStream, IInStream, IStreamGetSize> {
 public:
  // Opens an existing file for reading, shared for reading.
  bool Open(const wchar_t* path);
  // Reads through a duplicate of `file`, which keeps its share mode.
  bool Attach(HANDLE file);

  void* FindInterface(REFIID iid);
  Z7_IFACE_COM7_IMP(ISequentialInStream)
  Z7_IFACE_COM7_IMP(IInStream)
  Z7_IFACE_COM7_IMP(IStreamGetSize)

 private:
  UniqueFile file_;
};

class COutFileStream final : public CComObject<COutFileStream, IOutStream> {
 public:
  // Creates (or truncates) the file: write access, shared read, normal attributes.
  bool Create(const wchar_t* path);
  HANDLE handle() const { return file_.get(); }
  UInt64 bytes_written() const { return bytes_written_; }
  // Closes the file; the Win32 error of a failing close as an HRESULT.
  HRESULT Close();
  // Closes the file `path` names and returns a read handle to it that denies
  // writing and deletion to everyone else (HoldWrittenFile); empty when
  // someone got in between.
  UniqueFile CloseHolding(const wchar_t* path);

  void* FindInterface(REFIID iid);
  Z7_IFACE_COM7_IMP(ISequentialOutStream)
  Z7_IFACE_COM7_IMP(IOutStream)

 private:
  UniqueFile file_;
  UInt64 bytes_written_ = 0;
};

}  // namespace norvale
