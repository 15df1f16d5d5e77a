// A pipe transport whose every read and write ends by a deadline.
#include "trayipc/timed_pipe.h"

#include <thrift/transport/TTransportException.h>

namespace norvale {
namespace {

using apache::thrift::transport::TTransportException;

// After a cancel the operation still has to come back before its buffer may
// go; closing the handle completes it for certain.
constexpr DWORD kCancelSettleMs = 1000;

}  // namespace

// Example: with deadline 0x00000010 and now 0xFFFFFFF0, the unsigned difference 0x20 read as LONG
// gives 32 ms left, although now is numerically larger. Once now passes the deadline, the
// difference is negative and 0 is returned. This holds while deadlines lie within about 24.8 days.
DWORD MillisecondsLeft(DWORD deadline_tick) {
  // Signed difference: correct across the 49.7-day wrap of GetTickCount.
  auto left = static_cast<LONG>(deadline_tick - GetTickCount());
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

TimedPipe::TimedPipe(HANDLE pipe, std::shared_ptr<apache::thrift::TConfiguration> config)
    : TVirtualTransport(config), pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TimedPipe::~TimedPipe() {
  close();
  if (event_) CloseHandle(event_);
}

void TimedPipe::SetDeadline(DWORD deadline_tick) {
  deadline_ = deadline_tick;
  has_deadline_ = true;
}

bool TimedPipe::isOpen() const { return pipe_ != INVALID_HANDLE_VALUE; }

void TimedPipe::close() {
  if (pipe_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

DWORD TimedPipe::Transfer(bool reading, void* buffer, DWORD length) {
  if (pipe_ == INVALID_HANDLE_VALUE || !event_)
    throw TTransportException(TTransportException::NOT_OPEN, "tray pipe closed");
  // With no deadline set, a transfer waits without limit.
  const DWORD wait = has_deadline_ ? MillisecondsLeft(deadline_) : INFINITE;
  // When the time is already used up, nothing is issued; the pipe is closed, so every later call
  // fails as NOT_OPEN.
  if (wait == 0) {
    close();
    throw TTransportException(TTransportException::TIMED_OUT, "tray pipe: no time left");
  }
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event_;
  // One manual-reset event serves every transfer; resetting it first keeps the previous completion
  // from ending this wait at once.
  ResetEvent(event_);
  DWORD moved = 0;
  // Either call may finish at once and return TRUE, with moved already set.
  BOOL done = reading ? ReadFile(pipe_, buffer, length, &moved, &overlapped)
                      : WriteFile(pipe_, buffer, length, &moved, &overlapped);
  if (!done) {
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
      close();
      throw TTransportException(TTransportException::END_OF_FILE, "tray pipe broken",
                                static_cast<int>(error));
    }
    if (WaitForSingleObject(event_, wait) != WAIT_OBJECT_0) {
      // The peer did not answer in time: nothing it sends later is wanted.
      CancelIo(pipe_);
      // OVERLAPPED lives on this stack and the buffer belongs to the caller, so the cancelled
      // operation must complete before returning. If it does not complete within 1 s, closing the
      // handle forces it, and there is one more wait.
      if (WaitForSingleObject(event_, kCancelSettleMs) != WAIT_OBJECT_0) {
        close();
        WaitForSingleObject(event_, kCancelSettleMs);
      }
      close();
      throw TTransportException(TTransportException::TIMED_OUT, "tray pipe: no answer in time");
    }
    // The event is already signalled, so there is no need to wait here.
    if (!GetOverlappedResult(pipe_, &overlapped, &moved, FALSE)) {
      DWORD error = GetLastError();
      close();
      throw TTransportException(TTransportException::END_OF_FILE, "tray pipe broken",
                                static_cast<int>(error));
    }
  }
  return moved;
}

uint32_t TimedPipe::read(uint8_t* buffer, uint32_t length) {
  // Enforces the configuration's limit on the bytes a message may make this transport read.
  checkReadBytesAvailable(length);
  DWORD moved = Transfer(true, buffer, length);
  // A read that completes with zero bytes is taken as the peer closing the pipe.
  if (moved == 0) {
    close();
    throw TTransportException(TTransportException::END_OF_FILE, "tray pipe closed by the peer");
  }
  return moved;
}

void TimedPipe::write(const uint8_t* buffer, uint32_t length) {
  // A partial write continues from where it stopped; zero bytes moved is a failure, which also
  // keeps the loop from spinning.
  while (length > 0) {
    DWORD moved = Transfer(false, const_cast<uint8_t*>(buffer), length);
    if (moved == 0) {
      close();
      throw TTransportException(TTransportException::END_OF_FILE, "tray pipe: nothing written");
    }
    buffer += moved;
    length -= moved;
  }
}

}  // namespace norvale
