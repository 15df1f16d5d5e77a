// The installer's answers to the tray service's callbacks. The installer has
// no tray of its own, so every callback gets a fixed answer and changes
// nothing; the handler keeps no state, so the server's workers share it.
#pragma once

#include "trayipc/vxtray_contract.h"

namespace norvale {

class VXTraySimpleServerHandler : public vxtray::VXTrayClientIf {
 public:
  bool SetTrayIcon(int32_t) override { return true; }
  bool SetTipText(const std::string&) override { return true; }
  bool ShowBallon(const std::string&, const std::string&, int32_t, int32_t) override { return true; }
  int32_t SkinMessageBox(const std::string&, const std::string&, int32_t) override { return 1; }
  void SetTrayData(const std::string&, const std::string&) override {}
  void GetTrayData(std::string& result, const std::string&) override { result.clear(); }
  int32_t AVMessageToCli(const std::string&, int32_t) override { return 1; }
  int32_t TestValueClient(int32_t value, int32_t auth_key) override;
  bool HipsCreateNotifyWnd(const vxtray::VXEventInfo&, int32_t) override { return false; }
  int32_t SetAuthKey(int32_t, int32_t, int32_t) override { return 1; }
  // The contract's names collide with the Win32 macros; the generated code
  // sees the same macros, so these override the W-named slots consistently.
  int32_t PostMessage(const std::string&, const std::string&, int32_t, int32_t, int32_t) override {
    return 0;
  }
  int32_t SendMessage(const std::string&, const std::string&, int32_t, int32_t, int32_t,
                      int32_t) override {
    return 0;
  }
  int32_t UDiskMessageToCli(const std::string&) override { return 1; }
  int32_t PostCopyDataMessage(const std::string&, const std::string&, int32_t, int32_t,
                              const vxtray::VXWndCopyData&) override {
    return 0;
  }
  int32_t ScanMessageToCli(const std::string&) override { return 1; }
};

}  // namespace norvale
