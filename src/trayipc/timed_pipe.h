// A pipe transport whose every read and write ends by a deadline. The
// library's own pipe transport waits for a reply without limit
// (GetOverlappedResult with bWait TRUE): a tray service that hangs, or anyone
// who holds the service's pipe name and never answers, would hold the
// installer forever. Here each operation is overlapped, waited for until the
// deadline, and cancelled after it (CancelIo: the operation was issued on
// this same thread, so the XP-era call suffices); the call then fails as a
// Thrift timeout, which the connection turns into its error code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include <thrift/TConfiguration.h>
#include <thrift/transport/TVirtualTransport.h>

namespace norvale {

class TimedPipe
    : public apache::thrift::transport::TVirtualTransport<TimedPipe> {
 public:
  // Takes ownership of an overlapped pipe handle.
  TimedPipe(HANDLE pipe, std::shared_ptr<apache::thrift::TConfiguration> config);
  ~TimedPipe() override;
  TimedPipe(const TimedPipe&) = delete;
  TimedPipe& operator=(const TimedPipe&) = delete;

  // Every read and write from now on must end before this tick count
  // (GetTickCount); a later operation fails at once.
  void SetDeadline(DWORD deadline_tick);

  bool isOpen() const override;
  void open() override {}
  void close() override;
  uint32_t read(uint8_t* buffer, uint32_t length);
  void write(const uint8_t* buffer, uint32_t length);

 private:
  // Runs one overlapped transfer to its end or the deadline. The bytes moved.
  DWORD Transfer(bool reading, void* buffer, DWORD length);

  HANDLE pipe_;
  HANDLE event_;
  DWORD deadline_ = 0;
  bool has_deadline_ = false;
};

// Milliseconds left until `deadline_tick`; 0 when it has passed.
DWORD MillisecondsLeft(DWORD deadline_tick);

}  // namespace norvale
