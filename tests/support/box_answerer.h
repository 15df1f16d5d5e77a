// Answering the dialog boxes a test's own code shows, as a person would: a
// thread watches for a box window of this process and, once it is shown,
// hands it to the test's answer, which reads it and clicks or closes it.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

namespace norvale::test {

// A shown dialog window (class "#32770") of this process; null when there is none.
HWND FindShownDialog();

// A click at a point of a window's client area: the pointer moves there (so
// the window sees it over the spot), then the press and release are posted.
void ClickAt(HWND window, POINT client_point);

// Closes a window as its close box or Alt+F4 would.
void CloseBox(HWND window);

// Watches on its own thread until destroyed; every box that shows is handed
// to `answer` once, on that thread, after the box's thread has finished
// setting it up. The answer must make the box go away.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::function<void(HWND)> answer);
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // How many boxes were handed to the answer so far.
  int answered() const { return answered_.load(); }

 private:
  void Watch();

  std::function<void(HWND)> answer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

}  // namespace norvale::test
