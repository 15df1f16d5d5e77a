// The file streams handed to the codec library. Errors travel as HRESULTs of
// the Win32 error, as the library expects.
#include "payload/file_streams.h"

#include "payload/held_file.h"

namespace norvale {
namespace {

// Wraps the thread's last Win32 error as an HRESULT, the form the codec library expects.
HRESULT LastErrorResult() { return HresultFromError(GetLastError()); }

// Origins 0 to 2 are passed to SetFilePointerEx as they stand (FILE_BEGIN, FILE_CURRENT,
// FILE_END); anything higher is refused before Win32 sees it. `new_position` may be null.
HRESULT SeekFile(HANDLE file, Int64 offset, UInt32 origin, UInt64* new_position) {
  if (origin > FILE_END) return STG_E_INVALIDFUNCTION;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(file, distance, &position, origin)) return LastErrorResult();
  if (new_position) *new_position = static_cast<UInt64>(position.QuadPart);
  return S_OK;
}

}  // namespace

bool CInFileStream::Open(const wchar_t* path) {
  file_.reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  return file_.valid();
}

// The stream closes only its duplicate, so the caller's handle stays open. Both handles refer to
// the same file object, so this stream's reads and seeks also move the caller's file position.
bool CInFileStream::Attach(HANDLE file) {
  HANDLE duplicate = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &duplicate, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return false;
  file_.reset(duplicate);
  return true;
}

// One IInStream pointer answers IUnknown, ISequentialInStream and IInStream; any other interface
// gets null.
void* CInFileStream::FindInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_ISequentialInStream || iid == IID_IInStream)
    return static_cast<IInStream*>(this);
  if (iid == IID_IStreamGetSize) return static_cast<IStreamGetSize*>(this);
  return nullptr;
}

// The byte count is passed back even on failure. A count of 0 with S_OK means the end of the file.
Z7_COM7F_IMF(CInFileStream::Read(void* data, UInt32 size, UInt32* processed_size)) {
  DWORD read = 0;
  const BOOL ok = ReadFile(file_.get(), data, size, &read, nullptr);
  if (processed_size) *processed_size = read;
  return ok ? S_OK : LastErrorResult();
}

Z7_COM7F_IMF(CInFileStream::Seek(Int64 offset, UInt32 seek_origin, UInt64* new_position)) {
  return SeekFile(file_.get(), offset, seek_origin, new_position);
}

Z7_COM7F_IMF(CInFileStream::GetSize(UInt64* size)) {
  LARGE_INTEGER file_size;
  if (!GetFileSizeEx(file_.get(), &file_size)) return LastErrorResult();
  *size = static_cast<UInt64>(file_size.QuadPart);
  return S_OK;
}

// CREATE_ALWAYS truncates an existing file; the byte count restarts at 0 for the new file.
bool COutFileStream::Create(const wchar_t* path) {
  file_.reset(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  bytes_written_ = 0;
  return file_.valid();
}

// The handle is released before CloseHandle, so the UniqueFile cannot close it again; a second
// Close answers S_OK.
HRESULT COutFileStream::Close() {
  if (!file_) return S_OK;
  const HANDLE handle = file_.release();
  return CloseHandle(handle) ? S_OK : LastErrorResult();
}

// The size comes from the handle rather than bytes_written_, so seeks and SetSize are counted.
// HoldWrittenFile closes `file_`.
UniqueFile COutFileStream::CloseHolding(const wchar_t* path) {
  LARGE_INTEGER size = {};
  if (!file_ || !GetFileSizeEx(file_.get(), &size)) return {};
  return HoldWrittenFile(&file_, path, static_cast<uint64_t>(size.QuadPart));
}

void* COutFileStream::FindInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_ISequentialOutStream || iid == IID_IOutStream)
    return static_cast<IOutStream*>(this);
  return nullptr;
}

// Partial counts are added even when WriteFile fails.
Z7_COM7F_IMF(COutFileStream::Write(const void* data, UInt32 size, UInt32* processed_size)) {
  DWORD written = 0;
  const BOOL ok = WriteFile(file_.get(), data, size, &written, nullptr);
  bytes_written_ += written;
  if (processed_size) *processed_size = written;
  return ok ? S_OK : LastErrorResult();
}

Z7_COM7F_IMF(COutFileStream::Seek(Int64 offset, UInt32 seek_origin, UInt64* new_position)) {
  return SeekFile(file_.get(), offset, seek_origin, new_position);
}

// Saves the position, cuts or extends the file at `new_size`, then seeks back. At 100, SetSize(40)
// leaves the position at 100, past the end. A truncation error is reported ahead of a restore
// error.
Z7_COM7F_IMF(COutFileStream::SetSize(UInt64 new_size)) {
  UInt64 current = 0;
  HRESULT hr = SeekFile(file_.get(), 0, FILE_CURRENT, &current);
  if (hr != S_OK) return hr;
  hr = SeekFile(file_.get(), static_cast<Int64>(new_size), FILE_BEGIN, nullptr);
  if (hr != S_OK) return hr;
  const bool truncated = SetEndOfFile(file_.get()) != FALSE;
  const HRESULT truncate_result = truncated ? S_OK : LastErrorResult();
  hr = SeekFile(file_.get(), static_cast<Int64>(current), FILE_BEGIN, nullptr);
  return truncate_result != S_OK ? truncate_result : hr;
}

}  // namespace norvale
