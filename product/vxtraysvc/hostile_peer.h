// Misbehaving ends of the service pipe, for the installer's hostile-peer
// tests: the stand-in service reads "Peer" (DWORD) under
// HKLM\SOFTWARE\NorvaleStandIn\TrayService (32-bit view) when it starts and,
// for a value from 1 to 5, serves the pipe with raw bytes instead of Thrift.
// 6 keeps Thrift but hangs in RegisterClient, 7 in every request after it.
#pragma once

#include <windows.h>

#include <string>

namespace norvale::standin {

enum PeerMode : DWORD {
  kPeerNormal = 0,
  kPeerNeverAnswers = 1,        // accepts, reads, never writes
  kPeerSilentAfterRegister = 2, // answers RegisterClient, then never again
  kPeerPartialHeader = 3,       // sends 3 bytes of a reply header, then nothing
  kPeerReplyAndClose = 4,       // answers RegisterClient and closes the pipe
  kPeerGarbage = 5,             // answers with a header claiming a 2 GB name
  kPeerHangsInRegister = 6,     // the Thrift handler never returns from RegisterClient
  kPeerHangsInRequests = 7,     // registers and authenticates, then never returns from a request
};

PeerMode ConfiguredPeerMode();

// Serves `pipe_name` ("\\.\pipe\...") in one of the raw modes until the
// process ends; each connection on its own thread.
void ServeHostilePeer(const std::wstring& pipe_name, PeerMode mode);

}  // namespace norvale::standin
