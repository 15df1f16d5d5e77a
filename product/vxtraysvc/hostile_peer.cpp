// Misbehaving ends of the service pipe.
#include "hostile_peer.h"

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "common/reg_key.h"
#include "standin_record.h"
#include "trayipc/vxtray_contract.h"

namespace norvale::standin {
namespace {

constexpr wchar_t kProgram[] = L"VXTraySvc.exe";

// A well-formed reply to RegisterClient that accepts the registration.
std::string RegisterReply() {
  using namespace apache::thrift;
  auto buffer = std::make_shared<transport::TMemoryBuffer>();
  protocol::TBinaryProtocol out(buffer);
  out.writeMessageBegin("RegisterClient", protocol::T_REPLY, 0);
  vxtray::VXTrayService_RegisterClient_result result;
  result.success.iStatus = 0;
  result.success.bAccepted = 1;
  result.success.iReserved = 0;
  result.__isset.success = true;
  result.write(&out);
  out.writeMessageEnd();
  return buffer->getBufferAsString();
}

bool Send(HANDLE pipe, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool Receive(HANDLE pipe) {
  char buffer[4096];
  DWORD count = 0;
  return ReadFile(pipe, buffer, sizeof(buffer), &count, nullptr) && count > 0;
}

// Reads (and drops) until the client goes: the peer holds the connection.
void Hold(HANDLE pipe) {
  while (Receive(pipe)) {
  }
}

struct Connection {
  HANDLE pipe;
  PeerMode mode;
};

DWORD WINAPI Serve(void* param) {
  std::unique_ptr<Connection> c(static_cast<Connection*>(param));
  if (Receive(c->pipe)) {
    RecordCall(kProgram, L"peer request", {std::to_wstring(c->mode)});
    switch (c->mode) {
      case kPeerSilentAfterRegister:
        Send(c->pipe, RegisterReply());
        break;
      case kPeerPartialHeader:
        Send(c->pipe, std::string("\x80\x01\x00", 3));
        break;
      case kPeerReplyAndClose:
        Send(c->pipe, RegisterReply());
        FlushFileBuffers(c->pipe);
        DisconnectNamedPipe(c->pipe);
        CloseHandle(c->pipe);
        return 0;
      case kPeerGarbage:
        Send(c->pipe, std::string("\x80\x01\x00\x02\x7f\xff\xff\xff garbage", 16));
        break;
      default:
        break;
    }
    Hold(c->pipe);
  }
  CloseHandle(c->pipe);
  return 0;
}

}  // namespace

PeerMode ConfiguredPeerMode() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NorvaleStandIn\\TrayService", KEY_READ,
               RegView::k32) != ERROR_SUCCESS)
    return kPeerNormal;
  return static_cast<PeerMode>(key.ReadDword(L"Peer").value_or(0));
}

void ServeHostilePeer(const std::wstring& pipe_name, PeerMode mode) {
  for (;;) {
    HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                   PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return;
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      CloseHandle(pipe);
      continue;
    }
    HANDLE thread = CreateThread(nullptr, 0, &Serve, new Connection{pipe, mode}, 0, nullptr);
    if (thread) CloseHandle(thread);
  }
}

}  // namespace norvale::standin
