// The stand-in tray service's answers to its clients. It honours what the
// installer relies on (registration, the client callback, the tray exit
// relay and the active-defence stop) and records every call.
#pragma once

#include "trayipc/vxtray_contract.h"

namespace norvale {
namespace standin {

// Each member overrides a method of vxtray::VXTrayServiceIf, so names and signatures must follow
// that interface exactly; `override` turns any drift between the two into a compile error.
class TrayServiceHandler : public vxtray::VXTrayServiceIf {
 public:
  // Returns nothing directly: the registration outcome is written into `result`, which the caller
  // supplies and reads after the call.
  void RegisterClient(vxtray::VXRegResult& result, const std::string& client_pipe, int32_t pid,
                      int32_t port_handle, int32_t client_type) override;
  // Takes the caller's process id and key and answers with an int32_t status rather than a bool.
  int32_t SetAuthKey(int32_t pid, int32_t auth_key) override;
  bool AttachMessage(int32_t, int32_t, int32_t, bool) override;
  bool AddEventLog(int32_t) override;
  bool GetAutoliveState() override;
  bool GetUserInfo(const vxtray::VXTrayUSERINFO&) override;
  bool QueryClientObject(const std::string&, int32_t) override;
  bool OnMessage(int32_t, int32_t, int32_t, const std::string&) override;
  int32_t AVMessageToSrv(const std::string&, int32_t) override;
  // One of the interface's calls that takes a value together with a key and returns an int32_t.
  int32_t TestValue(int32_t value, int32_t magic_key) override;
  // Takes an int32_t and answers with a bool, as most of the interface's calls here do.
  bool ping(int32_t value) override;
  void HipsFnCallBack(const vxtray::VXEventInfo&, int32_t) override;
  bool setAppMonState2Srv(bool) override;
  bool setDrvMonState2Srv(bool) override;
  bool setSBNetworkState2Srv(bool) override;
  int32_t setCommonState2Srv(int32_t, int32_t, int32_t) override;
  // A bool-returning call that takes no arguments.
  bool stopService() override;
  bool sendMsg2Srv(int32_t) override;
  bool sendMsg2SrvEx(int32_t, int32_t, int32_t) override;
  bool sendTrayData2Srv(const std::string&, const std::string&) override;
  bool sendSBLaunchData2Srv(const std::string&, const std::string&) override;
  bool sendCMD2Srv(int32_t, const vxtray::VXCopyData&) override;
  int32_t UDiskMessageToSrv(const std::string&, int32_t) override;
  void ReplyMessage2Srv(int32_t, int32_t, int32_t) override;
  int32_t sendWndCopyDataMsg2Srv(int32_t, const vxtray::VXWndCopyData&) override;
  bool sendLaunchProcData2Srv(int32_t, const vxtray::VXLaunchProcCopyData&) override;
  // Like RegisterClient, this hands back its answer through a reference: the caller's map is
  // filled, keyed by int32_t, instead of being returned.
  void ScanMessageToSrv(std::map<int32_t, vxtray::TraySrvArg>& result, const std::string&) override;
  // The widest call: a source session, a window class and name, a message with its two parameters,
  // and a copy-data block, answered with an int32_t.
  int32_t SendMsg2Users(int32_t session_from, const std::string& window_class,
                        const std::string& window_name, int32_t message, int32_t wparam,
                        int32_t lparam, const vxtray::VXWndCopyData& copy_data) override;
};

}  // namespace standin
}  // namespace norvale
