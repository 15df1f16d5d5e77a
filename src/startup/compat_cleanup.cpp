// Compatibility-layer and display-name clean-ups.
#include "startup/compat_cleanup.h"

#include "common/process_user.h"
#include "common/reg_key.h"

namespace norvale {
namespace {

const wchar_t kLayersKey[] =
    L"\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
const wchar_t kMuiCacheKey[] = L"Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache";

}  // namespace

bool RemoveCompatibilityLayer(const std::wstring& program_path) {
  std::wstring sid = ProcessUserSid();
  if (sid.empty()) return false;
  RegKey key;
  if (key.Open(HKEY_USERS, sid + kLayersKey, KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS)
    return false;
  if (!key.HasValue(program_path.c_str())) return false;
  return key.DeleteValue(program_path.c_str()) == ERROR_SUCCESS;
}

bool ShouldCleanMuiCache(const OsFacts& os) {
  // Both parts compared on their own, as the product has always done: this
  // leaves out 6.0, 6.1 and 10.0 and takes in 6.2 and 6.3.
  return os.major > 5 && os.minor > 1;
}

void RemoveCachedDisplayName(const std::wstring& program_path) {
  RegKey key;
  if (key.Open(HKEY_CLASSES_ROOT, kMuiCacheKey, KEY_SET_VALUE) != ERROR_SUCCESS) return;
  key.DeleteValue((program_path + L".FriendlyAppName").c_str());
}

}  // namespace norvale
