// The installer's callback server, served in this process and called over its
// real pipe the way the tray service calls it: the fixed answers, the
// protocol errors, who may open the pipe, and peers that send garbage.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TPipe.h>

#include "common/process_user.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "trayipc/callback_server.h"
#include "trayipc/vxtray_contract.h"
#include "trayipc/wire_limits.h"

namespace norvale {
namespace {

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TMessageType;
using apache::thrift::protocol::TType;
using apache::thrift::transport::TMemoryBuffer;

// What the library reports on its own output channel.
std::mutex g_output_lock;
std::string g_output;
void CaptureOutput(const char* text) {
  std::lock_guard<std::mutex> hold(g_output_lock);
  g_output += text;
  g_output += "\n";
}

bool EnsureServer() {
  if (InitCallbackServer() != 1 || StartCallbackServer() != 1) return false;
  for (int i = 0; i < 100 && CallbackPortHandle() == 0; ++i) Sleep(20);
  return CallbackPortHandle() != 0;
}

// Bytes of one message written by the binary protocol (strict, as the service writes).
std::string Encode(const std::function<void(TBinaryProtocol&)>& write) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  write(protocol);
  return buffer->getBufferAsString();
}

std::string Call(const char* method, TMessageType type, const std::function<void(TBinaryProtocol&)>& fields) {
  return Encode([&](TBinaryProtocol& p) {
    p.writeMessageBegin(method, type, 1);
    p.writeStructBegin("args");
    fields(p);
    p.writeFieldStop();
    p.writeStructEnd();
    p.writeMessageEnd();
  });
}

std::string TestValueCall(int32_t value) {
  return Call("TestValueClient", apache::thrift::protocol::T_CALL, [&](TBinaryProtocol& p) {
    p.writeFieldBegin("iValue", apache::thrift::protocol::T_I32, 1);
    p.writeI32(value);
    p.writeFieldEnd();
    p.writeFieldBegin("iAuthKey", apache::thrift::protocol::T_I32, 2);
    p.writeI32(0);
    p.writeFieldEnd();
  });
}

// A peer that speaks bytes, not Thrift.
class RawPeer {
 public:
  bool Open() {
    std::wstring path = CallbackPipePath();
    for (int i = 0; i < 50; ++i) {
      pipe_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr));
      if (pipe_) return true;
      if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(path.c_str(), 1000);
      else Sleep(20);
    }
    return false;
  }
  bool Write(const std::string& bytes) {
    OVERLAPPED overlapped = {};
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.get();
    DWORD written = 0;
    if (!WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    return GetOverlappedResult(pipe_.get(), &overlapped, &written, TRUE) && written == bytes.size();
  }
  // One read: the server's reply, or empty with `closed` set when it hung
  // up; `timed_out` when neither happened in time.
  std::string Read(DWORD limit_ms, bool* closed, bool* timed_out) {
    *closed = *timed_out = false;
    std::string data(4096, '\0');
    OVERLAPPED overlapped = {};
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.get();
    DWORD read = 0;
    if (!ReadFile(pipe_.get(), &data[0], static_cast<DWORD>(data.size()), nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      *closed = true;
      return {};
    }
    if (WaitForSingleObject(event.get(), limit_ms) != WAIT_OBJECT_0) {
      CancelIo(pipe_.get());
      GetOverlappedResult(pipe_.get(), &overlapped, &read, TRUE);
      *timed_out = true;
      return {};
    }
    if (!GetOverlappedResult(pipe_.get(), &overlapped, &read, FALSE)) {
      *closed = true;
      return {};
    }
    data.resize(read);
    return data;
  }

 private:
  UniqueFile pipe_;
};

// The value of a TestValueClient reply, or nothing.
std::optional<int32_t> ReplyValue(const std::string& reply) {
  try {
    auto buffer = std::make_shared<TMemoryBuffer>();
    buffer->write(reinterpret_cast<const uint8_t*>(reply.data()), static_cast<uint32_t>(reply.size()));
    TBinaryProtocol protocol(buffer);
    std::string name;
    TMessageType type;
    int32_t seq = 0;
    protocol.readMessageBegin(name, type, seq);
    if (type != apache::thrift::protocol::T_REPLY) return std::nullopt;
    vxtray::VXTrayClient_TestValueClient_presult result;
    int32_t value = 0;
    result.success = &value;
    result.read(&protocol);
    if (!result.__isset.success) return std::nullopt;
    return value;
  } catch (const apache::thrift::TException&) {
    return std::nullopt;
  }
}

bool ServerAnswers() {
  RawPeer peer;
  bool closed = false, timed_out = false;
  if (!peer.Open() || !peer.Write(TestValueCall(11))) return false;
  return ReplyValue(peer.Read(3000, &closed, &timed_out)) == 11;
}

// Before start-up made the server there is nothing to stop or wait for.
TEST(CallbackServer, StopWithoutAThreadReturnsAtOnce) {
  DWORD start = GetTickCount();
  EXPECT_EQ(1, StopCallbackServer());
  EXPECT_LT(GetTickCount() - start, 100u);
  EXPECT_EQ(L"", CallbackPipePath()) << "no state made yet";
}

TEST(CallbackServer, AnswersTheServiceOverItsPipe) {
  ASSERT_TRUE(EnsureServer());
  using namespace apache::thrift;
  auto transport = std::make_shared<transport::TBufferedTransport>(
      std::make_shared<transport::TPipe>(WideToUtf8(CallbackPipePath())));
  vxtray::VXTrayClientClient client(std::make_shared<TBinaryProtocol>(transport));
  transport->open();
  EXPECT_EQ(5, client.TestValueClient(5, 7));
  std::string data = "left over";
  client.GetTrayData(data, "key");
  EXPECT_EQ("", data);
  EXPECT_FALSE(client.HipsCreateNotifyWnd(vxtray::VXEventInfo(), 1));
  transport->close();
}

TEST(CallbackServer, ProtocolErrorsGetTheLibrarysAnswers) {
  ASSERT_TRUE(EnsureServer());
  apache::thrift::GlobalOutput.setOutputFunction(&CaptureOutput);
  bool closed = false, timed_out = false;

  RawPeer unknown;
  ASSERT_TRUE(unknown.Open());
  ASSERT_TRUE(unknown.Write(Call("NoSuchMethod", apache::thrift::protocol::T_CALL, [](TBinaryProtocol&) {})));
  std::string reply = unknown.Read(3000, &closed, &timed_out);
  auto buffer = std::make_shared<TMemoryBuffer>();
  buffer->write(reinterpret_cast<const uint8_t*>(reply.data()), static_cast<uint32_t>(reply.size()));
  TBinaryProtocol protocol(buffer);
  std::string name;
  TMessageType type;
  int32_t seq = 0;
  protocol.readMessageBegin(name, type, seq);
  EXPECT_EQ(apache::thrift::protocol::T_EXCEPTION, type);
  TApplicationException error;
  error.read(&protocol);
  EXPECT_EQ(TApplicationException::UNKNOWN_METHOD, error.getType());
  EXPECT_STREQ("Invalid method name: 'NoSuchMethod'", error.what());

  // A reply sent to the server is not a call: no answer, the connection ends.
  RawPeer wrong_type;
  ASSERT_TRUE(wrong_type.Open());
  ASSERT_TRUE(wrong_type.Write(Call("TestValueClient", apache::thrift::protocol::T_REPLY, [](TBinaryProtocol&) {})));
  EXPECT_EQ("", wrong_type.Read(3000, &closed, &timed_out));
  EXPECT_TRUE(closed);
  {
    std::lock_guard<std::mutex> hold(g_output_lock);
    EXPECT_NE(std::string::npos, g_output.find("received invalid message type 2 from client")) << g_output;
  }
  EXPECT_TRUE(ServerAnswers());
}

std::string Sid(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return {};
  std::string result = text;
  LocalFree(text);
  return result;
}

TEST(CallbackServer, PipeAdmitsOnlySystemAdministratorsAndItsOwnUser) {
  ASSERT_TRUE(EnsureServer());
  std::wstring path = CallbackPipePath();
  UniqueFile pipe(CreateFileW(path.c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(pipe.valid()) << GetLastError();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, GetSecurityInfo(pipe.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                           nullptr, nullptr, &dacl, nullptr, &descriptor));
  UniqueLocal owned(descriptor);
  ASSERT_NE(nullptr, dacl);
  std::vector<std::string> entries;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&header)));
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      entries.push_back("allow " + Sid(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart));
    } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
      entries.push_back("deny " + Sid(&reinterpret_cast<ACCESS_DENIED_ACE*>(header)->SidStart));
    } else {
      entries.push_back("other");
    }
  }
  // Network logons are refused first; no entry for Everyone.
  std::vector<std::string> expected = {"deny S-1-5-2", "allow S-1-5-18", "allow S-1-5-32-544",
                                       "allow " + WideToUtf8(ProcessUserSid())};
  EXPECT_EQ(expected, entries);
}

// A string field of the callback that claims `length` bytes and brings none.
std::string LengthClaim(int32_t length) {
  return Encode([&](TBinaryProtocol& p) {
    p.writeMessageBegin("GetTrayData", apache::thrift::protocol::T_CALL, 1);
    p.writeStructBegin("args");
    p.writeFieldBegin("strKey", apache::thrift::protocol::T_STRING, 1);
    p.writeI32(length);
  });
}

struct HostileCase {
  const char* what;
  std::string bytes;
};

TEST(CallbackServer, LengthClaimsAreRefusedAtOnce) {
  ASSERT_TRUE(EnsureServer());
  const HostileCase kCases[] = {
      {"a 2 GB string", LengthClaim(0x7FFFFFFF)},
      // Below the library's default 100 MB message limit: without the
      // contract's own limits the server would set 50 MB aside and wait.
      {"a 50 MB string", LengthClaim(50 * 1024 * 1024)},
      {"a negative length", LengthClaim(-5)},
      {"a method name of 1 GB", Encode([](TBinaryProtocol& p) {
         p.writeI32(static_cast<int32_t>(0x80010001));
         p.writeI32(0x40000000);
       })},
  };
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    RawPeer peer;
    ASSERT_TRUE(peer.Open());
    ASSERT_TRUE(peer.Write(c.bytes));
    bool closed = false, timed_out = false;
    EXPECT_EQ("", peer.Read(3000, &closed, &timed_out));
    EXPECT_TRUE(closed) << "the server hangs up instead of waiting for the claimed bytes";
    EXPECT_TRUE(ServerAnswers());
  }
}

TEST(CallbackServer, MutatedMessagesNeverStopTheServer) {
  ASSERT_TRUE(EnsureServer());
  vxtray::VXWndCopyData blob;
  blob.dwMsgID = 0x45584954;
  blob.blobBuffer = std::string(300, 'x');
  blob.dwBufferSize = 300;
  vxtray::VXEventInfo event;
  event.szKeyName = "key";
  event.lpData = "data";
  const std::vector<std::string> valid = {
      TestValueCall(5),
      Encode([&](TBinaryProtocol& p) {
        vxtray::VXTrayClient_PostCopyDataMessage_pargs args;
        std::string cls = "VXNorvaleSafeMonClass", wnd;
        int32_t msg = 74, wparam = 0;
        args.strClass = &cls;
        args.strWnd = &wnd;
        args.iMsg = &msg;
        args.wParam = &wparam;
        args.copyData = &blob;
        p.writeMessageBegin("PostCopyDataMessage", apache::thrift::protocol::T_CALL, 3);
        args.write(&p);
        p.writeMessageEnd();
      }),
      Encode([&](TBinaryProtocol& p) {
        vxtray::VXTrayClient_HipsCreateNotifyWnd_pargs args;
        int32_t handle = 9;
        args.lpEventInfo = &event;
        args.lpSrvVXEventInfo = &handle;
        p.writeMessageBegin("HipsCreateNotifyWnd", apache::thrift::protocol::T_CALL, 4);
        args.write(&p);
        p.writeMessageEnd();
      }),
  };
  std::mt19937 random(20261212);
  for (int round = 0; round < 150; ++round) {
    std::string bytes = valid[random() % valid.size()];
    switch (random() % 3) {
      case 0:  // a few bytes changed
        for (int n = 1 + random() % 3; n > 0; --n) bytes[random() % bytes.size()] = static_cast<char>(random());
        break;
      case 1: {  // a length-sized run replaced by a large value
        size_t at = random() % (bytes.size() - 4);
        uint32_t value = 0x7FFF0000u | (random() & 0xFFFF);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
        break;
      }
      default:  // cut short
        bytes.resize(random() % bytes.size());
        break;
    }
    // Zeros after the message satisfy every length the limits let through
    // and then read as an invalid message, so the server must answer or
    // hang up by itself; a server that waits instead has let a claim past.
    bytes.append(kTrayMaxStringSize + 64, '\0');
    RawPeer peer;
    ASSERT_TRUE(peer.Open()) << "round " << round;
    peer.Write(bytes);  // fails when the server hung up early
    bool closed = false, timed_out = false;
    while (!closed && !timed_out) peer.Read(3000, &closed, &timed_out);
    EXPECT_TRUE(closed) << "round " << round;
  }
  EXPECT_TRUE(ServerAnswers());
  // Every peer has gone, so the server thread ends by itself, well before
  // the stop routine would terminate it.
  DWORD start = GetTickCount();
  EXPECT_EQ(1, StopCallbackServer());
  EXPECT_LT(GetTickCount() - start, 4000u);
}

}  // namespace
}  // namespace norvale
