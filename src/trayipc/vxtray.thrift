// The wire contract between the product's tray service and its clients. The
// product defines it: field ids, types, method order and results must not
// change. The C++ side is generated at build time.
namespace cpp vxtray

struct VXRegResult {
  1: i32 iStatus,
  // Non-zero when the service accepted the registration.
  2: i32 bAccepted,
  3: i32 iReserved,
}

struct VXWndCopyData {
  1: i32 dwMsgID,
  2: i32 dwBufferSize,
  3: string blobBuffer,
}

struct VXFileTime {
  1: i32 dwLowDateTime,
  2: i32 dwHighDateTime,
}

struct VXEventInfo {
  1: i32 cbSize,
  2: i32 nRef,
  3: i32 dwEventID,
  4: i32 dwLevel,
  5: i32 ept,
  6: VXFileTime tEventTime,
  7: string szKeyName,
  8: string lpData,
  9: i32 cbDataSize,
  10: i32 dwWndFlag,
  11: i32 dwTimeout,
  12: i32 hEvent,
  13: i32 pfnCallback,
  14: i32 dwResult,
  15: i32 _i32EventID,
}

struct VXCopyData {
  1: string cbMD5,
  2: i32 dwFileSize,
  3: bool bBlock,
}

struct VXLaunchProcCopyData {
  1: i32 Pid,
  2: i32 Integrity_Level,
  3: bool bSrvSession,
  4: string u8StrFile,
  5: string u8StrCmd,
}

struct VXTrayUSERINFO {
  1: i32 cbSize,
  2: i32 dwUserid,
  3: string szPartnerID,
  4: string szComputerID,
}

struct TraySrvArg {
  1: bool bFlag,
  2: i32 iValue,
  3: binary strData,
}

service VXTrayService {
  VXRegResult RegisterClient(1: string u8StrClientPipe, 2: i32 iPid, 3: i32 i32PipePortHandle, 4: i32 i32ClientType),
  i32 SetAuthKey(1: i32 iPID, 2: i32 iAuthKey),
  bool AttachMessage(1: i32 pTrayClintPtr, 2: i32 nStartMsg, 3: i32 nEndMsg, 4: bool bBypassVista),
  bool AddEventLog(1: i32 lpInfo),
  bool GetAutoliveState(),
  bool GetUserInfo(1: VXTrayUSERINFO lpInfo),
  bool QueryClientObject(1: string lpName, 2: i32 ppObject),
  bool OnMessage(1: i32 uMsg, 2: i32 wParam, 3: i32 lParam, 4: string lResult),
  i32 AVMessageToSrv(1: string messagebody, 2: i32 i32AuthKey),
  i32 TestValue(1: i32 iValue, 2: i32 i32MagicKey),
  bool ping(1: i32 iValue),
  void HipsFnCallBack(1: VXEventInfo lpEventInfo, 2: i32 lpSrvVXEventInfo),
  bool setAppMonState2Srv(1: bool bEnable),
  bool setDrvMonState2Srv(1: bool bEnable),
  bool setSBNetworkState2Srv(1: bool bEnable),
  i32 setCommonState2Srv(1: i32 iModule, 2: i32 iMsgType, 3: i32 iValue),
  bool stopService(),
  bool sendMsg2Srv(1: i32 iMsg),
  bool sendMsg2SrvEx(1: i32 iMsg, 2: i32 wParam, 3: i32 lParam),
  bool sendTrayData2Srv(1: string strKey, 2: string strValue),
  bool sendSBLaunchData2Srv(1: string filepath, 2: string cmdline),
  bool sendCMD2Srv(1: i32 iCMD, 2: VXCopyData icbData),
  i32 UDiskMessageToSrv(1: string messagebody, 2: i32 iProcId),
  void ReplyMessage2Srv(1: i32 Msg, 2: i32 lResult, 3: i32 iMsgInfoId),
  i32 sendWndCopyDataMsg2Srv(1: i32 iCopyDataMsgId, 2: VXWndCopyData copyDataMsg),
  bool sendLaunchProcData2Srv(1: i32 iCMD, 2: VXLaunchProcCopyData icbData),
  map<i32, TraySrvArg> ScanMessageToSrv(1: string messagebody),
  i32 SendMsg2Users(1: i32 iSessionFrom, 2: string strClass, 3: string strWnd, 4: i32 iMsgId, 5: i32 wParam, 6: i32 lParam, 7: VXWndCopyData stCopyData),
}

// Every registered client serves this so that the service can call it back.
service VXTrayClient {
  bool SetTrayIcon(1: i32 iIconId),
  bool SetTipText(1: string strTip),
  bool ShowBallon(1: string strTitle, 2: string strText, 3: i32 iTimeout, 4: i32 iIcon),
  i32 SkinMessageBox(1: string strText, 2: string strCaption, 3: i32 iType),
  void SetTrayData(1: string strKey, 2: string strValue),
  string GetTrayData(1: string strKey),
  i32 AVMessageToCli(1: string messagebody, 2: i32 iAuthKey),
  i32 TestValueClient(1: i32 iValue, 2: i32 iAuthKey),
  bool HipsCreateNotifyWnd(1: VXEventInfo lpEventInfo, 2: i32 lpSrvVXEventInfo),
  i32 SetAuthKey(1: i32 iPID, 2: i32 iAuthKey, 3: i32 iFlags),
  i32 PostMessage(1: string strClass, 2: string strWnd, 3: i32 iMsg, 4: i32 wParam, 5: i32 lParam),
  i32 SendMessage(1: string strClass, 2: string strWnd, 3: i32 iMsg, 4: i32 wParam, 5: i32 lParam, 6: i32 iTimeout),
  i32 UDiskMessageToCli(1: string messagebody),
  i32 PostCopyDataMessage(1: string strClass, 2: string strWnd, 3: i32 iMsg, 4: i32 wParam, 5: VXWndCopyData copyData),
  i32 ScanMessageToCli(1: string messagebody),
}
