// The worker-thread base: a stop request reaches a worker that is slow to
// get its window, and the end hook runs on the worker before its window goes.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "install/procedure/worker_thread.h"

namespace norvale {
namespace {

class CSlowStartWorker : public CSomWorkerThread<CSlowStartWorker> {
 public:
  explicit CSlowStartWorker(DWORD start_delay_ms) : start_delay_ms_(start_delay_ms) {}

  LRESULT ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, bool& handled) override {
    if (message == WM_APP) {
      ++app_messages;
      return 0;
    }
    handled = false;
    return 0;
  }
  int OnThreadStart() override {
    Sleep(start_delay_ms_);  // the worker has no message queue of its own yet
    return 1;
  }
  void OnThreadEnd() override { end_hook_thread = GetCurrentThreadId(); }

  std::atomic<int> app_messages{0};
  std::atomic<DWORD> end_hook_thread{0};

 private:
  DWORD start_delay_ms_;
};

TEST(WorkerThreadTest, StopReachesAWorkerThatHasNoQueueYet) {
  for (DWORD delay : {0u, 300u, 800u}) {
    CSlowStartWorker worker(delay);
    ASSERT_TRUE(worker.StartThread());
    const DWORD worker_id = worker.thread_id();
    EXPECT_TRUE(worker.StopThread(10000)) << "start delay " << delay;
    EXPECT_EQ(worker.end_hook_thread.load(), worker_id);
  }
}

// A stop that runs out of time leaves the worker running with its handles,
// so that a later stop still reaches it and waits for it.
TEST(WorkerThreadTest, AStopThatTimedOutCanBeRepeated) {
  CSlowStartWorker worker(1500);
  ASSERT_TRUE(worker.StartThread());
  const DWORD worker_id = worker.thread_id();
  EXPECT_FALSE(worker.StopThread(100));  // the worker is still starting
  EXPECT_EQ(worker.end_hook_thread.load(), 0u);
  EXPECT_TRUE(worker.StopThread(INFINITE));
  EXPECT_EQ(worker.end_hook_thread.load(), worker_id);
  EXPECT_EQ(worker.window(), nullptr);
}

TEST(WorkerThreadTest, MessagesPostedToTheWindowAreHandledBeforeTheStop) {
  CSlowStartWorker worker(200);
  ASSERT_TRUE(worker.StartThread());
  HWND window = worker.WaitForWindow(10000);
  ASSERT_NE(window, nullptr);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
  EXPECT_TRUE(worker.StopThread(INFINITE));
  EXPECT_EQ(worker.app_messages.load(), 5);
  EXPECT_EQ(worker.window(), nullptr);  // gone with the thread
}

}  // namespace
}  // namespace norvale
