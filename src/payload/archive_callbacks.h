// The callbacks the codec library calls while opening and extracting an
// archive. Neither ever supplies a password: encrypted archives fail.
#pragma once

#include <string>
#include <vector>

#include "payload/archive_extract.h"
#include "payload/file_streams.h"
#include "payload/sevenzip.h"

namespace norvale {

class CArchiveOpenCallback final
    : public CComObject<CArchiveOpenCallback, IArchiveOpenCallback, ICryptoGetTextPassword> {
 public:
  void* FindInterface(REFIID iid);
  Z7_IFACE_COM7_IMP(IArchiveOpenCallback)
  Z7_IFACE_COM7_IMP(ICryptoGetTextPassword)

 private:
  bool password_defined_ = false;
};

class CArchiveExtractCallback final
    : public CComObject<CArchiveExtractCallback, IArchiveExtractCallback, ICryptoGetTextPassword> {
 public:
  // `archive` must stay open while the callback is in use. With `held_files`,
  // every file written is kept open there (see COutFileStream::CloseHolding).
  void Init(IInArchive* archive, const std::wstring& output_folder, IExtractCallback* callback,
            std::vector<UniqueFile>* held_files = nullptr);
  UInt64 failed_items() const { return failed_items_; }

  void* FindInterface(REFIID iid);
  Z7_IFACE_COM7_IMP(IProgress)
  Z7_IFACE_COM7_IMP(IArchiveExtractCallback)
  Z7_IFACE_COM7_IMP(ICryptoGetTextPassword)

 private:
  HRESULT ReadItemFacts(UInt32 index);
  HRESULT OpenItemTarget(ISequentialOutStream** out_stream);

  IInArchive* archive_ = nullptr;
  UInt32 item_count_ = 0;
  std::wstring output_folder_;
  IExtractCallback* callback_ = nullptr;
  std::vector<UniqueFile>* held_files_ = nullptr;

  // The current item.
  UInt32 index_ = 0;
  std::wstring item_path_;
  std::wstring full_path_;
  bool extract_mode_ = false;
  bool item_started_ = false;  // OnItemStart was asked and did not skip
  int32_t item_answer_ = 0;
  FILETIME modified_{};
  bool modified_defined_ = false;
  UInt32 attributes_ = 0;
  bool attributes_defined_ = false;
  bool is_folder_ = false;
  COutFileStream* out_stream_ = nullptr;  // owned through out_stream_ref_
  CMyComPtr<ISequentialOutStream> out_stream_ref_;

  UInt64 failed_items_ = 0;
  bool password_defined_ = false;
};

}  // namespace norvale
