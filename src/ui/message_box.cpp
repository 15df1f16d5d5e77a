// Showing a message in the skinned box.
#include "ui/message_box.h"

#include "config/installer_config.h"
#include "ui/message_box_dialog.h"

namespace norvale {

int ShowMessageBox(HWND owner, UINT logo, const std::wstring& text, UINT type) {
  // A window that is gone cannot own the box; the desktop does then.
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  CMsgBoxDialog box(text, logo, type);
  return static_cast<int>(box.DoModal(owner));
}

int ShowConfigMessage(HWND owner, const wchar_t* key, UINT type) {
  const InstallerConfig& config = Config();
  if (owner == nullptr) owner = MessageBoxOwner();
  return ShowMessageBox(owner, static_cast<UINT>(config.GetTextInt(L"poplogo")),
                        config.GetText(key ? key : L""), type);
}

}  // namespace norvale
