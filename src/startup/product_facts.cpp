// The existing installation's facts: registry, version block, config.ini.
#include "startup/product_facts.h"

#include <vector>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "common/wstr.h"
#include "productlib/product_abi.h"
#include "productlib/public_dll_helper.h"
#include "productlib/trusted_files.h"
#include "report/machine_id.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

// The "Path" value of this App Paths entry is taken as the product folder.
const wchar_t kAppPathsKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";
constexpr DWORD kFolderReadBytes = 519;
constexpr size_t kEditionMax = 128;
constexpr DWORD kIniValueMax = 1000;
constexpr size_t kMachineIdMax = 99;

std::wstring ReadProductFolder() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kAppPathsKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return {};
  // Empty when the key or the value is missing.
  return key.ReadString(L"Path", kFolderReadBytes).value_or(L"");
}

// Version and edition from the version block of VXVer.dll (read, never loaded).
void ReadVersionBlock(const std::wstring& folder, ProductInfo* info) {
  // The default edition is set first, so every early return below leaves "Professional".
  info->edition = EditionFromProductName(L"");
  if (folder.empty()) return;
  std::wstring path = JoinPath(folder, product_file::kVersionLibrary);
  DWORD handle = 0;
  // Size 0 when the file is missing or has no version resource; version then stays as it was.
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The length check keeps a short block from being read as a whole VS_FIXEDFILEINFO.
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) && fixed &&
      len >= sizeof(*fixed))
    info->version = FormatFileVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  // Only the first language and code page pair of the translation table is used.
  WORD* translation = nullptr;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &len) ||
      !translation || len < 2 * sizeof(WORD))
    return;
  // Example: pair 0x0409, 0x04b0 gives "\StringFileInfo\040904b0\ProductName".
  std::wstring query =
      FormatW(L"\\StringFileInfo\\%04x%04x\\ProductName", translation[0], translation[1]);
  wchar_t* name = nullptr;
  if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&name), &len) || !name)
    return;
  // The name is bounded by the length VerQueryValueW reports, in characters for string values, so
  // it does not rely on a terminator.
  std::wstring product_name(name, wcsnlen(name, len));
  // Cut to 128 characters before the brackets are sought: a ")" beyond that point is lost and the
  // default edition results.
  if (product_name.size() > kEditionMax) product_name.resize(kEditionMax);
  info->edition = EditionFromProductName(product_name);
}

void ReadProductConfig(const std::wstring& folder, ProductInfo* info) {
  if (folder.empty()) return;
  std::wstring ini = JoinPath(folder, product_file::kProductConfig);
  // Without config.ini, language and channel stay empty rather than "en" and "".
  if (GetFileAttributesW(ini.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  std::vector<wchar_t> value(kIniValueMax + 1);
  // The buffer has one more element than the size passed, so the value always ends in a
  // terminator.
  GetPrivateProfileStringW(L"UI", L"language", L"en", value.data(), kIniValueMax, ini.c_str());
  info->language = value.data();
  GetPrivateProfileStringW(L"UI", L"channel", L"", value.data(), kIniValueMax, ini.c_str());
  info->channel = value.data();
}

std::wstring ReadOsText() {
  const OsFacts& facts = CurrentOsFacts();
  DWORD major = facts.major, minor = facts.minor;
  // The base library's answer is preferred; when the function is absent or fails, the versions
  // from CurrentOsFacts stand.
  if (auto os_version = BaseLibrary().GetFunctionAs<OsVersionFn>(kBaseOsVersionIndex)) {
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = kOsVersionInfoSize;
    if (os_version(&version, 0)) {
      major = version.dwMajorVersion;
      minor = version.dwMinorVersion;
    }
  }
  return FormatOsText(major, minor, facts.wow64);
}

}  // namespace

std::wstring FormatFileVersion(DWORD ms, DWORD ls) {
  return FormatW(L"%d.%d.%d.%d", HIWORD(ms), LOWORD(ms), HIWORD(ls), LOWORD(ls));
}

std::wstring EditionFromProductName(const std::wstring& product_name) {
  size_t open = product_name.find(L'(');
  // The ")" is sought only after the "(": "Vanta (Home)" gives "Home", "Vanta (Home" gives
  // "Professional", and "()" gives an empty edition.
  size_t close = open == std::wstring::npos ? open : product_name.find(L')', open + 1);
  if (close == std::wstring::npos) return L"Professional";
  return product_name.substr(open + 1, close - open - 1);
}

std::wstring FormatOsText(DWORD major, DWORD minor, bool wow64) {
  // Example: 6, 1 and wow64 give "6.1-x64".
  return FormatW(L"%d.%d-%s", static_cast<int>(major), static_cast<int>(minor),
                 wow64 ? L"x64" : L"x86");
}

ProductInfo GatherProductInfo() {
  ProductInfo info;
  info.product_folder = ReadProductFolder();
  // Zero-filled so that an identifier left unwritten reads as empty.
  wchar_t machine_id[kMachineIdMax + 1] = {};
  GetMachineId(machine_id, kMachineIdMax + 1);
  info.machine_id = machine_id;
  // The folder must be read first: the version block and config.ini are both found through it.
  ReadVersionBlock(info.product_folder, &info);
  ReadProductConfig(info.product_folder, &info);
  info.os_text = ReadOsText();
  return info;
}

void RefreshProductInfo() {
  ProductInfo& info = TheProductInfo();
  // The record is replaced whole, so nothing from an earlier gathering lingers.
  info = GatherProductInfo();
  SetProductFolder(info.product_folder);
}

}  // namespace norvale
