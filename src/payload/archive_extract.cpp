// Loading the archive library and running one extraction through it.
#include "payload/archive_extract.h"

#include <new>
#include <string>

#include "common/install_log.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "payload/archive_callbacks.h"
#include "payload/archive_paths.h"
#include "payload/file_streams.h"

namespace norvale {
namespace {

// The 7z format handler of the archive library.
const GUID kClsid7zFormat = {0x23170F69, 0x40C1, 0x278A,
                             {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};

using CreateObjectFunc = HRESULT(WINAPI*)(const GUID* class_id, const GUID* interface_id,
                                          void** out);

// How far into the file the reader may look for the archive's start.
constexpr UInt64 kMaxStartScan = 1 << 23;

// The process-wide handle: loaded by the install worker, freed at its end.
UniqueModule& CodecLibrary() {
  static UniqueModule library;
  return library;
}

CreateObjectFunc FindCreateObject() {
  if (!CodecLibrary()) return nullptr;
  return reinterpret_cast<CreateObjectFunc>(
      reinterpret_cast<void*>(GetProcAddress(CodecLibrary().get(), "CreateObject")));
}

// Tells the 7z handler how many threads its decoder may use, so that the count
// is ours and not whatever the library was built to pick. A library built
// without threads has no ISetProperties; it still extracts, on one thread.
bool SetDecoderThreads(IInArchive* archive, UInt32 threads) {
  CMyComPtr<ISetProperties> properties;
  if (archive->QueryInterface(IID_ISetProperties, reinterpret_cast<void**>(&properties)) != S_OK)
    return false;
  const wchar_t* names[] = {L"mt"};
  PROPVARIANT value{};
  value.vt = VT_UI4;
  value.ulVal = threads;
  return properties->SetProperties(names, &value, 1) == S_OK;
}

}  // namespace

uint32_t ProcessorsOfThisProcess() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  uint32_t count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
  }
  return count == 0 ? 1 : count;
}

bool LoadCodecLibrary(const wchar_t* path) {
  if (CodecLibrary()) return true;
  CodecLibrary().reset(LoadLibraryW(path));
  return CodecLibrary().valid();
}

bool FreeCodecLibrary() {
  if (!CodecLibrary()) return false;
  return FreeLibrary(CodecLibrary().release()) != FALSE;
}

int ExtractArchive(const wchar_t* archive_path, const wchar_t* output_folder,
                   IExtractCallback* callback) {
  UniqueFile archive(CreateFileW(archive_path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!archive) {
    CreateFolderTree(output_folder);
    return -1;
  }
  return ExtractArchiveFrom(archive.get(), archive_path, output_folder, callback, nullptr);
}

int ExtractArchiveFrom(HANDLE archive_file, const wchar_t* archive_path,
                       const wchar_t* output_folder, IExtractCallback* callback,
                       std::vector<UniqueFile>* held_files, uint32_t decoder_threads) {
  const std::wstring folder = output_folder;
  CreateFolderTree(folder);

  const CreateObjectFunc create_object = FindCreateObject();
  if (create_object == nullptr) return -1;
  CMyComPtr<IInArchive> archive;
  if (create_object(&kClsid7zFormat, &IID_IInArchive, reinterpret_cast<void**>(&archive)) != S_OK)
    return -1;

  const UInt32 threads =
      decoder_threads == kEveryProcessor ? ProcessorsOfThisProcess() : decoder_threads;
  const bool threads_set = SetDecoderThreads(archive, threads);
  LogEvent("payload", threads_set
                          ? FormatW(L"extraction begins on up to %u decoder threads",
                                    static_cast<unsigned>(threads))
                          : std::wstring(L"extraction begins; the codec library picks its threads"));

  CInFileStream* in_stream = new (std::nothrow) CInFileStream;
  if (in_stream == nullptr) return -1;
  CMyComPtr<IInStream> in_stream_ref(in_stream);
  if (!in_stream->Attach(archive_file)) return -1;

  CArchiveOpenCallback* open_callback = new (std::nothrow) CArchiveOpenCallback;
  if (open_callback == nullptr) return -1;
  CMyComPtr<IArchiveOpenCallback> open_callback_ref(open_callback);
  if (archive->Open(in_stream, &kMaxStartScan, open_callback) != S_OK) return -1;

  CArchiveExtractCallback* extract_callback = new (std::nothrow) CArchiveExtractCallback;
  if (extract_callback == nullptr) {
    archive->Close();
    return -1;
  }
  CMyComPtr<IArchiveExtractCallback> extract_callback_ref(extract_callback);
  extract_callback->Init(archive, folder, callback, held_files);

  if (callback) callback->OnExtractStart(archive_path, output_folder);
  const HRESULT result = archive->Extract(nullptr, static_cast<UInt32>(-1), 0, extract_callback);
  // The library goes on past a damaged item and still answers S_OK; the
  // extraction as a whole has failed all the same, since a product with a
  // damaged or missing file must not be installed as if it were complete.
  const bool complete = result == S_OK && extract_callback->failed_items() == 0;
  if (callback) callback->OnExtractEnd(complete ? 1 : 0);
  archive->Close();
  return complete ? 0 : -1;
}

}  // namespace norvale
