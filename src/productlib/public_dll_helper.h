// One loaded product library: loaded once from a signature-checked file, its
// "InitLibs" export block and its "CreateObject" entry. One global instance
// per library.
#pragma once

#include <windows.h>

#include <string>

#include "common/critical_section.h"
#include "common/unique_handle.h"
#include "productlib/product_abi.h"
#include "productlib/product_files.h"

namespace norvale {

// Loads a product library: a module of that name already in the process is
// loaded again by its full path; otherwise the file must carry an acceptable
// maker's signature unless the self-protection driver vouches for this
// process. Null when refused or not loadable.
HMODULE LoadProductLibrary(const std::wstring& path);

// The block's entry at `index` when the library was loaded and the index is
// below the count the library left (never beyond the block's capacity).
void* ExportBlockEntry(const ExportBlock& block, bool loaded, DWORD index);

// The libraries, each naming its file.
struct CDevavirOzirExportFuncs {
  static constexpr const wchar_t* kFileName = product_file::kBaseLibrary;
};
struct CNorvaleUtilExportFuncs {
  static constexpr const wchar_t* kFileName = product_file::kUtilLibrary;
};
struct CNorvaleConfExportFuncs {
  static constexpr const wchar_t* kFileName = product_file::kConfLibrary;
};

template <typename Exports>
class CNorvalePublicDLLHelper {
 public:
  CNorvalePublicDLLHelper();
  CNorvalePublicDLLHelper(const CNorvalePublicDLLHelper&) = delete;
  CNorvalePublicDLLHelper& operator=(const CNorvalePublicDLLHelper&) = delete;

  // Only the first call loads; later calls return the first result.
  bool Load(const std::wstring& path);
  bool Attempted();
  bool Loaded();
  // Null when the library was not loaded or the entry is beyond its count.
  void* GetFunction(DWORD index);
  template <typename Fn>
  Fn GetFunctionAs(DWORD index) {
    return reinterpret_cast<Fn>(GetFunction(index));
  }
  // The library's "CreateObject" entry (null when missing or not loaded).
  CreateObjectFn CreateObjectEntry();
  HMODULE module() { return module_.get(); }

 private:
  UniqueModule module_;  // freed when the instance is destroyed
  CreateObjectFn create_object_ = nullptr;
  ExportBlock block_ = {};
  CriticalSection lock_;
  bool attempted_ = false;
  bool result_ = false;
};

extern template class CNorvalePublicDLLHelper<CDevavirOzirExportFuncs>;
extern template class CNorvalePublicDLLHelper<CNorvaleUtilExportFuncs>;
extern template class CNorvalePublicDLLHelper<CNorvaleConfExportFuncs>;

using CBaseLibrary = CNorvalePublicDLLHelper<CDevavirOzirExportFuncs>;
using CUtilLibrary = CNorvalePublicDLLHelper<CNorvaleUtilExportFuncs>;
using CConfLibrary = CNorvalePublicDLLHelper<CNorvaleConfExportFuncs>;

// The process-wide instances.
CBaseLibrary& BaseLibrary();
CUtilLibrary& UtilLibrary();
CConfLibrary& ConfLibrary();

}  // namespace norvale
