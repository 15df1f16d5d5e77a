// Loading of the product's libraries behind the maker's signature check.
#include "productlib/public_dll_helper.h"

#include "payload/image/image_signature.h"
#include "productlib/held_product_file.h"
#include "productlib/self_protection.h"

namespace norvale {
namespace {

constexpr DWORD kMaxModulePathChars = 519;

// The module's full path when it has 1 to 519 characters, else empty.
std::wstring ModuleFullPath(HMODULE module) {
  wchar_t path[kMaxModulePathChars + 2] = {};
  DWORD n = GetModuleFileNameW(module, path, kMaxModulePathChars + 2);
  if (n == 0 || n > kMaxModulePathChars) return {};
  return std::wstring(path, n);
}

CBaseLibrary g_base_library;
CUtilLibrary g_util_library;
CConfLibrary g_conf_library;  // constructed for the product's sake, never loaded

}  // namespace

HMODULE LoadProductLibrary(const std::wstring& path) {
  if (HMODULE existing = GetModuleHandleW(path.c_str())) {
    std::wstring full = ModuleFullPath(existing);
    if (!full.empty()) return LoadLibraryW(full.c_str());
  }
  // The file is held open against writers from the check to the load, so the
  // image that is loaded is the image that was checked; one that cannot be
  // held, or waits for its replacement, is not loaded even where the driver
  // vouches for this process.
  UniqueFile hold = HoldProductFile(path);
  if (!hold) return nullptr;
  if (!QueryProcessTrust() && !IsImageSignatureAcceptable(path.c_str())) return nullptr;
  return LoadLibraryW(path.c_str());
}

void* ExportBlockEntry(const ExportBlock& block, bool loaded, DWORD index) {
  if (!loaded || index >= block.count || index >= kExportBlockCapacity) return nullptr;
  return block.functions[index];
}

template <typename Exports>
CNorvalePublicDLLHelper<Exports>::CNorvalePublicDLLHelper() {
  block_.count = kExportBlockCapacity;
}

template <typename Exports>
bool CNorvalePublicDLLHelper<Exports>::Load(const std::wstring& path) {
  ScopedLock lock(lock_);
  if (attempted_) return result_;
  attempted_ = true;
  UniqueModule module(LoadProductLibrary(path));
  if (!module) return result_ = false;
  auto init_libs = reinterpret_cast<InitLibsFn>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), kInitLibsExport)));
  auto create_object = reinterpret_cast<CreateObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), kCreateObjectExport)));
  bool ok = init_libs ? init_libs(&block_) == 0 : create_object != nullptr;
  if (ok) {
    module_ = std::move(module);
    create_object_ = create_object;
  }
  return result_ = ok;
}

template <typename Exports>
bool CNorvalePublicDLLHelper<Exports>::Attempted() {
  ScopedLock lock(lock_);
  return attempted_;
}

template <typename Exports>
bool CNorvalePublicDLLHelper<Exports>::Loaded() {
  ScopedLock lock(lock_);
  return result_;
}

template <typename Exports>
void* CNorvalePublicDLLHelper<Exports>::GetFunction(DWORD index) {
  ScopedLock lock(lock_);
  return ExportBlockEntry(block_, result_, index);
}

template <typename Exports>
CreateObjectFn CNorvalePublicDLLHelper<Exports>::CreateObjectEntry() {
  ScopedLock lock(lock_);
  return result_ ? create_object_ : nullptr;
}

template class CNorvalePublicDLLHelper<CDevavirOzirExportFuncs>;
template class CNorvalePublicDLLHelper<CNorvaleUtilExportFuncs>;
template class CNorvalePublicDLLHelper<CNorvaleConfExportFuncs>;

CBaseLibrary& BaseLibrary() { return g_base_library; }
CUtilLibrary& UtilLibrary() { return g_util_library; }
CConfLibrary& ConfLibrary() { return g_conf_library; }

}  // namespace norvale
