// Private work folders: a protected access list and creation that never
// accepts something already there.
#include "common/private_folder.h"

#include <windows.h>
#include <sddl.h>

#include "common/process_user.h"
#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

// A planted range of names is finite; an unpredictable one ends it quickly.
constexpr int kMaxNameAttempts = 64;

bool TokenHoldsAdministrators() {
  BYTE sid_buffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid_buffer);
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid_buffer, &size)) return false;
  BOOL member = FALSE;
  return CheckTokenMembership(nullptr, sid_buffer, &member) && member;
}

}  // namespace

std::wstring PrivateFolderSddl(const std::wstring& user_sid) {
  std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  if (!user_sid.empty()) sddl += L"(A;OICI;FA;;;" + user_sid + L")";
  return sddl;
}

std::wstring PrivateFolderSddlForProcess() {
  return PrivateFolderSddl(TokenHoldsAdministrators() ? std::wstring() : ProcessUserSid());
}

bool CreatePrivateFolder(const std::wstring& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          PrivateFolderSddlForProcess().c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  UniqueLocal owned(descriptor);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  // CreateDirectoryW fails on any existing name and never follows a link
  // placed at the name itself.
  return CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
}

std::wstring CreateFreshPrivateFolder(const std::wstring& parent,
                                      const std::function<std::wstring(int attempt)>& name_for) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::wstring folder = JoinPath(parent, name_for(attempt));
    if (CreatePrivateFolder(folder)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

int UnpredictableNumber() {
  using GenRandomFn = BOOLEAN(WINAPI*)(void*, ULONG);
  static const GenRandomFn gen_random = reinterpret_cast<GenRandomFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "SystemFunction036")));
  unsigned value = 0;
  if (!gen_random || !gen_random(&value, sizeof(value))) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    value = static_cast<unsigned>(counter.QuadPart) ^ GetCurrentProcessId() << 16;
  }
  return static_cast<int>(value & 0x7FFFFFFF);
}

}  // namespace norvale
