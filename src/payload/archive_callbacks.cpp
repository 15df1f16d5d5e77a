// Per-item work of an extraction: reading the item's facts, asking the
// installer's callback, preparing the target and finishing the written file.
#include "payload/archive_callbacks.h"

#include <new>

#include "common/wstr.h"
#include "payload/archive_paths.h"

namespace norvale {
namespace {

// The name 7-Zip's own tools give an item that has no path.
constexpr wchar_t kDefaultItemName[] = L"[Content]";

// Clears the variant on every exit, including early RINOK returns, so a returned BSTR is freed.
// Copying is deleted, so the clear runs exactly once.
class CPropVariant {
 public:
  CPropVariant() { PropVariantInit(&value_); }
  ~CPropVariant() { PropVariantClear(&value_); }
  CPropVariant(const CPropVariant&) = delete;
  CPropVariant& operator=(const CPropVariant&) = delete;
  PROPVARIANT* get() { return &value_; }
  const PROPVARIANT& operator*() const { return value_; }

 private:
  PROPVARIANT value_;
};

}  // namespace

// ---- open callback ----

void* CArchiveOpenCallback::FindInterface(REFIID iid) {
  // IUnknown resolves to the same base as IArchiveOpenCallback, so identity queries agree.
  if (iid == IID_IUnknown || iid == IID_IArchiveOpenCallback)
    return static_cast<IArchiveOpenCallback*>(this);
  if (iid == IID_ICryptoGetTextPassword) return static_cast<ICryptoGetTextPassword*>(this);
  return nullptr;
}

// Opening progress is accepted and ignored.
Z7_COM7F_IMF(CArchiveOpenCallback::SetTotal(const UInt64*, const UInt64*)) { return S_OK; }
Z7_COM7F_IMF(CArchiveOpenCallback::SetCompleted(const UInt64*, const UInt64*)) { return S_OK; }

// With no password defined it returns E_ABORT, so opening an encrypted archive stops there.
Z7_COM7F_IMF(CArchiveOpenCallback::CryptoGetTextPassword(BSTR*)) {
  return password_defined_ ? E_NOTIMPL : E_ABORT;
}

// ---- extract callback ----

void CArchiveExtractCallback::Init(IInArchive* archive, const std::wstring& output_folder,
                                   IExtractCallback* callback, std::vector<UniqueFile>* held_files) {
  archive_ = archive;
  held_files_ = held_files;
  output_folder_ = output_folder;
  callback_ = callback;
  // Reset first, so a failing GetNumberOfItems leaves the count at 0 rather than a previous
  // archive's.
  item_count_ = 0;
  archive_->GetNumberOfItems(&item_count_);
}

void* CArchiveExtractCallback::FindInterface(REFIID iid) {
  // IProgress maps to IArchiveExtractCallback as well, which is where these progress methods are
  // implemented.
  if (iid == IID_IUnknown || iid == IID_IProgress || iid == IID_IArchiveExtractCallback)
    return static_cast<IArchiveExtractCallback*>(this);
  if (iid == IID_ICryptoGetTextPassword) return static_cast<ICryptoGetTextPassword*>(this);
  return nullptr;
}

Z7_COM7F_IMF(CArchiveExtractCallback::SetTotal(UInt64)) { return S_OK; }
Z7_COM7F_IMF(CArchiveExtractCallback::SetCompleted(const UInt64*)) { return S_OK; }

// Each property may be missing (VT_EMPTY), and then it counts as undefined. Any other unexpected
// variant type fails the item with E_FAIL.
HRESULT CArchiveExtractCallback::ReadItemFacts(UInt32 index) {
  CPropVariant attributes;
  RINOK(archive_->GetProperty(index, kpidAttrib, attributes.get()))
  attributes_defined_ = (*attributes).vt == VT_UI4;
  if (!attributes_defined_ && (*attributes).vt != VT_EMPTY) return E_FAIL;
  attributes_ = attributes_defined_ ? (*attributes).ulVal : 0;

  CPropVariant is_folder;
  RINOK(archive_->GetProperty(index, kpidIsDir, is_folder.get()))
  if ((*is_folder).vt != VT_BOOL && (*is_folder).vt != VT_EMPTY) return E_FAIL;
  // Compared against VARIANT_FALSE because a true VT_BOOL is VARIANT_TRUE, not 1.
  is_folder_ = (*is_folder).vt == VT_BOOL && (*is_folder).boolVal != VARIANT_FALSE;

  CPropVariant modified;
  RINOK(archive_->GetProperty(index, kpidMTime, modified.get()))
  modified_defined_ = (*modified).vt == VT_FILETIME;
  if (!modified_defined_ && (*modified).vt != VT_EMPTY) return E_FAIL;
  if (modified_defined_) modified_ = (*modified).filetime;
  return S_OK;
}

// Expects full_path_ to have been set by GetStream for this item.
HRESULT CArchiveExtractCallback::OpenItemTarget(ISequentialOutStream** out_stream) {
  // A read-only or hidden file left by an earlier run must not stop the
  // extraction, so its attributes are cleared before it is deleted.
  if (GetFileAttributesW(full_path_.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (!SetFileAttributesW(full_path_.c_str(), FILE_ATTRIBUTE_NORMAL) ||
        !DeleteFileW(full_path_.c_str()))
      return E_ABORT;
  }
  // A nothrow new turns out-of-memory into E_OUTOFMEMORY, so no exception escapes into the codec.
  COutFileStream* stream = new (std::nothrow) COutFileStream;
  if (stream == nullptr) return E_OUTOFMEMORY;
  // The reference is taken before Create, so a failed Create releases the stream on return.
  CMyComPtr<ISequentialOutStream> stream_ref(stream);
  if (!stream->Create(full_path_.c_str())) return E_ABORT;
  // Two references now exist: out_stream_ref_ keeps one, and Detach hands the other to the codec.
  // The raw pointer is kept for handle() and closing.
  out_stream_ = stream;
  out_stream_ref_ = stream_ref;
  *out_stream = stream_ref.Detach();
  return S_OK;
}

Z7_COM7F_IMF(CArchiveExtractCallback::GetStream(UInt32 index, ISequentialOutStream** out_stream,
                                                Int32 ask_extract_mode)) {
  *out_stream = nullptr;
  out_stream_ = nullptr;
  out_stream_ref_.Release();
  index_ = index;
  item_started_ = false;
  item_answer_ = 0;

  CPropVariant path;
  RINOK(archive_->GetProperty(index, kpidPath, path.get()))
  if ((*path).vt == VT_BSTR && (*path).bstrVal != nullptr && (*path).bstrVal[0] != 0)
    item_path_ = (*path).bstrVal;
  else if ((*path).vt == VT_EMPTY || (*path).vt == VT_BSTR)
    item_path_ = kDefaultItemName;
  else
    return E_FAIL;

  // Test and skip modes get no stream; only the path is recorded.
  if (ask_extract_mode != NArchive::NExtract::NAskMode::kExtract) return S_OK;
  RINOK(ReadItemFacts(index))

  // Nothing may be written outside the output folder, whatever the archive says.
  if (!IsSafeItemPath(item_path_)) return HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);

  if (callback_) {
    item_answer_ = callback_->OnItemStart(index, item_count_, item_path_.c_str(), is_folder_,
                                          modified_defined_ ? &modified_ : nullptr);
    // Skipped items keep item_started_ false, so SetOperationResult neither sets attributes on
    // them nor reports them.
    if (item_answer_ == kExtractItemSkip) return S_OK;
    if (item_answer_ == kExtractItemAbort) return E_ABORT;
  }
  item_started_ = true;

  full_path_ = ItemOutputPath(output_folder_, item_path_);
  // A missing parent shows up as a failure to create the item below.
  CreateFolderTree(FolderOf(full_path_));
  // Folders get no stream, but SetOperationResult still applies their attributes and reports them.
  if (is_folder_) {
    CreateFolderTree(full_path_);
    return S_OK;
  }
  return OpenItemTarget(out_stream);
}

Z7_COM7F_IMF(CArchiveExtractCallback::PrepareOperation(Int32 ask_extract_mode)) {
  // Remembered so SetOperationResult applies attributes only after a real extraction.
  extract_mode_ = ask_extract_mode == NArchive::NExtract::NAskMode::kExtract;
  return S_OK;
}

Z7_COM7F_IMF(CArchiveExtractCallback::SetOperationResult(Int32 operation_result)) {
  // Item errors (a bad checksum, say) are counted but do not stop the run.
  if (operation_result != NArchive::NExtract::NOperationResult::kOK) ++failed_items_;
  // Only a file item opened by OpenItemTarget has a stream here. Its time is set as both creation
  // and last-write time while the handle is still open.
  if (out_stream_ != nullptr) {
    if (modified_defined_) SetFileTime(out_stream_->handle(), &modified_, nullptr, &modified_);
    HRESULT closed = S_OK;
    // In holding mode the file stays open in held_files_. A null handle is reported as a sharing
    // violation.
    if (held_files_ != nullptr) {
      UniqueFile held = out_stream_->CloseHolding(full_path_.c_str());
      if (held) held_files_->push_back(std::move(held));
      else closed = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    } else {
      closed = out_stream_->Close();
    }
    // The stream is dropped before any close error is returned, so no later item sees it.
    out_stream_ = nullptr;
    out_stream_ref_.Release();
    if (closed != S_OK) return closed;
  }
  // The result of SetFileAttributesW is not checked, so an attribute failure does not fail the
  // item.
  if (extract_mode_ && item_started_ && attributes_defined_)
    SetFileAttributesW(full_path_.c_str(), AttributesToApply(attributes_));
  // Reported only for items that OnItemStart did not skip, or for all extracted items when there
  // is no callback.
  if (item_started_ && callback_)
    callback_->OnItemExtracted(index_, item_count_, item_path_.c_str(), is_folder_);
  return S_OK;
}

// Same rule as the open callback: with no password defined, decrypting an item aborts.
Z7_COM7F_IMF(CArchiveExtractCallback::CryptoGetTextPassword(BSTR*)) {
  return password_defined_ ? E_NOTIMPL : E_ABORT;
}

}  // namespace norvale
