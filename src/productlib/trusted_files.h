// Trust-checked use of product files: vouching through the base library and
// starting product programs only when they are genuine. Loading and opening
// them, where an untrusted file brings up the damaged-file notice, is in
// report/checked_calls.h.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// The installed product's folder, from the facts gathered at start-up (empty
// when the product is not installed). Start-up and the install procedure set it.
void SetProductFolder(const std::wstring& folder);
std::wstring ProductFolder();

// True at once when a base library load was already attempted; otherwise
// loads "Devavirozir.dll" from the product folder.
bool EnsureBaseLibrary();
// True at once when a util library load was already attempted; otherwise
// loads "Norvaleutil.dll" from the product folder once it is vouched for.
bool EnsureUtilLibrary();

// Asks the base library whether the file is a genuine product file (export 10,
// else its file-trust object). `kind` (may be null) receives the signature
// kind: -1 none, 1 certificate entry, 3 resource, 4 appended block (object
// answers) or what export 10 reports.
bool VerifyProductFile(const std::wstring& path, int* kind = nullptr);

// The kind a file-trust object's property answer stands for, or -1.
int KindFromTrustProperty(DWORD property_id, DWORD value);

// The base library is at hand and either the driver vouches for this process
// or the base library vouches for the file.
bool IsTrustedFile(const std::wstring& path);

// Windows' ERROR_INVALID_IMAGE_HASH, which mingw's headers lack.
constexpr DWORD kErrorInvalidImageHash = 577;

// CreateProcessW for a trusted application. A null application name fails
// with ERROR_NOT_SUPPORTED; an untrusted one fails without a notice, with
// kErrorInvalidImageHash.
BOOL CreateProcessChecked(const wchar_t* application, wchar_t* command_line,
                          SECURITY_ATTRIBUTES* process_attributes,
                          SECURITY_ATTRIBUTES* thread_attributes, BOOL inherit_handles,
                          DWORD creation_flags, void* environment, const wchar_t* directory,
                          STARTUPINFOW* startup_info, PROCESS_INFORMATION* process_info);

}  // namespace norvale
