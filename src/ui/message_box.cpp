// Showing a message in the skinned box.
#include "ui/message_box.h"

#include "config/installer_config.h"
#include "ui/message_box_dialog.h"
#include "ui/message_kind.h"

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
  const std::wstring name = key ? key : L"";
  // The caller's kind wins; else what the text says decides it.
  if ((type & MB_ICONMASK) == 0) type |= MessageKindOfKey(name);
  return ShowMessageBox(owner, static_cast<UINT>(config.GetTextInt(L"poplogo")),
                        config.GetText(name), type);
}

}  // namespace norvale
