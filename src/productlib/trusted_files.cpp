// Vouching for product files through the base library, and starting a product
// program only when it is genuine.
#include "productlib/trusted_files.h"

#include "common/critical_section.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "productlib/held_product_file.h"
#include "productlib/product_abi.h"
#include "productlib/public_dll_helper.h"
#include "productlib/self_protection.h"

namespace norvale {
namespace {

CriticalSection g_folder_lock;
std::wstring g_product_folder;

// The path of a product library in the product folder, or empty when the
// product folder is unknown (a bare name would be looked up in the search path).
std::wstring ProductLibraryPath(const wchar_t* file_name) {
  std::wstring folder = ProductFolder();
  return folder.empty() ? std::wstring() : JoinPath(folder, file_name);
}

template <typename T>
struct ReleaseOnExit {
  T* object;
  ~ReleaseOnExit() {
    if (object) object->Release();
  }
};

// The fallback when the base library lacks export 10: its file-trust object.
bool VerifyThroughObject(const std::wstring& path, int* kind) {
  CreateObjectFn create_object = BaseLibrary().CreateObjectEntry();
  void* raw = nullptr;
  HRESULT hr = create_object ? create_object(&kFileTrustClassId, &raw) : E_NOTIMPL;
  if (FAILED(hr) || !raw) return false;
  ReleaseOnExit<IFileTrust> trust{static_cast<IFileTrust*>(raw)};
  if (trust.object->CheckFile(path.c_str(), 0) == 0) return false;
  for (DWORD id : {kTrustPropertyCertificate, kTrustPropertyBlock, kTrustPropertyResource}) {
    DWORD value = 0;
    if (FAILED(trust.object->GetProperty(id, &value))) continue;
    int found = KindFromTrustProperty(id, value);
    if (found != -1) {
      *kind = found;
      return true;
    }
  }
  return false;
}

}  // namespace

void SetProductFolder(const std::wstring& folder) {
  ScopedLock lock(g_folder_lock);
  g_product_folder = folder;
  while (!g_product_folder.empty() && g_product_folder.back() == L'\\') g_product_folder.pop_back();
}

std::wstring ProductFolder() {
  ScopedLock lock(g_folder_lock);
  return g_product_folder;
}

bool EnsureBaseLibrary() {
  if (BaseLibrary().Attempted()) return true;
  std::wstring path = ProductLibraryPath(CDevavirOzirExportFuncs::kFileName);
  return !path.empty() && BaseLibrary().Load(path);
}

bool EnsureUtilLibrary() {
  if (UtilLibrary().Attempted()) return true;
  std::wstring path = ProductLibraryPath(CNorvaleUtilExportFuncs::kFileName);
  if (path.empty()) return false;
  // Held from the check to the load.
  UniqueFile hold = HoldProductFile(path);
  if (!hold) return false;
  if (!QueryProcessTrust() && !(EnsureBaseLibrary() && VerifyProductFile(path))) return false;
  return UtilLibrary().Load(path);
}

int KindFromTrustProperty(DWORD property_id, DWORD value) {
  switch (property_id) {
    case kTrustPropertyCertificate: {
      DWORD level = (value >> 12) & 0xF;
      return (level == 2 || level == 3) ? 1 : -1;
    }
    case kTrustPropertyBlock:
      return (value & 0xF0000) == 0x30000 ? 4 : -1;
    case kTrustPropertyResource:
      return (value & 0xF00) == 0x300 ? 3 : -1;
    default:
      return -1;
  }
}

bool VerifyProductFile(const std::wstring& path, int* kind) {
  int found = -1;
  bool trusted;
  if (auto verify = BaseLibrary().GetFunctionAs<VerifyFileFn>(kBaseVerifyFileIndex)) {
    trusted = verify(path.c_str(), &found) != 0;
  } else {
    trusted = VerifyThroughObject(path, &found);
  }
  if (kind) *kind = found;
  return trusted;
}

bool IsTrustedFile(const std::wstring& path) {
  return EnsureBaseLibrary() && (QueryProcessTrust() || VerifyProductFile(path));
}

BOOL CreateProcessChecked(const wchar_t* application, wchar_t* command_line,
                          SECURITY_ATTRIBUTES* process_attributes,
                          SECURITY_ATTRIBUTES* thread_attributes, BOOL inherit_handles,
                          DWORD creation_flags, void* environment, const wchar_t* directory,
                          STARTUPINFOW* startup_info, PROCESS_INFORMATION* process_info) {
  // Without an application name the program would come from the command line
  // and the search path, which cannot be vouched for.
  if (!application) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!IsTrustedFile(application)) {
    SetLastError(kErrorInvalidImageHash);
    return FALSE;
  }
  return CreateProcessW(application, command_line, process_attributes, thread_attributes,
                        inherit_handles, creation_flags, environment, directory, startup_info,
                        process_info);
}

}  // namespace norvale
